// Programvara against emulated Sivrek and Pathvane units and the loopback web server and REST
// service: the service's judgement, the list offered, and the installation behind its
// confirmation, during which the unit restarts and is connected again; "Avbryt" while the
// firmware is transferred.
#include "firmware_page.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "database_image.h"
#include "firmware_images.h"
#include "pages_fixture.h"

namespace unit_window_test {
namespace {

using namespace std::chrono_literals;
using firmware_test::SivrekFirmware;

const QString kPage = QStringLiteral("Programvara");

class FirmwarePageTest : public PagesTest {
 protected:
  // The service's answer to ListSivrekFirmware, and what it accepts (empty: everything).
  void Offer(const std::vector<std::string>& names, const std::vector<std::string>& accepted = {}) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& name : names) list.push_back(name);
    web_->SetFirmwareAnswers(list.dump(), accepted);
  }
  // Answers the confirmation with the button of that text, and remembers what it said.
  void AnswerConfirmation(const QString& button) {
    WhenModal([this, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      confirmation_ = (box->text() + QStringLiteral("\n") + box->informativeText()).toStdString();
      QAbstractButton* answer = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == button) answer = b;
      }
      ASSERT_NE(answer, nullptr) << button.toStdString();
      answer->click();
    });
  }
  // A Sivrek unit whose flash starts with `flash`, on the page, with "Sivrek 2.1" listed.
  void ListOneFirmwareForASivrekHolding(const std::vector<uint8_t>& flash) {
    ue::UnitDescription d = firmware_test::SivrekUnit(0);
    d.restart_absence = 300ms;
    std::copy(flash.begin(), flash.end(), d.flash.begin());
    OpenWithServers(d);
    ASSERT_TRUE(ShowPage(kPage));
    Offer({"fw.bin"});
    Serve("sivrek/fw.bin", SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"));
    ClickAndWait(kPage, QStringLiteral("Hämta programvarulistan"));
  }
  std::string confirmation_;
};

