// The window's exports and its session recording on a full disk (a small tmpfs the fixture
// mounts): an export is written whole or not at all, the earlier file of that name kept and no
// temporary file left, and the page says why in Swedish; a recording that runs out of room ends
// with a whole line and says it is not whole.
#include <QAction>
#include <functional>
#include <set>
#include <string>

#include "full_disk.h"
#include "journal_units.h"
#include "pages_fixture.h"
#include "position_images.h"
#include "session_recording.h"
#include "unit_emulator/session_trace.h"

namespace unit_window_test {
namespace {

constexpr const char* kEarlier = "the earlier export\n";
constexpr const char* kFull = " kan inte skrivas: disken är full";

class FullDiskWindowTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (!disk_.Problem().empty()) GTEST_SKIP() << disk_.Problem();
  }
  // The file dialog answers with this file on the full disk.
  void SaveAs(const std::string& name) {
    const QString path = QString::fromStdString(disk_.File(name));
    unit_window::WindowDialogs().save_file = [path](QWidget*, const QString&, const QString&) {
      return path;
    };
  }
  std::string Memo() const { return window_->Memo().toPlainText().toStdString(); }

  test_support::FullDisk disk_;
};

struct ExportCase {
  const char* name;
  std::function<ue::UnitDescription()> unit;
  const char* page;
  const char* fetch;   // the button that reads what is exported
  const char* button;  // the export's
  const char* label;   // where the page says how it went
  const char* file;
  const char* lead;  // what the label says before the file's reason
};

void PrintTo(const ExportCase& c, std::ostream* os) {
  *os << c.name;
}

class ExportOnAFullDiskTest : public FullDiskWindowTest,
                              public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportOnAFullDiskTest, SaysWhyAndKeepsTheEarlierFile) {
  const ExportCase& c = GetParam();
  const QString page = QString::fromUtf8(c.page);
  OpenOn(c.unit());
  ASSERT_TRUE(ShowPage(page));
  ClickAndWait(page, QString::fromUtf8(c.fetch));
  disk_.Write(c.file, kEarlier);
  ASSERT_TRUE(disk_.Fill());
  SaveAs(c.file);
  ClickAndWait(page, QString::fromUtf8(c.button));
  EXPECT_EQ(TextOn(page, QString::fromUtf8(c.label)),
            std::string(c.lead) + disk_.File(c.file) + kFull);
  EXPECT_EQ(disk_.Read(c.file), kEarlier);
  EXPECT_EQ(disk_.Names(), std::set<std::string>{c.file});
}

const auto kJournalUnit = [] { return SivrekJournalUnit(); };

INSTANTIATE_TEST_SUITE_P(
    Exports, ExportOnAFullDiskTest,
    ::testing::Values(
        ExportCase{"JournalGpx", kJournalUnit, "Körjournal", "Hämta körjournal", "Exportera GPX…",
                   "Resultat", "journal.gpx", "Körjournalen kunde inte sparas: "},
        ExportCase{"JournalCsv", kJournalUnit, "Körjournal", "Hämta körjournal", "Exportera CSV…",
                   "Resultat", "journal.csv", "Körjournalen kunde inte sparas: "},
        ExportCase{"JournalJson", kJournalUnit, "Körjournal", "Hämta körjournal", "Exportera JSON…",
                   "Resultat", "journal.json", "Körjournalen kunde inte sparas: "},
        ExportCase{"PositionsKml", position_images::SivrekUnitWithOnePosition, "Egna positioner",
                   "Läs egna positioner", "Exportera till KML…", "Positionsbesked", "egna.kml",
                   ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class RecordingOnAFullDiskTest : public FullDiskWindowTest {
 protected:
  void Trigger(const char* text) {
    QAction* action = window_->findChild<QAction*>(QString::fromUtf8(text));
    ASSERT_NE(action, nullptr) << text;
    ASSERT_TRUE(action->isEnabled()) << text;
    action->trigger();
  }
};

TEST_F(RecordingOnAFullDiskTest, ARecordingWithoutRoomDoesNotStart) {
  AnswerConfirmations(true);
  OpenOn(SivrekJournalUnit());
  ASSERT_TRUE(disk_.Fill());
  SaveAs("session.trace");
  Trigger(unit_window::SessionRecording::kStartText);
  EXPECT_FALSE(window_->Recording().Recording());
  EXPECT_NE(Memo().find("Inspelningen kunde inte startas: " + disk_.File("session.trace") + kFull),
            std::string::npos)
      << Memo();
}

TEST_F(RecordingOnAFullDiskTest, ARecordingThatRunsOutOfRoomSaysItIsNotWhole) {
  AnswerConfirmations(true);
  OpenOn(SivrekJournalUnit());
  SaveAs("session.trace");
  Trigger(unit_window::SessionRecording::kStartText);
  ASSERT_TRUE(window_->Recording().Recording());
  // The header is written; what is left of the trace's first page (4096 bytes) does not hold
  // four downloads of the journal (some 1500 bytes of trace each).
  ASSERT_TRUE(disk_.Fill());
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  for (int download = 0; download < 4; ++download) {
    ClickAndWait(QStringLiteral("Körjournal"), QStringLiteral("Hämta körjournal"));
  }
  Trigger(unit_window::SessionRecording::kStopText);
  EXPECT_FALSE(window_->Recording().Recording());
  EXPECT_NE(Memo().find("Inspelningen avslutad, men spåret är inte helt: " +
                        disk_.File("session.trace") + kFull),
            std::string::npos)
      << Memo();
  const std::string trace = disk_.Read("session.trace");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  std::string error;
  EXPECT_TRUE(ue::ParseSessionTrace(trace, error).has_value()) << error;
}

}  // namespace
}  // namespace unit_window_test
