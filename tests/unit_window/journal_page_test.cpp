// The Körjournal page against emulated journal units: the trips in the table and on the map,
// the check's status lines, "Avbryt" during a long read, and the unit pulled out mid-read.
#include "journal_page.h"

#include <QImage>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "device/pathvane_sivrek.h"
#include "journal_images.h"
#include "journal_scenarios.h"
#include "journal_units.h"
#include "platform/qt_string_list.h"
#include "trip_map.h"
#include "unit_window_fixture.h"

namespace unit_window_test {
namespace {

using unit_window_test::PrintTo;

using namespace journal_images;

bool NearColour(QRgb pixel, const QColor& want) {
  return std::abs(qRed(pixel) - want.red()) + std::abs(qGreen(pixel) - want.green()) +
             std::abs(qBlue(pixel) - want.blue()) <
         40;
}

// The trip colour on a pixel next to `at` (the line is drawn smoothed).
bool LineColourNear(const QImage& image, QPointF at) {
  const QPoint centre(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p = centre + QPoint(dx, dy);
      if (image.rect().contains(p) &&
          NearColour(image.pixel(p), unit_window::TripMap::TripColour()))
        return true;
    }
  }
  return false;
}

class JournalPageTest : public UnitWindowTest {
 protected:
  unit_window::JournalPage& Page() {
    auto* page = Find<unit_window::JournalPage>(QStringLiteral("Körjournal"));
    return *page;
  }
  QTableWidget& Table() { return *Find<QTableWidget>(QStringLiteral("Resor")); }
  std::string Cell(int row, int column) {
    const QTableWidgetItem* item = Table().item(row, column);
    return item != nullptr ? item->text().toStdString() : "";
  }
  void Download() {
    ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
    Click(QStringLiteral("Hämta körjournal"));
    ASSERT_TRUE(window_->Runner().Busy());
    ASSERT_TRUE(WaitIdle());
  }
  bool MemoHas(const std::string& part) {
    return window_->Memo().toPlainText().toStdString().find(part) != std::string::npos;
  }
};

struct JournalCase {
  const char* name;
  ue::UnitDescription (*unit)();
  std::vector<TripbookDataStruct> (*expected)();
  std::vector<std::string> status;
  const char* first_row[6];
};

ue::UnitDescription SivrekCase() {
  return SivrekJournalUnit();
}
std::vector<TripbookDataStruct> SivrekExpected() {
  return TwoTripsExpected(false);
}

const JournalCase kJournals[] = {
    {"Sivrek",
     SivrekCase,
     SivrekExpected,
     {"Backup-slutpunkt, kontrollera körjournal på post 1"},
     {"2026-05-01 10:00", "2026-05-01 10:30", "57,70000° N, 11,97000° Ö",
      "57,80000° N, 12,10000° Ö", "20,0", "typ 1"}},
    {"Pathvane",
     PathvaneJournalUnit,
     ThreeTripsExpected,
     {},
     {"2026-05-01 10:00", "2026-05-01 10:30", "57,70000° N, 11,97000° Ö",
      "57,80000° N, 12,10000° Ö", "20,0", "ingen vald"}},
};

class JournalKindTest : public JournalPageTest,
                        public ::testing::WithParamInterface<JournalCase> {};

TEST_P(JournalKindTest, TripsFillTheTableAndTheMapDrawsOneLinePerTrip) {
  const JournalCase& c = GetParam();
  OpenOn(c.unit());
  Download();
  const std::vector<TripbookDataStruct> expected = c.expected();
  EXPECT_EQ(Page().Result(), static_cast<int32_t>(expected.size()));
  ASSERT_EQ(Table().rowCount(), static_cast<int>(expected.size()));
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(Cell(0, column), c.first_row[column]) << column;
  }
  EXPECT_EQ(Page().StatusLines(), c.status);
  EXPECT_EQ(Find<QLabel>(QStringLiteral("Resultat"))->text().toStdString(),
            std::to_string(expected.size()) + " resor");
  EXPECT_NE(Text("Minnesanvändning").find("% använt"), std::string::npos)
      << Text("Minnesanvändning");
  // The check's lines stay on the page; the window's own list does not get them.
  EXPECT_TRUE(window_->Status().Lines().empty());
  // The reads reported their progress to the window's bar, up to their end.
  EXPECT_GT(window_->Bar().Maximum(), 0);
  EXPECT_EQ(window_->Bar().Value(), window_->Bar().Maximum());