TEST_F(FirmwarePageTest, ServiceJudgesTheSivrekFirmware) {
  OpenWithServers(firmware_test::SivrekUnit(1));
  ASSERT_TRUE(ShowPage(kPage));
  Offer({});
  ClickAndWait(kPage, QStringLiteral("Kontrollera programvaran"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Programvarukontroll")),
            "Enhetens programvara är godkänd.");
  Offer({}, {"NONE 0.0"});
  ClickAndWait(kPage, QStringLiteral("Kontrollera programvaran"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Programvarukontroll")),
            "Enhetens programvara är inte godkänd: installera en ny nedan.");
}

// A file the installation could not program is not offered, and the page says why.
TEST_F(FirmwarePageTest, AFileTheUnitCannotTakeIsNotOfferedAndThePageSaysWhy) {
  OpenWithServers(firmware_test::SivrekUnit(1));
  ASSERT_TRUE(ShowPage(kPage));
  Offer({"short.bin"});
  Serve("sivrek/short.bin", SivrekFirmware(1000, "Sivrek 2.1"));
  ClickAndWait(kPage, QStringLiteral("Hämta programvarulistan"));
  EXPECT_TRUE(Items(On<QListWidget>(kPage, QStringLiteral("Programvaror"))).empty());
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Ingen programvarulista kunde hämtas för enheten. (Programvaran short.bin passar inte "
            "enheten: filen är 1128 byte, enheten tar 246784 till 246912 byte.)");
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Installera")));
}

TEST_F(FirmwarePageTest, InstallAfterTheConfirmationRestartsTheUnitAndRestoresItsFlash) {
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  ASSERT_NO_FATAL_FAILURE(ListOneFirmwareForASivrekHolding(original));
  const QListWidget* list = On<QListWidget>(kPage, QStringLiteral("Programvaror"));
  ASSERT_EQ(Items(list), std::vector<std::string>{"Sivrek 2.1  (fw.bin)"});

  // Declined: nothing reaches the unit.
  const std::size_t heard = unit_->Heard().size();
  AnswerConfirmation(QStringLiteral("Nej"));
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  EXPECT_FALSE(window_->Runner().Busy());
  EXPECT_EQ(unit_->Heard().size(), heard);
  EXPECT_NE(confirmation_.find("Dra inte ur enheten"), std::string::npos) << confirmation_;

  // The new firmware answers identification with its own version once the unit restarts.
  const std::string old_version = Text("Version");
  ue::UnitModel& model = unit_->Model();
  model.SetHeardHandler([&model](const ue::HeardCommand& command) {
    if (command.letter == 'h') {
      model.SetIdentification(ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {}, 2, 4, 0));
    }
  });
  AnswerConfirmation(QStringLiteral("Ja"));
  RecordProgress();
  ClickAndWait(kPage, QStringLiteral("Installera"), 180);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Sivrek 2.1 är installerad; enheten har startat om.");
  EXPECT_EQ(unit_->Model().Restarts(), 2U);
  EXPECT_EQ(unit_->Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
  EXPECT_FALSE(progress_.empty());
  EXPECT_TRUE(window_->HasUnit());
  // The panel shows what identification found after the restart.
  EXPECT_TRUE(WaitFor([&] { return Text("Version") != old_version && !window_->Runner().Busy(); }))
      << Text("Version");
  EXPECT_EQ(Text("Version").rfind("2.4", 0), 0U) << Text("Version") << ", was " << old_version;
  model.SetHeardHandler(nullptr);
}

// The Pathvane unit restarts when it is told to with the restart marker in its flash, and comes
// back as a unit without a journal (hardware 0x01).
TEST_F(FirmwarePageTest, PathvaneInstallRestartsTheUnitAndRestoresItsFlash) {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  for (std::size_t i = 0; i < 30000; ++i) d.flash[i] = static_cast<uint8_t>(i % 249);
  const std::vector<uint8_t> original(d.flash.begin(), d.flash.begin() + 30000);
  OpenWithServers(d);
  ASSERT_TRUE(ShowPage(kPage));
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Kontrollera programvaran")));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Programvarukontroll")),
            "Bara Sivrek-enheter kontrolleras.");
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));  // hardware 0x41: a journal unit
  ASSERT_TRUE(ShowPage(kPage));
  Serve("quillon/fw.txt", "3,1,65,0,general.hex\n");
  Serve("quillon/general.hex", firmware_test::PathvaneFirmware(0x41));
  ClickAndWait(kPage, QStringLiteral("Hämta programvarulistan"));
  const std::vector<std::string> items =
      Items(On<QListWidget>(kPage, QStringLiteral("Programvaror")));
  ASSERT_EQ(items.size(), 1U);
  const std::string description = window_->Unit().FirmwareList.at(0).Description;
  EXPECT_EQ(items[0], description + "  (general.hex)");

  const std::size_t from = unit_->Heard().size();
  std::atomic<bool> stop{false};
  std::vector<uint8_t> marker;
  ue::EmulatedUnit* unit = unit_.get();
  std::thread restarter([&, unit] {
    while (!stop) {
      const std::vector<ue::HeardCommand> heard = unit->Heard();
      for (std::size_t i = from; i < heard.size(); ++i) {
        if (heard[i].letter != 'D') continue;
        const std::vector<uint8_t> flash = unit->Flash();
        marker.assign(flash.begin(), flash.begin() + 2);
        ue::PathvaneIdentity identity;
        identity.hardware = 0x01;
        unit->Model().SetIdentification(ue::PathvaneIdentification(identity));
        unit->UnplugFor(1500ms);
        return;
      }
      std::this_thread::sleep_for(2ms);
    }
  });
  AnswerConfirmation(QStringLiteral("Ja"));
  RecordProgress();
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  const bool ended = WaitIdle(180);
  stop = true;
  restarter.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            description + " är installerad; enheten har startat om.");
  EXPECT_EQ(marker, (std::vector<uint8_t>{0x55, 0xFF}));  // general firmware, restart asked
  EXPECT_EQ(unit_->Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
  EXPECT_TRUE(window_->Memo().toPlainText().contains(QStringLiteral("Lyckad omstart...")));
  EXPECT_FALSE(progress_.empty());
  EXPECT_TRUE(WaitFor([&] { return window_->HasUnit() && !window_->Runner().Busy(); }));
  // The restarted unit is one without a journal: the window offers the pages it has now.
  EXPECT_FALSE(ShowPage(QStringLiteral("Körjournal")));
  EXPECT_TRUE(ShowPage(kPage));
}

