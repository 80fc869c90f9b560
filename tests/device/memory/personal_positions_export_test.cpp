// The personal position list written as a raw record stream and as a KML 2.0 document.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TBF_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for __has_feature is nested rather than joined with &&, because a preprocessor without
// that macro could not parse the call in the same condition.
#define TBF_LEAK_CHECKED 1
#endif
#endif
#if defined(TBF_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

#include "build_settings.h"
#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// glibc keeps the name of a locale loaded through LOCPATH in a buffer it never releases.
class GlibcLocaleAllocations {
 public:
#if defined(TBF_LEAK_CHECKED)
  // LeakSanitizer ignores what this thread allocates from here until the matching enable, so the
  // object must cover the whole locale call.
  GlibcLocaleAllocations() {
    __lsan_disable();
  }
  // Ends the ignored stretch at scope exit, also when a fatal assertion returns early, so leaks
  // made later are still reported.
  ~GlibcLocaleAllocations() {
    __lsan_enable();
  }
#else
  GlibcLocaleAllocations() = default;
#endif
  // A copy would run the destructor twice for one disable and leave the calls unbalanced.
  GlibcLocaleAllocations(const GlibcLocaleAllocations&) = delete;
  GlibcLocaleAllocations& operator=(const GlibcLocaleAllocations&) = delete;
};

// Builds a record through the device's own conversion, so its texts and country code come from the
// same code as in real use. The bearing goes in through the low bits of the camera's flags.
FileRecord Position(float lat, float lon, uint8_t bearing, uint8_t flags = 0x01) {
  KameraPos kp{};
  kp.lat = lat;
  kp.lon = lon;
  kp.Speed = 70;
  kp.flags = bearing;
  FileRecord record = TPathvaneSivrek::KameraPosToFileRecord(kp);
  // Replaces the flags made by the conversion. Bit 0 marks a record in use: 0x01 and 0x1B are
  // exported, 0x00 is passed over.
  record.Flags = flags;
  return record;
}

class PersonalExportTest : public ::testing::Test {
 protected:
  // Fills the three members that describe the list so that they agree, without reading any unit.
  void SetList(std::vector<FileRecord> list) {
    // The size must be taken before the move below leaves the argument without its records.
    device_.NumPC = static_cast<int32_t>(list.size());
    device_.PersonalCamList = std::move(list);
    device_.PersonalCamListUsed = device_.NumPC > 0;
  }

  // Writes the KML file and parses it back.
  void WriteAndParse(pugi::xml_document& parsed) {
    // This document belongs to the writer alone. The assertions look at the parsed one, so they
    // judge what reached the file and not what was built in memory.
    pugi::xml_document xml;
    ASSERT_TRUE(device_.PersonalCamToKML(File(), xml)) << device_.ErrorString;
    // The default options drop the XML declaration, so parse_declaration is added for the test
    // that reads its version and encoding.
    const pugi::xml_parse_result result =
        parsed.load_file(File().c_str(), pugi::parse_default | pugi::parse_declaration);
    // A fatal assertion here leaves this helper but not the calling test, which then continues
    // with an empty document and fails on its lookups.
    ASSERT_TRUE(result) << result.description();
  }

  std::string File() const { return (folder_ / "positions.kml").string(); }

  std::string FileText() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::ScratchFolder scratch_;
  // Must stay below scratch_: members are initialised in order of declaration, and this one is
  // taken from that object.
  const fs::path& folder_ = scratch_.Path();
  TPathvaneSivrek device_;
};

