// The device library's Swedish failure texts as tripbook-unit says them: every phrase in
// English, what stands between the phrases kept.
#include "host/device_text.h"

#include <gtest/gtest.h>

#include <string>

namespace host_test {
namespace {

struct TextCase {
  const char* name;
  std::string swedish;
  std::string english;
};

void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

class DeviceTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DeviceTextTest, SaysItInEnglish) {
  EXPECT_EQ(host::EnglishDeviceText(GetParam().swedish), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceTextTest,
    ::testing::Values(
        TextCase{"Plain", "Inget svar från enhet", "no answer from the unit"},
        TextCase{"WithAnAddress", "Verifieringsfel på adress 001F00h.",
                 "verification failed at address 001F00h."},
        TextCase{"TwoErrorFlags", "Flashminnet svarar ej i tid Ingen kontakt med eeprom ",
                 "the flash memory does not answer in time; no contact with the EEPROM"},
        TextCase{"FirmwareLength",
                 "Programvaran a.bin passar inte enheten: filen är 1128 byte, enheten tar 246784 "
                 "till 246912 byte.",
                 "the firmware a.bin does not fit the unit: the file has 1128 bytes, the unit "
                 "takes 246784 to 246912 bytes"},
        TextCase{"FirmwareSum", "Programvaran fw.bin är skadad: kontrollsumman stämmer inte.",
                 "the firmware fw.bin is damaged: its checksum does not match"},
        TextCase{"DatabaseTooLarge",
                 "Databasen ryms inte i minnet, databasens storlek: 70000 tillgängligt: 65536",
                 "the database does not fit the memory: it needs 70000 bytes, 65536 are "
                 "available"},
        TextCase{"ShortAnswer", "Timeout, för få tecken i inkommande buffer, 3 av önskade 257",
                 "timeout, too few bytes in the input buffer: 3 of the 257 expected"},
        TextCase{"CatalogueFetch", "sivrek.txt gick inte att hämta: HTTP 404",
                 "sivrek.txt could not be fetched: HTTP 404"},
        TextCase{"NotTheLibrarys", "cannot open /dev/ttyUSB0", "cannot open /dev/ttyUSB0"}),
    [](const auto& test) { return std::string(test.param.name); });

// Every failure text the library gives has no Swedish left once worded.
TEST(DeviceTextTest, NoSwedishLettersAreLeftInTheLibrarysFailures) {
  for (const char* text :
       {"Kan ej läsa eeprom",
        "Kan ej skriva data till eeprom",
        "Kommandot ryms inte i sändbufferten",
        "Kunde ej göra en flush på skrivbuffern",
        "Oväntat tecken i buffern, hex: 3F",
        "Flashminnets sidstorlek är okänd, kan inte programmera",
        "Checksummafel vid läsning",
        "Fel vid läsning av Flash",
        "Datan ligger utanför flashminnets storlek",
        "Korrupt flashindex, dataområde överlappar varandra",
        "Korrupt flashindex, mer minne än vad som är tillgängligt är adresserat",
        "Ogiltigt innehåll i flashminnet",
        "Ogiltiga fartkamera koordinater funna",
        "Ogiltigt avstånd mellan avkänningspunkterna på en betalstation funnet",
        "Felsorterat ISA index, lat för stor 12",
        "Databasen är skadad, internt fel, fel: x",
        "Ingen plats för befintliga egna positioner och extra reserverat utrymme för egna "
        "positioner (12)",
        "sivrek.txt är tom.",
        "sivrek.txt saknar sina poster, servern lämnade annat innehåll.",
        "Kunde inte ladda hem en lista på tillgängliga programvaror",
        "Flashkartan underkänd, flashminnet återställs INTE: x",
        "Skadad ISA-data, kod 3. Index: 4 adress: 0x00001F",
        "Ogiltig koordinat på post 1/3 lat: 0.50000 lon: 0.50000"}) {
    const std::string english = host::EnglishDeviceText(text);
    EXPECT_EQ(english.find_first_of("\xC3"), std::string::npos) << text << " -> " << english;
    EXPECT_NE(english, text);
  }
}

}  // namespace
}  // namespace host_test