// "Avbryt" while the firmware is transferred: nothing restarts, the data flash that the image
// overwrote is written back, and the unit keeps working with its old firmware.
// "Avbryt" while an image comes from a server that would take a minute for it: the download
// stops soon, no list is offered and the unit was not written to.
// The unit's restart is reported to the window after the installation's operation has ended; a
// window closed before that report is handled (a test's end, a user quick to close) must not act
// on the unit it has already let go.
TEST_F(FirmwarePageTest, ClosingTheWindowBeforeTheRestartIsHandledLeavesTheUnitAlone) {
  OpenOn(firmware_test::SivrekUnit(1));
  auto* page = window_->findChild<unit_window::FirmwarePage*>(kPage);
  ASSERT_NE(page, nullptr);
  emit page->UnitRestarted();
  window_.reset();
  // The window's last word to the unit was its goodbye (b); nothing was asked after it.
  const std::string letters = Letters();
  ASSERT_FALSE(letters.empty());
  EXPECT_EQ(letters.back(), 'b') << letters;
}

TEST_F(FirmwarePageTest, AvbrytDuringTheDownloadEndsItSoon) {
  OpenWithServers(firmware_test::SivrekUnit(1));
  ASSERT_TRUE(ShowPage(kPage));
  Offer({"fw.bin"});
  const std::string path = std::string(web_loopback::kRoot) + "sivrek/fw.bin";
  web_->SetFile(path, SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"),
                web_loopback::sup::FileTransfer::Slow);
  auto sending = [this, path] {
    for (const auto& call : web_->Calls()) {
      if (call.path == path && call.status == 200) return true;
    }
    return false;
  };
  On<QAbstractButton>(kPage, QStringLiteral("Hämta programvarulistan"))->click();
  ASSERT_TRUE(WaitFor(sending));
  Click(QStringLiteral("Avbryt"));
  // Far less than the minute the server takes.
  ASSERT_TRUE(WaitIdle(30));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Hämtningen avbröts; ingen programvara hämtades och enheten är orörd.");
  EXPECT_TRUE(Items(On<QListWidget>(kPage, QStringLiteral("Programvaror"))).empty());
  for (const ue::HeardCommand& command : unit_->Heard()) {
    EXPECT_NE(command.letter, 'd') << "the flash was written";
  }
  EXPECT_TRUE(window_->HasUnit());
  EXPECT_TRUE(EnabledOn(kPage, QStringLiteral("Hämta programvarulistan")));
}