TEST_F(PersonalExportTest, StreamHoldsTheRecordsInUseInOrder) {
  SetList({Position(59.33f, 18.07f, 1), Position(60.0f, 18.0f, 2, 0x00),
           Position(61.0f, 17.0f, 4, 0x1B)});
  std::unique_ptr<platform::MemoryStream> stream;
  ASSERT_TRUE(device_.PersonalCamToStream(stream));
  ASSERT_NE(stream, nullptr);
  // Two records of 330 bytes each; the middle one has flags 0x00 and is left out.
  EXPECT_EQ(stream->Size(), 660u);
  // The stream is handed over at its start, so a caller can read it without seeking first.
  EXPECT_EQ(stream->Position(), 0u);
  std::vector<uint8_t> expected;
  for (const std::size_t k : {0u, 2u}) {
    const auto bytes = RecordBytes(device_.PersonalCamList[k]);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(stream->Bytes(), expected);
}

TEST_F(PersonalExportTest, StreamOfAnEmptyListIsNotCreated) {
  std::unique_ptr<platform::MemoryStream> stream;
  EXPECT_FALSE(device_.PersonalCamToStream(stream));
  EXPECT_EQ(stream, nullptr);
  // Unlike the empty list above, a list whose one record is not in use does get a stream. The
  // result is still false and the stream has no bytes, so callers cannot judge success by the
  // pointer.
  SetList({Position(59.33f, 18.07f, 1, 0x00)});
  EXPECT_FALSE(device_.PersonalCamToStream(stream));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), 0u);
}

TEST_F(PersonalExportTest, EmptyListGivesTheStylesAndNoPlacemark) {
  pugi::xml_document parsed;
  WriteAndParse(parsed);
  const pugi::xml_node declaration = parsed.first_child();
  ASSERT_EQ(declaration.type(), pugi::node_declaration);
  EXPECT_STREQ(declaration.attribute("version").value(), "1.0");
  EXPECT_STREQ(declaration.attribute("encoding").value(), "UTF-8");
  const pugi::xml_node kml = parsed.child("kml");
  EXPECT_STREQ(kml.attribute("xmlns").value(), "http://earth.google.com/kml/2.0");
  const pugi::xml_node document = kml.child("Document");
  ASSERT_TRUE(document);

  std::vector<std::string> ids;
  int children = 0;
  for (const pugi::xml_node node : document.children()) {
    ++children;
    ids.push_back(node.name() + std::string(":") + node.attribute("id").value());
  }
  // Eight normal styles, eight highlight styles and eight maps that pair them, in that order:
  // positions 0 to 7, 8 to 15 and 16 to 23.
  EXPECT_EQ(children, 24);
  for (int k = 0; k < 8; ++k) {
    const std::string n = std::to_string(k);
    EXPECT_EQ(ids[static_cast<std::size_t>(k)], "Style:dn_track" + n);
    EXPECT_EQ(ids[static_cast<std::size_t>(k + 8)], "Style:dh_track" + n);
    EXPECT_EQ(ids[static_cast<std::size_t>(k + 16)], "StyleMap:mtrack" + n);
  }
  const pugi::xml_node normal = document.find_child_by_attribute("Style", "id", "dn_track3");
  EXPECT_STREQ(normal.child("IconStyle").child_value("scale"), "1.2");
  // The heading is the style number times 45 degrees: 3 gives 135, and 7 below gives 315.
  EXPECT_STREQ(normal.child("IconStyle").child_value("heading"), "135");
  EXPECT_EQ(std::string(normal.child("IconStyle").child("Icon").child_value("href")),
            build_settings::kKmlIconUrl);
  const pugi::xml_node high = document.find_child_by_attribute("Style", "id", "dh_track7");
  EXPECT_STREQ(high.child("IconStyle").child_value("scale"), "1.6");
  EXPECT_STREQ(high.child("IconStyle").child_value("heading"), "315");
  const pugi::xml_node map = document.find_child_by_attribute("StyleMap", "id", "mtrack2");
  const pugi::xml_node first = map.child("Pair");
  const pugi::xml_node second = first.next_sibling("Pair");
  EXPECT_STREQ(first.child_value("key"), "normal");
  EXPECT_STREQ(first.child_value("styleUrl"), "#dn_track2");
  EXPECT_STREQ(second.child_value("key"), "highlight");
  EXPECT_STREQ(second.child_value("styleUrl"), "#dh_track2");
  // A missing child is a null node, which converts to false.
  EXPECT_FALSE(document.child("Placemark"));
}

