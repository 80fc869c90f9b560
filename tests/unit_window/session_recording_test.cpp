// "Verktyg" → "Spela in session…": the window records its session with an emulated unit (a
// connection and a journal download), and the trace, replayed as the emulator's --replay plays
// it, gives a second window the same unit and the same journal.
#include "session_recording.h"

#include <QAction>
#include <QTableWidget>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "journal_units.h"
#include "pages_fixture.h"
#include "scratch_folder.h"
#include "unit_emulator/session_replay.h"
#include "unit_emulator/session_trace.h"

namespace unit_window_test {
namespace {

namespace fs = std::filesystem;

struct RecordCase {
  const char* name;
  ue::UnitDescription (*unit)();
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class SessionRecordingTest : public PagesTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    AnswerConfirmations(true);
    unit_window::WindowDialogs().save_file = [this](QWidget*, const QString& caption,
                                                    const QString&) {
      caption_ = caption.toStdString();
      return QString::fromStdString((dir_ / "session.trace").string());
    };
  }

  void Trigger(const char* text) {
    QAction* action = window_->findChild<QAction*>(QString::fromUtf8(text));
    ASSERT_NE(action, nullptr) << text;
    ASSERT_TRUE(action->isEnabled()) << text;
    action->trigger();
  }
  // Connects (the window watching the bus), downloads the journal, disconnects; returns the
  // panel's version and the trips' start times.
  std::string Session() {
    EXPECT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }))
        << Text("Anslutning");
    std::string seen = Text("Version") + " |";
    EXPECT_TRUE(ShowPage(QStringLiteral("Körjournal")));
    ClickAndWait(QStringLiteral("Körjournal"), QStringLiteral("Hämta körjournal"));
    const auto* table = On<QTableWidget>(QStringLiteral("Körjournal"), QStringLiteral("Resor"));
    for (int row = 0; table != nullptr && row < table->rowCount(); ++row) {
      seen += " " + Cell(table, row, 0);
    }
    Click(QStringLiteral("Koppla från"));
    EXPECT_TRUE(WaitIdle());
    return seen;
  }

  test_support::ScratchFolder scratch_;
  const fs::path& dir_ = scratch_.Path();
  std::string caption_;
};

TEST_F(SessionRecordingTest, DecliningTheQuestionRecordsNothing) {
  AnswerConfirmations(false);
  Open();
  Trigger(unit_window::SessionRecording::kStartText);
  EXPECT_EQ(questions_.size(), 1U);
  EXPECT_TRUE(caption_.empty()) << caption_;  // no file was asked for
  EXPECT_FALSE(window_->Recording().Recording());
  EXPECT_FALSE(fs::exists(dir_ / "session.trace"));
}

TEST_P(SessionRecordingTest, RecordedSessionReplaysToTheSameUnitAndJournal) {
  const ue::UnitDescription description = GetParam().unit();
  const bool ftdi = ue::IsFtdiKind(description.kind);
  Open();
  Trigger(unit_window::SessionRecording::kStartText);
  ASSERT_TRUE(window_->Recording().Recording());
  // What the file holds is asked in the question, not squeezed into the file dialog's title.
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_NE(questions_[0].find("körjournalen"), std::string::npos) << questions_[0];
  EXPECT_NE(questions_[0].find("bara när du ber om det"), std::string::npos) << questions_[0];
  EXPECT_EQ(caption_, "Spela in session");
  Plug(description);
  const std::string recorded = Session();
  ASSERT_GT(recorded.size(), recorded.find(" |") + 2) << "no trips: " << recorded;
  Trigger(unit_window::SessionRecording::kStopText);
  EXPECT_FALSE(window_->Recording().Recording());
  window_.reset();
  Unplug();

  std::ifstream in(dir_ / "session.trace");
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<ue::SessionTrace> trace = ue::ParseSessionTrace(text.str(), error);
  ASSERT_TRUE(trace.has_value()) << error;
  std::string program;
  std::string unit;
  for (const auto& [key, value] : trace->notes) {
    if (key == "program") program = value;
    if (key == "unit") unit += value;
  }
  EXPECT_EQ(program.rfind("TripbookUnit ", 0), 0U) << program;
  const std::string version = recorded.substr(0, recorded.find(" |"));
  EXPECT_NE(unit.find("version " + version), std::string::npos) << unit;
  ASSERT_FALSE(trace->events.empty());
  EXPECT_EQ(trace->events.front().kind, ue::TraceEventKind::kOpen);

  // The unit's side of the trace answers a new window.
  ue::SessionReplay replay(std::move(*trace), {});
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  ue::ReplayResult result;
  std::thread player([&] {
    result = replay.Run(stop);
    ended = true;
  });
  SearchFinds(replay.SlavePath(), ftdi);
  Open();
  const std::string replayed = Session();
  window_.reset();
  // The window has closed the port: the trace has been played to its end.
  EXPECT_TRUE(WaitFor([&] { return ended.load(); }, 60));
  stop = true;
  player.join();
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(result.outcome, ue::ReplayOutcome::kCompleted) << result.message;
}

INSTANTIATE_TEST_SUITE_P(Units, SessionRecordingTest,
                         ::testing::Values(RecordCase{"sivrek", [] { return SivrekJournalUnit(); }},
                                           RecordCase{"pathvane",
                                                      [] { return PathvaneJournalUnit(); }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace unit_window_test
