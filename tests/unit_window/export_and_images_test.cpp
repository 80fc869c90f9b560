// Exporting the downloaded journal through the file dialog, and units opened from image files
// ("Öppna avbild…" and the command line) instead of connected.
#include <QFile>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "file_problem_text.h"
#include "host/errors.h"
#include "journal_page.h"
#include "journal_scenarios.h"
#include "journal_units.h"
#include "test_files.h"
#include "unit_window_fixture.h"

namespace unit_window_test {
namespace {

using unit_window_test::PrintTo;

using cli_test::HexDigits;

class JournalFilesTest : public UnitWindowTest {
 protected:
  void TearDown() override {
    unit_window::UseStandardDialogs();
    UnitWindowTest::TearDown();
  }
  unit_window::JournalPage& Page() {
    return *Find<unit_window::JournalPage>(QStringLiteral("Körjournal"));
  }
  void Download() {
    ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
    Click(QStringLiteral("Hämta körjournal"));
    ASSERT_TRUE(WaitIdle());
  }
  std::string FileText(const std::string& name) {
    const std::vector<uint8_t> bytes = folder_.Read(name);
    return {bytes.begin(), bytes.end()};
  }
  // The file dialog answers with this path.
  void SaveAs(const std::string& name) {
    const QString path = QString::fromStdString(folder_.File(name));
    unit_window::WindowDialogs().save_file = [path](QWidget*, const QString&, const QString&) {
      return path;
    };
  }
  // "Öppna avbild…" is answered with this unit and these files.
  void OpenAs(unit_window::ImageRequest request) {
    unit_window::WindowDialogs().open_image = [request](QWidget*) { return request; };
  }