  auto* map = Find<unit_window::TripMap>(QStringLiteral("Karta"));
  ASSERT_NE(map, nullptr);
  const QImage image = map->grab().toImage();
  EXPECT_EQ(map->LinesDrawn(), static_cast<int>(expected.size()));
  for (const TripbookDataStruct& t : expected) {
    const QPointF middle =
        (map->Project(t.StartLat, t.StartLon) + map->Project(t.SlutLat, t.SlutLon)) / 2;
    ASSERT_TRUE(image.rect().contains(middle.toPoint()));
    EXPECT_TRUE(LineColourNear(image, middle)) << "trip from " << t.StartLat << " " << t.StartLon;
  }
}

INSTANTIATE_TEST_SUITE_P(Units, JournalKindTest, ::testing::ValuesIn(kJournals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(JournalPageTest, PageIsDisabledForAUnitWithoutJournal) {
  OpenOn(ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9));
  EXPECT_FALSE(ShowPage(QStringLiteral("Körjournal")));
  EXPECT_FALSE(Page().Applies());
}

// "Avbryt" while the read of a long journal area runs: the read stops with the library's
// result for a failed read, and the window takes the next operation.
TEST_F(JournalPageTest, CancelEndsTheReadAndTheWindowIsUsableAgain) {
  OpenOn(SivrekJournalUnit(4000));
  std::atomic<bool> reading{false};
  std::atomic<bool> cancelled{false};
  unit_->Model().SetHeardHandler([&, n = 0](const ue::HeardCommand& command) mutable {
    if (command.letter != 'e' || ++n != 3) return;
    reading = true;
    // Holds the unit's answer until the window has been told to cancel.
    for (int k = 0; k < 1000 && !cancelled; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  Find<QAbstractButton>(QStringLiteral("Även raderade punkter"))->setChecked(true);
  Click(QStringLiteral("Hämta körjournal"));
  ASSERT_TRUE(WaitFor([&] { return reading.load(); }));
  // Every other action waits while the read runs.
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Hämta körjournal"))->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Koppla från"))->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Töm körjournalen"))->isEnabled());
  Click(QStringLiteral("Avbryt"));
  cancelled = true;
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Page().Result(), -5);
  EXPECT_EQ(Find<QLabel>(QStringLiteral("Resultat"))->text().toStdString(),
            "Avbrutet: Körjournalen kunde inte läsas ur flashminnet");
  EXPECT_TRUE(MemoHas("Avbrutet"));
  EXPECT_LT(Heard('e'), 4000U * 19 / 2112);
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Avbryt"))->isEnabled());
  EXPECT_TRUE(window_->HasUnit());

  unit_->Model().SetHeardHandler(nullptr);
  Find<QAbstractButton>(QStringLiteral("Även raderade punkter"))->setChecked(false);
  Download();
  const auto trips = static_cast<int>(TwoTripsExpected(false).size());
  EXPECT_EQ(Page().Result(), trips);
  EXPECT_EQ(Table().rowCount(), trips);
}

// The unit pulled out in the middle of the read: the read fails with its text, which stays
// readable, and the window is back to "Ingen enhet ansluten" and watching; plugged in again,
// the unit is connected.
TEST_F(JournalPageTest, UnitVanishingMidReadGivesTheFailureAndNoUnit) {
  OpenOn(SivrekJournalUnit(4000));
  unit_->Inject(ue::Fault::Unplug(100).On('e').After(2));
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  Find<QAbstractButton>(QStringLiteral("Även raderade punkter"))->setChecked(true);
  bool part_way = false;
  QObject::connect(&window_->Bar(), &QProgressBar::valueChanged, &window_->Bar(), [&] {
    const double value = window_->Bar().Value();
    part_way = part_way || (value > 0 && value < window_->Bar().Maximum());
  });
  Click(QStringLiteral("Hämta körjournal"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Page().Result(), -5);
  EXPECT_TRUE(part_way);
  // The page's words for the result, then the library's reason.
  ASSERT_FALSE(window_->Unit().ErrorString.empty());
  EXPECT_EQ(Text("Resultat"),
            "Körjournalen kunde inte läsas ur flashminnet: " + window_->Unit().ErrorString);
  EXPECT_TRUE(MemoHas("Körjournalen kunde inte läsas ur flashminnet"))
      << window_->Memo().toPlainText().toStdString();
  EXPECT_TRUE(MemoHas("Enheten försvann"));
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  EXPECT_FALSE(window_->HasUnit());
  // The failure stays on the page where it happened, which stays the current one; nothing on
  // it can be started, and the bar no longer stands part-way.
  const auto* tabs = Find<QTabWidget>(QStringLiteral("Sidor"));
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Körjournal");
  EXPECT_TRUE(Find<QWidget>(QStringLiteral("Resultat"))->isVisible());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Hämta körjournal"))->isEnabled());
  EXPECT_EQ(window_->Bar().Value(), 0.0);
  unit_->PlugIn();
  EXPECT_TRUE(WaitFor([this] { return window_->HasUnit(); })) << Text("Anslutning");
  // The unit connected again starts the page afresh.
  EXPECT_EQ(Text("Resultat"), "");
}

// Closing the window while a read runs cancels the read and waits for it: the unit hears no
// more reads afterwards, and nothing of the window is touched once it is gone.
TEST_F(JournalPageTest, ClosingTheWindowDuringAReadCancelsIt) {
  OpenOn(SivrekJournalUnit(4000));
  std::atomic<bool> reading{false};
  std::atomic<bool> saw_cancel{false};
  std::atomic<bool>* cancelled = &window_->Unit().Cancelled;
  unit_->Model().SetHeardHandler([&, cancelled, n = 0](const ue::HeardCommand& command) mutable {
    if (command.letter != 'e' || ++n != 3) return;
    reading = true;
    for (int k = 0; k < 1000 && !saw_cancel; ++k) {
      saw_cancel = cancelled->load();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  Find<QAbstractButton>(QStringLiteral("Även raderade punkter"))->setChecked(true);
  Click(QStringLiteral("Hämta körjournal"));
  ASSERT_TRUE(WaitFor([&] { return reading.load(); }));
  window_.reset();
  EXPECT_TRUE(saw_cancel);
  const std::size_t reads = Heard('e');
  WaitFor([] { return false; }, 1);
  EXPECT_EQ(Heard('e'), reads);
  EXPECT_LT(reads, 4000U * 19 / 2112);
}

TEST_F(JournalPageTest, DeleteAsksFirstAndEmptiesTheJournal) {
  OpenOn(PathvaneJournalUnit());
  ASSERT_NE(Text("Senaste körjournal"), "ingen");
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  QString asked;
  bool answer = false;
  unit_window::WindowDialogs().confirm_write = [&](QWidget*, const QString& question) {
    asked = question;
    return answer ? std::optional<bool>(true) : std::nullopt;
  };
  Click(QStringLiteral("Töm körjournalen"));
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_FALSE(window_->Runner().Busy());
  EXPECT_EQ(PathvaneTripCount(unit_->Eeprom()), 3);
  answer = true;
  Click(QStringLiteral("Töm körjournalen"));
  ASSERT_TRUE(WaitIdle());
  unit_window::UseStandardDialogs();
  EXPECT_EQ(PathvaneTripCount(unit_->Eeprom()), 0);
  EXPECT_TRUE(MemoHas("Körjournalen är tömd"));
  // The panel no longer shows the entry the unit had.
  EXPECT_EQ(Text("Senaste körjournal"), "ingen");
  Download();
  EXPECT_EQ(Page().Result(), -3);
  EXPECT_EQ(Table().rowCount(), 0);
}

}  // namespace
}  // namespace unit_window_test