TEST_F(FirmwarePageTest, AvbrytDuringTheTransferPutsTheFlashBackAndRestartsNothing) {
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  ASSERT_NO_FATAL_FAILURE(ListOneFirmwareForASivrekHolding(original));

  std::atomic<bool> transferring{false};
  HoldThirdPageWriteUntilCancelled(transferring);
  AnswerConfirmation(QStringLiteral("Ja"));
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  ASSERT_TRUE(WaitFor([&] { return transferring.load(); }));
  Click(QStringLiteral("Avbryt"));
  ASSERT_TRUE(WaitIdle(120));
  unit_->Model().SetHeardHandler(nullptr);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Installationen avbröts; enheten har kvar sin gamla programvara.");
  EXPECT_EQ(unit_->Model().Restarts(), 0U);
  EXPECT_EQ(unit_->Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
  EXPECT_TRUE(window_->HasUnit());
  // The unit still answers.
  ASSERT_TRUE(ShowPage(QStringLiteral("Enhet")));
  ClickAndWait(QStringLiteral("Enhet"), QStringLiteral("Läs EEPROM igen"));
  EXPECT_TRUE(window_->HasUnit());
}

// While the installation writes the unit the window will not close and says why. "Avbryt" stays
// enabled while stopping is safe (the transfer, after which the flash is put back) and is
// disabled from the restart until the flash has been written back.
TEST_F(FirmwarePageTest, ClosingIsRefusedAndAvbrytIsDisabledFromTheRestartToTheWriteBack) {
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  ASSERT_NO_FATAL_FAILURE(ListOneFirmwareForASivrekHolding(original));
  std::vector<std::string> messages;
  unit_window::WindowDialogs().inform = [&messages](QWidget*, const QString& message) {
    messages.push_back(message.toStdString());
  };
  // The unit holds its answer to the third page of the image until the test lets it go.
  std::atomic<bool> holding{false};
  std::atomic<bool> go_on{false};
  std::atomic<bool> restarting{false};
  std::atomic<bool> writing_back{false};
  unit_->Model().SetHeardHandler([&, n = 0](const ue::HeardCommand& command) mutable {
    if (command.letter == 'h') restarting = true;
    if (command.letter == 'd' && restarting) writing_back = true;
    if (command.letter != 'd' || ++n != 3) return;
    holding = true;
    for (int k = 0; k < 1000 && !go_on; ++k) std::this_thread::sleep_for(10ms);
  });
  AnswerConfirmation(QStringLiteral("Ja"));
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  QAbstractButton* avbryt = Find<QAbstractButton>(QStringLiteral("Avbryt"));
  ASSERT_NE(avbryt, nullptr);

  ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
  EXPECT_TRUE(avbryt->isEnabled());
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(messages, std::vector<std::string>{"Vänta tills skrivningen till enheten är klar: "
                                               "stängs fönstret nu blir enheten halvskriven."});
  go_on = true;

  ASSERT_TRUE(WaitFor([&] { return restarting.load() && !avbryt->isEnabled(); }));
  EXPECT_TRUE(window_->Runner().Busy());
  EXPECT_FALSE(window_->close());
  EXPECT_EQ(messages.size(), 2U);
  // Still disabled once the flash is being written back.
  ASSERT_TRUE(WaitFor([&] { return writing_back.load(); }));
  EXPECT_FALSE(avbryt->isEnabled());
  EXPECT_TRUE(window_->Runner().Busy());
  ASSERT_TRUE(WaitIdle(180));
  unit_->Model().SetHeardHandler(nullptr);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Sivrek 2.1 är installerad; enheten har startat om.");
  EXPECT_EQ(unit_->Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
  EXPECT_TRUE(window_->close());
}

// A Pathvane unit pulled while it restarts: the page and the memo say what it may hold and that
// the backup taken before the installation is to be restored.
TEST_F(FirmwarePageTest, APathvanePulledDuringItsRestartIsToldAsNotWrittenBack) {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  OpenWithServers(d);
  ASSERT_TRUE(ShowPage(kPage));
  Serve("quillon/fw.txt", "3,1,65,0,general.hex\n");
  Serve("quillon/general.hex", firmware_test::PathvaneFirmware(0x41));
  ClickAndWait(kPage, QStringLiteral("Hämta programvarulistan"));
  unit_->Inject(ue::Fault::Unplug().On('D'));
  AnswerConfirmation(QStringLiteral("Ja"));
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  ASSERT_TRUE(WaitIdle(180));
  const std::string holds =
      "flashminnet har inte kunnat skrivas tillbaka. Enheten kan ha den nya programvaran, men "
      "början av flashminnet håller programvarufilen, helt eller delvis, i stället för enhetens "
      "inställningar och de första fartkamerorna. Anslut enheten och återställ säkerhetskopian "
      "som togs före installationen.";
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Installationen blev inte klar: " + holds);
  EXPECT_TRUE(window_->Memo().toPlainText().contains(
      QString::fromStdString("Enheten försvann under programvaruinstallationen: " + holds)));
  EXPECT_FALSE(window_->HasUnit());
  EXPECT_EQ(Text("Anslutning"), "Enheten försvann under programvaruinstallationen: " + holds);
}

// Pulled out while the firmware is written: once the unit is gone the page still says what may
// have happened and what to do, and the bar stands at 0. The image may have overwritten the
// flash index, and the backup could not go back: installing again would back up that flash, so
// what helps is the backup taken before the installation.
TEST_F(FirmwarePageTest, PulledOutDuringTheTransferSaysToRestoreTheBackup) {
  ASSERT_NO_FATAL_FAILURE(ListOneFirmwareForASivrekHolding(database_image::DatabaseImage().bytes));
  unit_->Inject(ue::Fault::Unplug(0).On('d'));
  AnswerConfirmation(QStringLiteral("Ja"));
  ClickAndWait(kPage, QStringLiteral("Installera"));
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  EXPECT_TRUE(ShowPage(kPage));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Installationen blev inte klar: flashminnet har inte kunnat skrivas tillbaka. Enheten "
            "kan ha den nya programvaran, men början av flashminnet håller programvarufilen, helt "
            "eller delvis, i stället för flashindex och databas, så enheten hittar varken "
            "databas, egna positioner eller körjournal (den säger ”Ogiltigt innehåll i "
            "flashminnet”). Anslut enheten och återställ säkerhetskopian som togs före "
            "installationen.");
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Installera")));
  EXPECT_EQ(window_->Bar().Value(), 0.0);
}

}  // namespace
}  // namespace unit_window_test
