// The main window's caption, fixed size, control places, texts and tab order.
#include <gtest/gtest.h>

#include <QRect>
#include <vector>

#include "app/main_window.h"
#include "platform/headless_ui.h"
#include "scratch_home.h"

namespace {

// One button and what it must look like. The pointer to member lets a single test body reach
// whichever button field the case names.
struct ControlCase {
  const char* name;
  platform::QtButton* app::TForm1::*button;
  QRect geometry;
  const char* caption;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const ControlCase& param, std::ostream* out) {
  *out << param.name;
}

class WindowLayoutTest : public ::testing::TestWithParam<ControlCase> {
 protected:
  void SetUp() override {
    platform::InstallUi(&ui_);
    home_.CreateDataFolder();
  }
  // Runs before the members are destroyed, so the installed pointer never outlives ui_.
  void TearDown() override { platform::InstallUi(nullptr); }

  platform::HeadlessUi ui_;
  tests::ScratchHome home_;
};

TEST_P(WindowLayoutTest, ButtonSitsAtItsPlaceWithItsCaption) {
  app::TForm1 form;
  // The dot binds tighter than .*, so the case's member pointer is fetched first and then applied
  // to the form.
  const platform::QtButton* button = form.*GetParam().button;
  EXPECT_EQ(button->parentWidget(), &form);
  EXPECT_EQ(button->geometry(), GetParam().geometry);
  EXPECT_EQ(button->Caption(), GetParam().caption);
  EXPECT_EQ(button->text(), QString::fromUtf8(GetParam().caption));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, WindowLayoutTest,
    ::testing::Values(
        ControlCase{"Button1", &app::TForm1::Button1, QRect(8, 16, 537, 22),
                    "Öppna datamappen där körjournaldata lagras till Tripbook-programmet"},
        ControlCase{"Button2", &app::TForm1::Button2, QRect(8, 48, 537, 22),
                    "Radera .Lock filer från datamappen"},
        ControlCase{"Button3", &app::TForm1::Button3, QRect(9, 78, 537, 22),
                    "Skicka en kopia av datamappen till Kvarnlund"},
        ControlCase{"Button4", &app::TForm1::Button4, QRect(8, 108, 537, 22),
                    "Radera Register information från Tripbook-programmet"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Leaves the data folder uncreated, unlike the fixture above; a test that needs it makes it before
// building the form.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallUi(&ui_); }
  void TearDown() override { platform::InstallUi(nullptr); }

  platform::HeadlessUi ui_;
  tests::ScratchHome home_;
};

TEST_F(WindowTest, HasFixedClientSizeAndCaption) {
  app::TForm1 form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("TripbookFolder"));
  EXPECT_EQ(form.size(), QSize(554, 190));
  EXPECT_EQ(form.minimumSize(), QSize(554, 190));
  EXPECT_EQ(form.maximumSize(), QSize(554, 190));
  // Equal minimum and maximum sizes make Qt clamp this request back to 554 by 190.
  form.resize(800, 400);
  EXPECT_EQ(form.size(), QSize(554, 190));
}

TEST_F(WindowTest, LabelShowsTheWholeTextPlainAndTakesNoFocus) {
  home_.CreateDataFolder();
  app::TForm1 form;
  EXPECT_EQ(form.Label1->geometry(), QRect(9, 152, 537, 17));
  // Plain text keeps Qt from reading characters in the path as markup.
  EXPECT_EQ(form.Label1->textFormat(), Qt::PlainText);
  EXPECT_FALSE(form.Label1->wordWrap());
  EXPECT_EQ(form.Label1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.Label1->text().toStdString(), form.HomePath);
}

TEST_F(WindowTest, TabOrderIsButton1Button4Button3Button2) {
  app::TForm1 form;
  const std::vector<QWidget*> buttons = {form.Button1, form.Button2, form.Button3, form.Button4};
  std::vector<QWidget*> order;
  QWidget* widget = form.Button1;
  // Qt's focus chain is a ring that also holds widgets other than buttons, which are skipped. The
  // body runs before the test because the walk starts where it ends, and the size limit stops it
  // should the ring not lead back to Button1.
  do {
    if (std::find(buttons.begin(), buttons.end(), widget) != buttons.end()) order.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != form.Button1 && order.size() < 10);
  EXPECT_EQ(order, (std::vector<QWidget*>{form.Button1, form.Button4, form.Button3, form.Button2}));
}

TEST_F(WindowTest, CaptionWithAmpersandIsShownAsItself) {
  app::TForm1 form;
  form.Button3->SetCaption("Komprimerar fil: a&b.bin");
  EXPECT_EQ(form.Button3->Caption(), "Komprimerar fil: a&b.bin");
  // Qt takes a single & as a shortcut marker, so SetCaption doubles it for display, while
  // Caption() gives back the text as it was set.
  EXPECT_EQ(form.Button3->text(), QStringLiteral("Komprimerar fil: a&&b.bin"));
}

}  // namespace