TEST_F(PersonalExportTest, PlacemarksCarryNumberTextStyleAndCoordinates) {
  SetList({Position(59.33f, 18.07f, 12), Position(64.1f, -21.9f, 5)});
  pugi::xml_document parsed;
  WriteAndParse(parsed);
  const pugi::xml_node document = parsed.child("kml").child("Document");
  const pugi::xml_node first = document.child("Placemark");
  const pugi::xml_node second = first.next_sibling("Placemark");
  ASSERT_TRUE(second);
  EXPECT_FALSE(second.next_sibling("Placemark"));
  EXPECT_STREQ(first.child_value("name"), "Egen position nr: 1");
  EXPECT_STREQ(first.child_value("description"),
               "Lat: 59.33000 Lon: 18.07000 hastighet: 70 riktning: sydväst Landkod: se");
  // Bearing 12 is described as sydväst and takes style 5, and 5 * 45 = 225 degrees is southwest.
  EXPECT_STREQ(first.child_value("styleUrl"), "#mtrack5");
  // KML wants longitude first, then latitude and altitude, the reverse of the description text.
  EXPECT_STREQ(first.child("Point").child_value("coordinates"), "18.07000,59.33000,0");
  EXPECT_STREQ(second.child_value("name"), "Egen position nr: 2");
  // Bearing 5 falls back to style 0.
  EXPECT_STREQ(second.child_value("styleUrl"), "#mtrack0");
  EXPECT_STREQ(second.child("Point").child_value("coordinates"), "-21.90000,64.10000,0");
}

// Builds a Swedish locale (decimal comma) from the system's locale sources into a private
// folder, so the test does not depend on the locales installed on the machine.
class CommaLocaleExportTest : public PersonalExportTest {
 protected:
  void SetUp() override {
    const fs::path locales = folder_ / "locales";
    fs::create_directories(locales);
    const std::string command =
        "localedef -i sv_SE -f UTF-8 '" + (locales / "sv_SE.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) is needed";
    ::setenv("LOCPATH", locales.c_str(), 1);
    // Declared before both locale calls and alive until SetUp ends, so the allocations of each are
    // covered. LOCPATH is already set by then, as glibc reads it when it loads the locale.
    [[maybe_unused]] GlibcLocaleAllocations not_ours;
    ASSERT_NE(std::setlocale(LC_ALL, "sv_SE.UTF-8"), nullptr);
    // Sets the C++ locale as well, since streams take their decimal sign from there and
    // printf-style functions from the C locale.
    std::locale::global(std::locale("sv_SE.UTF-8"));
    // Proves that the comma is in force; with a point here the test below would pass without
    // testing anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  // The locale belongs to the whole process, so it is put back for later tests. GoogleTest calls
  // this even when SetUp stopped at a fatal assertion, and before the scratch folder is destroyed.
  void TearDown() override {
    [[maybe_unused]] GlibcLocaleAllocations not_ours;
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }
};

TEST_F(CommaLocaleExportTest, NumbersUseAPointAndTheLocaleStays) {
  SetList({Position(59.33f, 18.07f, 1)});
  pugi::xml_document parsed;
  WriteAndParse(parsed);
  const pugi::xml_node placemark = parsed.child("kml").child("Document").child("Placemark");
  EXPECT_STREQ(placemark.child("Point").child_value("coordinates"), "18.07000,59.33000,0");
  EXPECT_STREQ(placemark.child_value("description"),
               "Lat: 59.33000 Lon: 18.07000 hastighet: 70 riktning: nord Landkod: se");
  // Searches the raw text, so a decimal comma is found wherever it was written. A correct
  // coordinate pair holds "18.07000,59.33000", which does not match.
  EXPECT_EQ(FileText().find("59,33"), std::string::npos);
  // The export must give numbers with a point without leaving the process in another locale; the C
  // and C++ settings are checked separately.
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(std::locale().name(), "sv_SE.UTF-8");
}

TEST_F(PersonalExportTest, AFileThatCannotBeWrittenIsAFailure) {
  pugi::xml_document xml;
  // The parent folder does not exist, so the save fails, and the error text must carry the full
  // path.
  EXPECT_FALSE(device_.PersonalCamToKML((folder_ / "missing" / "positions.kml").string(), xml));
  EXPECT_EQ(device_.ErrorString,
            "Kan inte spara filen " + (folder_ / "missing" / "positions.kml").string());
}

}  // namespace
