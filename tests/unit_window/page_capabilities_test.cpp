// Which device pages a unit gets: each page is enabled only for the unit kinds that have what
// it needs, and within a page the actions a kind lacks stay disabled.
#include <QPushButton>
#include <QTabWidget>
#include <string>

#include "pages_fixture.h"

namespace unit_window_test {
namespace {

struct CapabilityCase {
  const char* name;
  ue::UnitDescription unit;
  bool databases;
  bool firmware;
  bool positions;
  bool unit_info;
  bool firmware_check;  // only Sivrek firmware is judged by the maker's service
  bool gps;             // the unit can pass its link to the GPS receiver
};

void PrintTo(const CapabilityCase& c, std::ostream* os) {
  *os << c.name;
}

ue::UnitDescription Sivrek(ue::SivrekOptions options, uint8_t hi, uint8_t lo) {
  return ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, options, hi, lo);
}

class PageCapabilityTest : public PagesTest, public ::testing::WithParamInterface<CapabilityCase> {
 protected:
  bool TabEnabled(const QString& title) const {
    const QTabWidget* tabs = Find<QTabWidget>(QStringLiteral("Sidor"));
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
      if (tabs->tabText(i) == title) return tabs->isTabEnabled(i);
    }
    ADD_FAILURE() << "no tab " << title.toStdString();
    return false;
  }
};

TEST_P(PageCapabilityTest, PagesAndActionsFollowTheUnitKind) {
  const CapabilityCase& c = GetParam();
  OpenOn(c.unit);
  const std::pair<const char*, bool> pages[] = {{"Databaser", c.databases},
                                                {"Programvara", c.firmware},
                                                {"Egna positioner", c.positions},
                                                {"Enhet", c.unit_info}};
  for (const auto& [title, applies] : pages) {
    const QString name = QString::fromUtf8(title);
    EXPECT_EQ(TabEnabled(name), applies) << title;
    EXPECT_EQ(Page(name)->Applies(), applies) << title;
  }
  if (c.firmware) {
    EXPECT_EQ(EnabledOn(QStringLiteral("Programvara"), QStringLiteral("Kontrollera programvaran")),
              c.firmware_check);
    EXPECT_TRUE(
        EnabledOn(QStringLiteral("Programvara"), QStringLiteral("Hämta programvarulistan")));
  }
  if (c.unit_info) {
    EXPECT_EQ(EnabledOn(QStringLiteral("Enhet"), QStringLiteral("Identifiera GPS-mottagaren")),
              c.gps);
  }
  if (c.databases) {
    // A Pathvane unit has no flash areas to check.
    EXPECT_EQ(
        EnabledOn(QStringLiteral("Databaser"), QStringLiteral("Kontrollera installerade områden")),
        c.firmware_check);
  }

  // Gone: the pages the unit had stay readable, and no action of any page can be started.
  unit_->Unplug();
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  for (const auto& [title, applies] : pages) {
    const QString name = QString::fromUtf8(title);
    EXPECT_EQ(TabEnabled(name), applies) << title;
    EXPECT_FALSE(Page(name)->Applies()) << title;
    for (const QPushButton* button : Page(name)->findChildren<QPushButton*>()) {
      EXPECT_FALSE(button->isEnabled()) << title << ": " << button->objectName().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PageCapabilityTest,
    ::testing::Values(
        CapabilityCase{"SivrekWithCameras", Sivrek({.cam = true}, 1, 9), true, true, true, true,
                       true, true},
        CapabilityCase{"SivrekWithoutCameras", Sivrek({.cam = false, .tripbook = true}, 1, 9), true,
                       true, false, true, true, true},
        CapabilityCase{"SivrekFirmware07", Sivrek({.cam = true}, 0, 7), true, true, true, true,
                       true, false},
        CapabilityCase{"SivrekPic32", ue::DescribeUnit(ue::UnitKind::kSivrekPic32), true, true,
                       true, true, true, true},
        CapabilityCase{"PathvaneCurrent", ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent), true,
                       true, true, true, false, true},
        CapabilityCase{"PathvaneFtdi9600", ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600), true,
                       false, true, false, false, false},
        CapabilityCase{"PathvaneFtdi4800", ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi4800), true,
                       false, true, false, false, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