  cli_test::TestFolder folder_;
};

struct ExportCase {
  const char* name;
  const char* button;
  const char* file;  // the dialog's answer has no suffix: the format's is added
};

class JournalExportTest : public JournalFilesTest,
                          public ::testing::WithParamInterface<ExportCase> {};

TEST_P(JournalExportTest, TheDownloadedTripsAreWrittenToTheChosenFile) {
  const ExportCase& c = GetParam();
  OpenOn(SivrekJournalUnit());
  EXPECT_FALSE(Find<QAbstractButton>(QString::fromUtf8(c.button))->isEnabled());
  Download();
  const std::size_t trips = Page().Trips().size();
  ASSERT_EQ(trips, journal_images::TwoTripsExpected(false).size());
  SaveAs("journal");
  Click(QString::fromUtf8(c.button));
  const std::string text = FileText(c.file);
  ASSERT_FALSE(text.empty()) << c.file;
  EXPECT_NE(Text("Resultat").find("Körjournalen sparad i"), std::string::npos) << Text("Resultat");
  const std::string suffix = c.name;
  if (suffix == "gpx") {
    pugi::xml_document gpx;
    ASSERT_TRUE(gpx.load_string(text.c_str()));
    std::size_t tracks = 0;
    for (pugi::xml_node track : gpx.child("gpx").children("trk")) {
      ++tracks;
      EXPECT_EQ(std::distance(track.child("trkseg").children("trkpt").begin(),
                              track.child("trkseg").children("trkpt").end()),
                2);
    }
    EXPECT_EQ(tracks, trips);
    EXPECT_STREQ(gpx.child("gpx").attribute("creator").value(), "TripbookUnit");
  } else if (suffix == "csv") {
    std::istringstream lines(text);
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) ++count;
    EXPECT_EQ(count, 1 + trips) << text;
  } else {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << text;
    EXPECT_EQ(json["trips"].size(), trips);
    EXPECT_EQ(json["status"].get<std::vector<std::string>>(), Page().StatusLines());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, JournalExportTest,
                         ::testing::Values(ExportCase{"gpx", "Exportera GPX…", "journal.gpx"},
                                           ExportCase{"csv", "Exportera CSV…", "journal.csv"},
                                           ExportCase{"json", "Exportera JSON…", "journal.json"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(JournalFilesTest, AFileThatCannotBeWrittenIsNamed) {
  OpenOn(SivrekJournalUnit());
  Download();
  SaveAs("no-such-folder/journal.csv");
  Click(QStringLiteral("Exportera CSV…"));
  EXPECT_EQ(Text("Resultat").rfind("Körjournalen kunde inte sparas: ", 0), 0U) << Text("Resultat");
  EXPECT_NE(Text("Resultat").find("journal.csv"), std::string::npos) << Text("Resultat");
}

struct ImageCase {
  const char* name;
  ue::UnitDescription (*unit)();
  bool sivrek;
  std::size_t trips;
};

ue::UnitDescription SivrekImages() {
  return SivrekJournalUnit();
}

class OpenedImageTest : public JournalFilesTest, public ::testing::WithParamInterface<ImageCase> {
 protected:
  unit_window::ImageRequest Request(const ImageCase& c) {
    const ue::UnitDescription unit = c.unit();
    unit_window::ImageRequest request;
    (c.sivrek ? request.sivrek_type : request.pathvane_id) = HexDigits(unit.identification);
    request.flash_file = folder_.Write("unit.flash", unit.flash);
    request.eeprom_file = folder_.Write("unit.eeprom", unit.eeprom);
    return request;
  }
};

// Opened from its images, the unit is shown as identified from its record, and the journal
// page reads the trips out of the images; nothing that needs the unit itself is offered.
TEST_P(OpenedImageTest, TheJournalIsReadFromTheImages) {
  const ImageCase& c = GetParam();
  SearchFinds("/nonexistent/ttyACM0");
  Open();
  OpenAs(Request(c));
  Click(QStringLiteral("Öppna avbild…"));
  ASSERT_TRUE(window_->HasUnit()) << Text("Anslutning");
  EXPECT_EQ(Text("Anslutning"), "Avbild öppnad (ingen enhet ansluten)");
  EXPECT_EQ(Text("Version"), window_->Unit().UnitVersionString);
  EXPECT_FALSE(Text("Version").empty());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Töm körjournalen"))->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Anslut"))->isEnabled());
  Download();
  EXPECT_EQ(Page().Trips().size(), c.trips);
  EXPECT_EQ(Text("Minnesanvändning"), "– (avbild)");
  Click(QStringLiteral("Koppla från"));
  EXPECT_FALSE(window_->HasUnit());
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  // The images closed: the trips read from them stay readable, nothing can be started.
  EXPECT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  EXPECT_EQ(Page().Trips().size(), c.trips);
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Hämta körjournal"))->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Exportera GPX…"))->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Units, OpenedImageTest,
    ::testing::Values(ImageCase{"Sivrek", SivrekImages, true,
                                journal_images::TwoTripsExpected(false).size()},
                      ImageCase{"Pathvane", PathvaneJournalUnit, false,
                                journal_images::ThreeTripsExpected().size()}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(JournalFilesTest, ImagesNamedOnTheCommandLineAreOpenedAtStart) {
  SearchFinds("/nonexistent/ttyACM0");
  const ue::UnitDescription unit = PathvaneJournalUnit();
  unit_window::WindowOptions options;
  options.offline.pathvane_id = HexDigits(unit.identification);
  options.offline.flash_file = folder_.Write("unit.flash", unit.flash);
  options.offline.eeprom_file = folder_.Write("unit.eeprom", unit.eeprom);
  Open(options);
  EXPECT_TRUE(window_->HasUnit());
  Download();
  EXPECT_EQ(Page().Trips().size(), journal_images::ThreeTripsExpected().size());
}

// An image named on the command line that cannot be read ends the start; its line is said in
// Swedish.
TEST_F(JournalFilesTest, AnUnreadableImageNamedOnTheCommandLineEndsTheStart) {
  SearchFinds("/nonexistent/ttyACM0");
  const ue::UnitDescription unit = PathvaneJournalUnit();
  unit_window::WindowOptions options;
  options.offline.pathvane_id = HexDigits(unit.identification);
  options.offline.flash_file = folder_.File("gone.flash");
  options.offline.eeprom_file = folder_.Write("unit.eeprom", unit.eeprom);
  try {
    Open(options);
    ADD_FAILURE() << "the window was made";
  } catch (const host::Failure& error) {
    EXPECT_EQ(unit_window::FailureText(error),
              folder_.File("gone.flash") + " kan inte läsas: filen finns inte");
  }
}

// A refused image says why in one line, in Swedish, and leaves the window without a unit.
TEST_F(JournalFilesTest, ARefusedImageSaysWhy) {
  SearchFinds("/nonexistent/ttyACM0");
  Open();
  unit_window::ImageRequest request;
  request.sivrek_type = "12XY";
  request.flash_file = folder_.Write("unit.flash", std::vector<uint8_t>(4096, 0xFF));
  OpenAs(request);
  Click(QStringLiteral("Öppna avbild…"));
  EXPECT_FALSE(window_->HasUnit());
  EXPECT_EQ(Text("Anslutning").rfind("Avbilden kunde inte öppnas: ", 0), 0U) << Text("Anslutning");
  EXPECT_EQ(Text("Anslutning"),
            "Avbilden kunde inte öppnas: Identifiering: 12 hexadecimala siffror behövs, 4 gavs");
}

// An image file that cannot be read or does not fit the unit is said in Swedish too, in the
// panel and in the memo.
struct RefusedFileCase {
  const char* name;
  const char* flash;   // written to unit.flash unless it names a file that is not there
  bool short_eeprom;   // an EEPROM image of 16 bytes instead of the unit's
  const char* reason;  // after the folder's path
};

class RefusedImageFileTest : public JournalFilesTest,
                             public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedImageFileTest, TheWindowSaysWhyInSwedish) {
  const RefusedFileCase& c = GetParam();
  SearchFinds("/nonexistent/ttyACM0");
  Open();
  const ue::UnitDescription unit = SivrekJournalUnit();
  unit_window::ImageRequest request;
  request.sivrek_type = HexDigits(unit.identification);
  request.flash_file = std::string(c.flash) == "unit.flash"
                           ? folder_.Write("unit.flash", unit.flash)
                           : folder_.File(c.flash);
  request.eeprom_file =
      folder_.Write("unit.eeprom", c.short_eeprom ? std::vector<uint8_t>(16) : unit.eeprom);
  OpenAs(request);
  Click(QStringLiteral("Öppna avbild…"));
  EXPECT_FALSE(window_->HasUnit());
  const std::string line = "Avbilden kunde inte öppnas: " + folder_.Path().string() + c.reason;
  EXPECT_EQ(Text("Anslutning"), line);
  EXPECT_EQ(window_->Memo().toPlainText().count(QString::fromStdString(line)), 1)
      << window_->Memo().toPlainText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedImageFileTest,
    ::testing::Values(RefusedFileCase{"FlashMissing", "gone.flash", false,
                                      "/gone.flash kan inte läsas: filen finns inte"},
                      RefusedFileCase{"EepromShort", "unit.flash", true,
                                      "/unit.eeprom har 16 byte; enhetens EEPROM-minne har 128"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
