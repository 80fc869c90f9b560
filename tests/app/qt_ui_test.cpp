// The Qt user-interface services: the main-thread queue, the pool, the
// message box and the three display hooks.
#include "platform/qt_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/qt_button.h"
#include "platform/qt_progress_bar.h"
#include "platform/qt_string_list.h"
#include "platform/qt_text_view.h"
#include "qt_test_application.h"

namespace {

using tests::ProcessEventsUntil;

TEST(QtUiTest, ClosuresPostedFromWorkersRunOnMainInPostingOrder) {
  platform::QtUi ui;
  constexpr int kPerWorker = 2000;
  std::vector<int> first, second;
  std::atomic<int> off_main{0};
  // The workers only post. The vectors are filled by closures on the main thread, which is also
  // the thread that reads them, so they need no lock.
  auto post_all = [&](std::vector<int>& into) {
    for (int i = 0; i < kPerWorker; ++i) {
      ui.PostToMain([&ui, &into, &off_main, i] {
        if (!ui.IsMainThread()) ++off_main;
        into.push_back(i);
      });
    }
  };
  std::thread worker1([&] { post_all(first); });
  std::thread worker2([&] { post_all(second); });
  worker1.join();
  worker2.join();
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return first.size() == kPerWorker && second.size() == kPerWorker; }));
  std::vector<int> expected(kPerWorker);
  for (int i = 0; i < kPerWorker; ++i) expected[static_cast<std::size_t>(i)] = i;
  // Each worker's numbers are checked on their own, because the order between the two workers is
  // not fixed.
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  EXPECT_EQ(off_main.load(), 0);
}

TEST(QtUiTest, PostingReturnsAtOnceAndPendingEventsRunTheClosure) {
  platform::QtUi ui;
  std::vector<int> ran;
  ui.PostToMain([&] { ran.push_back(1); });
  ui.PostToMain([&] {
    ran.push_back(2);
    ui.PostToMain([&] { ran.push_back(3); });  // posted while running: after the others
  });
  // Nothing has run yet although the posts came from the main thread itself: a closure is queued,
  // not called in place.
  EXPECT_TRUE(ran.empty());
  ProcessEventsUntil([&] { return ran.size() == 3; });
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  ui.PostToMain([&] { ran.push_back(4); });
  ui.ProcessPendingEvents();
  EXPECT_EQ(ran.back(), 4);
}

TEST(QtUiTest, PoolJobsRunOffTheMainThreadAndReachItByPosting) {
  platform::QtUi ui;
  EXPECT_TRUE(ui.IsMainThread());
  std::promise<bool> job_on_main;
  std::atomic<bool> posted_on_main{false};
  std::atomic<bool> posted_ran{false};
  ui.RunOnPool([&] {
    job_on_main.set_value(ui.IsMainThread());
    ui.PostToMain([&] {
      posted_on_main = ui.IsMainThread();
      posted_ran = true;
    });
  });
  auto result = job_on_main.get_future();
  // The main thread handles no events while it blocks here, so the job has to start without them.
  // The posted closure gets its turn in ProcessEventsUntil below.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  ASSERT_TRUE(ProcessEventsUntil([&] { return posted_ran.load(); }));
  EXPECT_TRUE(posted_on_main);
}

// Closes the next modal message box with its OK button and notes its text.
struct MessageBoxCloser {
  QString text;
  QMessageBox::StandardButtons buttons;
  bool closed = false;

  // Call this before the box is opened, since a modal box blocks its caller. The box's own event
  // loop drives the timer, which looks for it every 10 ms. The closer must outlive the timer,
  // because the lambda holds `this`.
  void Arm() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      text = box->text();
      buttons = box->standardButtons();
      closed = true;
      timer->stop();
      timer->deleteLater();
      // The click comes last because it ends the box; its text and buttons have to be read while
      // it is still open.
      box->button(QMessageBox::Ok)->click();
    });
    timer->start(10);
  }
};

TEST(QtUiTest, MessageBoxShowsTheTextWithOneOkButtonAndWaitsForIt) {
  platform::QtUi ui;
  MessageBoxCloser closer;
  closer.Arm();
  ui.ShowMessage("Vänta tills överföringen till Kvarnlund är klar.");
  EXPECT_TRUE(closer.closed);
  EXPECT_EQ(closer.text, QString::fromUtf8("Vänta tills överföringen till Kvarnlund är klar."));
  EXPECT_EQ(closer.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(QtUiTest, MessageBoxAskedForOnAWorkerIsShownOnMain) {
  platform::QtUi ui;
  MessageBoxCloser closer;
  closer.Arm();
  std::thread worker([&] { ui.ShowMessage("<b>not markup</b>"); });
  // No events are handled during this join, so ShowMessage on a worker has to return without
  // waiting for the box. If it waited, the join would never end.
  worker.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return closer.closed; }));
  EXPECT_EQ(closer.text, QStringLiteral("<b>not markup</b>"));
}

