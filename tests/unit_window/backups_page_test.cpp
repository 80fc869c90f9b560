// Säkerhetskopior against emulated units: the backup a write of another page keeps, its
// restore with a confirmation, the history, a refused restore, the box that declines the
// backup, and with no unit the units seen before with their latest backup opened as images.
#include <QListWidget>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "display_text.h"
#include "host/unit_write.h"
#include "journal_units.h"
#include "pages_fixture.h"
#include "platform/datetime.h"
#include "time_zone.h"

namespace unit_window_test {
namespace {

// Works the page through the window's own controls and checks three places against each other: the
// texts shown, the files in the store and the emulated unit's memory. Most tests first call
// EmptyJournal to make a write, then open the page to look at its backup and history. This title
// names both the page and the table of backups on it, which is why Backups() passes it twice.
const QString kPage = QStringLiteral("Säkerhetskopior");

class BackupsPageTest : public PagesTest {
 protected:
  bool MemoHas(const std::string& part) {
    return window_->Memo().toPlainText().toStdString().find(part) != std::string::npos;
  }
  // Empties the journal from its page, the confirmation answered yes with the backup box as
  // `backup` leaves it.
  void EmptyJournal(bool backup) {
    // The optional holds a value either way, so the write goes ahead; the bool inside decides only
    // whether a backup is taken first.
    unit_window::WindowDialogs().confirm_write = [backup](QWidget*, const QString&) {
      return std::optional<bool>(backup);
    };
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
    ClickAndWait(QStringLiteral("Körjournal"), QStringLiteral("Töm körjournalen"));
  }
  QTableWidget* Backups() const { return On<QTableWidget>(kPage, kPage); }
  // Oldest first: after a write and a restore, the write is at index 0 and the restore at index 1.
  std::vector<std::string> History() const {
    return Items(On<QListWidget>(kPage, QStringLiteral("Historik")));
  }
  // Takes the first folder it meets, in no particular order, so it fits only a store with one
  // unit. Empty when there is none.
  std::string UnitFolder() const {
    for (const auto& entry : std::filesystem::directory_iterator(Store() + "/units")) {
      return entry.path().string();
    }
    return {};
  }
};

TEST_F(BackupsPageTest, AWriteKeepsABackupThatThePageRestores) {
  OpenOn(PathvaneJournalUnit());
  const std::vector<uint8_t> eeprom = unit_->Eeprom();
  EmptyJournal(true);
  // Without a real change here, the comparison after the restore would prove nothing.
  EXPECT_NE(unit_->Eeprom(), eeprom);
  EXPECT_TRUE(MemoHas("togs och kontrollerades.")) << window_->Memo().toPlainText().toStdString();

  ASSERT_TRUE(ShowPage(kPage));
  QTableWidget* backups = Backups();
  ASSERT_NE(backups, nullptr);
  ASSERT_EQ(backups->rowCount(), 1);
  EXPECT_EQ(backups->item(0, 1)->text().toStdString(), "journal-delete");
  EXPECT_EQ(backups->item(0, 2)->text().toStdString(), "eeprom");
  const std::string id = backups->item(0, 0)->text().toStdString();
  // Restoring needs a selected row, and none is selected yet.
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Återställ säkerhetskopian…")));

  backups->selectRow(0);
  AnswerConfirmations(true);
  ClickAndWait(kPage, QStringLiteral("Återställ säkerhetskopian…"));
  // The handler EmptyJournal installs records nothing, so the one question is the restore's own.
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_NE(questions_[0].find("Skriv tillbaka säkerhetskopian " + id), std::string::npos);
  EXPECT_EQ(unit_->Eeprom(), eeprom);
  // rfind with position 0 matches only at the start, so the page may add more text after this
  // sentence.
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Återställning"))
                .rfind("Säkerhetskopian " + id + " är tillbakaskriven och kontrollerad.", 0),
            0U)
      << TextOn(kPage, QStringLiteral("Återställning"));
  // The restore kept a backup of what it wrote over.
  EXPECT_EQ(Backups()->rowCount(), 2);
  const std::vector<std::string> history = History();
  ASSERT_EQ(history.size(), 2U);
  EXPECT_NE(history[0].find("journal-delete  skriven  programvara 2.9  säkerhetskopia " + id),
            std::string::npos)
      << history[0];
  EXPECT_NE(history[1].find("restore (" + id + ")  skriven"), std::string::npos) << history[1];
}

TEST_F(BackupsPageTest, TheClearedBoxWritesWithoutABackupAndTheHistorySaysSo) {
  OpenOn(PathvaneJournalUnit());
  EmptyJournal(false);
  ASSERT_TRUE(ShowPage(kPage));
  EXPECT_EQ(Backups()->rowCount(), 0);
  const std::vector<std::string> history = History();
  // The write is recorded even though no backup was kept.
  ASSERT_EQ(history.size(), 1U);
  EXPECT_NE(history[0].find("ingen säkerhetskopia"), std::string::npos) << history[0];
}

TEST_F(BackupsPageTest, ADamagedBackupIsRefusedAndNothingWritten) {
  OpenOn(PathvaneJournalUnit());
  EmptyJournal(true);
  // Taken after the journal was emptied: a restore that went through would change these bytes, so
  // equality at the end shows that nothing was written.
  const std::vector<uint8_t> emptied = unit_->Eeprom();
  ASSERT_TRUE(ShowPage(kPage));
  const std::string id = Backups()->item(0, 0)->text().toStdString();
  {
    // Opening for both reading and writing keeps the contents, so one byte at offset 20 changes
    // and the length stays the same; only the checksum can tell. The block closes the file, and so
    // flushes it, before the page reads it.
    std::fstream f(UnitFolder() + "/backups/" + id + "/eeprom.bin",
                   std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);
    f.put('\x7F');
  }
  Backups()->selectRow(0);
  AnswerConfirmations(true);
  ClickAndWait(kPage, QStringLiteral("Återställ säkerhetskopian…"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Återställning")),
            "Säkerhetskopian " + id + " är skadad: " + UnitFolder() + "/backups/" + id +
                "/eeprom.bin stämmer inte med sin SHA-256; inget skrevs till enheten.");
  EXPECT_EQ(unit_->Eeprom(), emptied);
}

TEST_F(BackupsPageTest, WithNoUnitTheUnitsSeenBeforeOpenTheirLatestBackup) {
  // A May journal in Stockholm: the unit's UTC entry shows two hours later.
  const test_support::ScopedTimeZone zone("Europe/Stockholm");
  OpenOn(SivrekJournalUnit());
  // Kept for the end of the test, when the unit is gone and only its backup can supply these
  // bytes.
  const std::vector<uint8_t> flash = unit_->Flash();
  // A backup of the whole unit, as an installation keeps it.
  TPathvaneSivrek& d = window_->Unit();
  ASSERT_TRUE(d.HasLatestLogg());
  // Worked out while the unit is still connected, in local time as the table shows it: an entry at
  // 10:00 UTC would read 12:00.
  const std::string latest_entry =
      unit_window::MinuteText(platform::UtcToLocal(d.LatestLogg)).toStdString();
  // Shared with the job, which fills it in; the test reads it only once the runner is idle.
  auto result = std::make_shared<host::UnitWriteResult>();
  window_->Runner().Run(
      [&d, result, store = Store()] {
        // The write step passed below just returns true and changes nothing, so the backup is the
        // only effect and the unit's flash stays equal to `flash`.
        host::UnitWriteRequest request;
        request.operation = "database-install";
        request.scope = host::DatabaseInstallScope(d);
        *result = host::RunUnitWrite(store, d, request, [] { return true; });
      },
      [] {});
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(result->written) << (result->problem ? host::EnglishStoreText(*result->problem) : "");

  Unplug();
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  ASSERT_TRUE(ShowPage(kPage));
  QTableWidget* known = On<QTableWidget>(kPage, QStringLiteral("Tidigare enheter"));
  ASSERT_NE(known, nullptr);
  ASSERT_EQ(known->rowCount(), 1);
  EXPECT_EQ(known->item(0, 0)->text().toStdString(), "sivrek-00000000000F4241");
  // The last column must name the very backup made above, since that is what the button opens.
  EXPECT_EQ(known->item(0, 4)->text().toStdString(), result->backup_id);
  EXPECT_FALSE(known->item(0, 2)->text().isEmpty());
  EXPECT_EQ(known->item(0, 3)->text().toStdString(), latest_entry);
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Öppna senaste säkerhetskopian")));
  known->selectRow(0);
  Click(QStringLiteral("Öppna senaste säkerhetskopian"));
  // Both conditions matter: the window may already have a unit while the runner is still working
  // on the images.
  ASSERT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }));
  const unit_window::UnitImages* images = window_->Runner().Images();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->flash, flash);
  // The unit's type must be recognised from the saved images alone, as nothing is plugged in.
  EXPECT_TRUE(window_->Unit().IsSivrek);
  EXPECT_TRUE(window_->Unit().IsTripbook);
}

}  // namespace
}  // namespace unit_window_test
