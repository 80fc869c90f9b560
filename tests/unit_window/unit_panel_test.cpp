// The unit panel: a unit plugged in is connected and shown; pulled out, the window says so.
#include <string>

#include "device/pathvane_sivrek.h"
#include "journal_images.h"
#include "journal_scenarios.h"
#include "unit_window_fixture.h"

namespace unit_window_test {
namespace {

using unit_window_test::PrintTo;

struct KindCase {
  const char* name;
  ue::UnitKind kind;
  const char* version;  // what the emulated unit's identification gives
  const char* memory;
};

const KindCase kKinds[] = {
    {"Sivrek32Mbit", ue::UnitKind::kSivrek32Mbit, "1.9", "32Mbit"},
    {"SivrekPic32", ue::UnitKind::kSivrekPic32, "1.9", "128Mbit"},
    {"PathvaneCurrent", ue::UnitKind::kPathvaneCurrent, "2.9", "AT45DB041"},
    {"PathvaneFtdi9600", ue::UnitKind::kPathvaneFtdi9600, "1.2", "24FC512"},
};

class UnitPanelKindTest : public UnitWindowTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(UnitPanelKindTest, UnitAppearsAndThePanelShowsItsVersion) {
  const KindCase& c = GetParam();
  Plug(ue::DescribeUnit(c.kind));
  Open();
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  ASSERT_TRUE(WaitFor([this] { return window_->HasUnit(); })) << Text("Anslutning");
  EXPECT_EQ(Text("Version").rfind(c.version, 0), 0U) << Text("Version");
  EXPECT_EQ(Text("Version"), window_->Unit().UnitVersionString);
  EXPECT_EQ(Text("Minne"), c.memory);
  EXPECT_EQ(Text("Namn"), window_->Unit().UnitNameString);
  EXPECT_NE(Text("Anslutning").find(unit_->Path()), std::string::npos) << Text("Anslutning");
  EXPECT_TRUE(Find<QAbstractButton>(QStringLiteral("Koppla från"))->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnitPanelKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(UnitPanelKindTest, WithoutAUnitThePanelSaysSo) {
  SearchFinds("/nonexistent/ttyACM0");
  Open();
  // A few looks at the empty bus.
  WaitFor([] { return false; }, 1);
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  EXPECT_FALSE(window_->HasUnit());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Koppla från"))->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Avbryt"))->isEnabled());
}

TEST_F(UnitPanelKindTest, PulledOutWhileIdleTheWindowGoesBackToWatching) {
  OpenOn(ue::UnitKind::kSivrek32Mbit);
  unit_->Unplug();
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); })) << Text("Anslutning");
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  unit_->PlugIn();
  EXPECT_TRUE(WaitFor([this] { return window_->HasUnit(); })) << Text("Anslutning");
}

// The unit stays on the bus after "Koppla från"; the window leaves it alone until "Anslut".
TEST_F(UnitPanelKindTest, DisconnectLeavesTheUnitAloneUntilConnectIsPressed) {
  OpenOn(ue::UnitKind::kPathvaneCurrent);
  Click(QStringLiteral("Koppla från"));
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit() && !window_->Runner().Busy(); }));
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  EXPECT_EQ(Text("Version"), "");
  EXPECT_FALSE(WaitFor([this] { return window_->HasUnit() || window_->Runner().Busy(); }, 1));
  Click(QStringLiteral("Anslut"));
  EXPECT_TRUE(WaitFor([this] { return window_->HasUnit(); })) << Text("Anslutning");
  EXPECT_EQ(Text("Version"), window_->Unit().UnitVersionString);
}

// "Avbryt" while the older Pathvane probes run: the connection is given up, and the unit is
// left alone until "Anslut" is pressed.
TEST_F(UnitPanelKindTest, CancelledConnectingWaitsForConnect) {
  Plug(ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi4800));
  Open();
  ASSERT_TRUE(WaitFor([this] { return window_->Runner().Busy(); }));
  Click(QStringLiteral("Avbryt"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(window_->HasUnit());
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  EXPECT_NE(window_->Memo().toPlainText().indexOf(QStringLiteral("Anslutningen avbröts")), -1);
  EXPECT_FALSE(WaitFor([this] { return window_->Runner().Busy(); }, 1));
  Click(QStringLiteral("Anslut"));
  EXPECT_TRUE(WaitFor([this] { return window_->HasUnit(); })) << Text("Anslutning");
}

// An older unit whose memory identification could not tell: the panel says so in Swedish.
TEST_F(UnitPanelKindTest, AnUnknownMemoryIsSaidInSwedish) {
  ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600);
  unit.flash[5] = 7;  // no memory type code the library knows
  OpenOn(std::move(unit));
  ASSERT_EQ(window_->Unit().MemoryTypeString, "Unknown");
  EXPECT_EQ(Text("Minne"), "okänd");
}

// The unit's clock keeps UTC; the panel shows the latest entry in the window's local time, and
// a unit whose journal is empty has none.
struct LatestCase {
  const char* name;
  journal_images::Utc stored;
  uint16_t points;  // the EEPROM's journal record count
  const char* shown;
};

class UnitPanelLatestJournalTest : public UnitWindowTest,
                                   public ::testing::WithParamInterface<LatestCase> {};

TEST_P(UnitPanelLatestJournalTest, ShowsTheLatestEntryInLocalTime) {
  const LatestCase& c = GetParam();
  ue::UnitDescription unit =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
  journal_images::SetSivrekJournal(unit.eeprom, journal_images::kLastLat, journal_images::kLastLon,
                                   c.stored, journal_images::kLastMeter, c.points);
  OpenOn(std::move(unit));
  EXPECT_EQ(Text("Senaste körjournal"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UnitPanelLatestJournalTest,
    ::testing::Values(
        LatestCase{"SummerTime", {2026, 5, 2, 8, 30, 0}, 4, "2026-05-02 10:30"},
        LatestCase{"WinterTimeOnTheNextDay", {2026, 1, 15, 23, 30, 0}, 4, "2026-01-16 00:30"},
        LatestCase{"EmptiedJournal", {2026, 5, 2, 8, 30, 0}, 0, "ingen"},
        LatestCase{"ErasedDate", {2000, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 4, "ingen"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