struct ProgressCase {
  const char* name;
  double maximum;
  double value;
  int drawn;  // expected QProgressBar position on its fixed scale
};

void PrintTo(const ProgressCase& param, std::ostream* out) {
  *out << param.name;
}

class QtProgressBarTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(QtProgressBarTest, KeepsDoublesAndDrawsTheirRatio) {
  // Both orders must give the same picture, so each setter has to work out the position again. In
  // AboveMaximum the bar draws full, yet Value() still gives 150.
  for (bool value_first : {false, true}) {
    platform::QtProgressBar bar;
    if (value_first) {
      bar.SetValue(GetParam().value);
      bar.SetMaximum(GetParam().maximum);
    } else {
      bar.SetMaximum(GetParam().maximum);
      bar.SetValue(GetParam().value);
    }
    EXPECT_EQ(bar.Maximum(), GetParam().maximum);
    EXPECT_EQ(bar.Value(), GetParam().value);
    EXPECT_EQ(bar.minimum(), 0);
    // Qt's own range stays fixed and the doubles are kept beside it, which lets a maximum such as
    // 3e9 work although it does not fit in an int.
    EXPECT_EQ(bar.maximum(), platform::QtProgressBar::kDrawSteps);
    EXPECT_EQ(bar.value(), GetParam().drawn);
  }
}

constexpr int kSteps = platform::QtProgressBar::kDrawSteps;

// The position is value / maximum times kSteps, held between 0 and kSteps: 0.125 of 0.5 is a
// quarter, 150 of 100 is the full bar and -5 is an empty one. A maximum of zero has no ratio and
// draws empty.
INSTANTIATE_TEST_SUITE_P(Values, QtProgressBarTest,
                         ::testing::Values(ProgressCase{"Half", 100, 50, kSteps / 2},
                                           ProgressCase{"Fraction", 100, 33.3, 333000},
                                           ProgressCase{"BeyondIntRange", 3e9, 1.5e9, kSteps / 2},
                                           ProgressCase{"Huge", 1e12, 2.5e11, kSteps / 4},
                                           ProgressCase{"BelowOne", 0.5, 0.125, kSteps / 4},
                                           ProgressCase{"Full", 4096.5, 4096.5, kSteps},
                                           ProgressCase{"AboveMaximum", 100, 150, kSteps},
                                           ProgressCase{"Negative", 100, -5, 0},
                                           ProgressCase{"ZeroMaximum", 0, 5, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(QtProgressBarTest, NotANumberDrawsEmpty) {
  platform::QtProgressBar bar;
  // A drawn value is set first, so the 0 below comes from the NaN and not from the state of a new
  // bar.
  bar.SetValue(50);
  bar.SetValue(std::nan(""));
  EXPECT_TRUE(std::isnan(bar.Value()));
  EXPECT_EQ(bar.value(), 0);
}

TEST(QtTextViewTest, EachLineIsAppendedAsTheLastLine) {
  platform::QtTextView view;
  view.AppendLine("Ansluter...");
  // An empty line still has to make a block of its own, which gives three blocks and two newlines
  // in a row.
  view.AppendLine("");
  view.AppendLine("Klar: åäö");
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_EQ(view.document()->blockCount(), 3);
  EXPECT_EQ(view.toPlainText(), QString::fromUtf8("Ansluter...\n\nKlar: åäö"));
}

TEST(QtStringListTest, UpdatesNestAndRedrawingResumesAtTheOutermostEnd) {
  platform::QtStringList list;
  list.BeginUpdate();
  EXPECT_FALSE(list.updatesEnabled());
  list.BeginUpdate();
  list.Add("första");
  list.Add("andra");
  list.EndUpdate();
  EXPECT_FALSE(list.updatesEnabled());
  list.EndUpdate();
  EXPECT_TRUE(list.updatesEnabled());
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_TRUE(list.updatesEnabled());
  // If the extra EndUpdate had taken the nesting count below zero, this call would only bring it
  // back to zero and redrawing would stay on.
  list.BeginUpdate();
  EXPECT_FALSE(list.updatesEnabled());
  list.EndUpdate();
  EXPECT_TRUE(list.updatesEnabled());
  list.Add("tredje");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"första", "andra", "tredje"}));
}

TEST(QtButtonTest, CaptionIsPlainTextEvenWithAmpersands) {
  platform::QtButton button("A && B & C");
  EXPECT_EQ(button.Caption(), "A && B & C");
  // Qt reads "&" in a button's text as a shortcut mark and draws "&&" as one "&". Each of the
  // three is therefore doubled in text(), while Caption() gives back the original.
  EXPECT_EQ(button.text(), QStringLiteral("A &&&& B && C"));
  button.SetCaption("Överför datamappen: 50 %");
  EXPECT_EQ(button.Caption(), "Överför datamappen: 50 %");
}

}  // namespace
