/*
 * Puts the Swedish texts of the device code into English, going by the text alone. Two tables
 * share the work: patterns for whole messages with numbers or names between the Swedish words, and
 * plain phrases that are replaced wherever they occur. The patterns are tried first and a match
 * ends the work; otherwise the phrases run over a copy of the text in table order, and trailing
 * separators are cut off. Text that neither table knows comes out unchanged apart from that cut,
 * so an untranslated message still reaches the reader.
 */
#include "host/device_text.h"

#include <regex>
#include <utility>
#include <vector>

namespace host {
namespace {

// `swedish` is searched byte for byte, so case, blanks and punctuation must equal those of the
// message, and a trailing blank is part of the match.
struct Phrase {
  const char* swedish;
  const char* english;
};

// Texts whose numbers and names stand between Swedish words.
struct Pattern {
  // Has to describe the message from its first to its last byte; each group supplies one number or
  // name.
  std::regex swedish;
  // $1 stands for the first group, $2 for the second. The compiler does not check these numbers
  // against the groups in `swedish`, so change both together.
  const char* english;  // std::regex_replace format
};

// Compiling regular expressions is costly, so the list is built at the first call and kept until
// the program ends. The static is initialized once even when several threads arrive together, and
// the list is const afterwards.
const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = [] {
    const std::pair<const char*, const char*> table[] = {
        {R"(Programvaran (.*) passar inte enheten: filen är (\d+) byte, enheten tar (\d+) till (\d+) byte\.)",
         "the firmware $1 does not fit the unit: the file has $2 bytes, the unit takes $3 to $4 "
         "bytes"},
        {R"(Programvaran (.*) passar inte enheten: filen är (\d+) byte, enheten tar (\d+) byte\.)",
         "the firmware $1 does not fit the unit: the file has $2 bytes, the unit takes $3 bytes"},
        {R"(Programvaran (.*) är skadad: kontrollsumman stämmer inte\.)",
         "the firmware $1 is damaged: its checksum does not match"},
        {R"(Databasen ryms inte i minnet, databasens storlek: (\d+) tillgängligt: (\d+))",
         "the database does not fit the memory: it needs $1 bytes, $2 are available"},
        {R"(Timeout, för få tecken i inkommande buffer, (\d+) av önskade (\d+))",
         "timeout, too few bytes in the input buffer: $1 of the $2 expected"},
        {R"(Skadad ISA-data, kod (\d+)\. Index: (\d+) adress: 0x([0-9A-F]+))",
         "damaged ISA data, code $1, index $2, address 0x$3"},
        {R"(Ogiltig koordinat på post (\d+)/(\d+) lat: (\S+) lon: (\S+))",
         "invalid coordinate at record $1/$2, lat $3, lon $4"},
    };
    std::vector<Pattern> built;
    // A malformed expression throws std::regex_error here, at the first translation and not when
    // the program is compiled, so a new row needs one run to prove itself.
    for (const auto& [swedish, english] : table) built.push_back({std::regex(swedish), english});
    return built;
  }();
  return patterns;
}

// Longer phrases before the shorter ones they contain.
constexpr Phrase kPhrases[] = {
    // Commands and answers.
    {"Kommandot ryms inte i sändbufferten", "the command does not fit the send buffer"},
    {"Kunde ej skriva data till enhet", "could not write to the unit"},
    {"Kunde ej göra en flush på skrivbuffern", "could not flush the write buffer"},
    {"Kunde ej sända till enhet", "could not send to the unit"},
    {"Timeout, ingen inkommande data", "timeout, no data from the unit"},
    {"Inget svar från enhet", "no answer from the unit"},
    {"Oväntat tecken i buffern, hex: ", "unexpected byte from the unit, hex "},
    // The unit's error flags, each ending with a blank.
    {"Flashminnet svarar ej i tid ", "the flash memory does not answer in time; "},
    {"Skrivfel raporterat från flashminnet ", "the flash memory reports a write error; "},
    {"Framing Error rapporterat av serieporten till GPS ",
     "the GPS serial port reports a framing error; "},
    {"Overrun Error rapporterat av serieporten till GPS ",
     "the GPS serial port reports an overrun; "},
    {"Ingen kontakt med eeprom ", "no contact with the EEPROM; "},
    {"Ingen kontakt med flashminne ", "no contact with the flash memory; "},
    {"Fel vid programmering av programminnet ", "programming the program memory failed; "},
    {"Flashminnet saknar giltig databas ", "the flash memory holds no valid database; "},
    // EEPROM and flash.
    {"Kan ej sätta flashminnets blockstorlek", "cannot set the flash memory's block size"},
    {"Kan ej sätta adressen", "cannot set the address"},
    {"Kan ej läsa eeprom", "cannot read the EEPROM"},
    {"Kan ej skriva data till eeprom", "cannot write to the EEPROM"},
    {"EEPROM-bilden är för kort", "the EEPROM image is too short"},
    {"Flashminnets sidstorlek är okänd, kan inte programmera",
     "the flash memory's page size is unknown; cannot program"},
    {"Programmeringsfel: Inget svar från flashminnet på adress ",
     "programming failed: no answer from the flash memory at address "},
    {"Programmeringsfel: Verifieringsfel på adress ",
     "programming failed: verification failed at address "},
    {"Programmeringsfel, adress ", "programming failed at address "},
    {"Inget svar vid programmering av adress ", "no answer while programming address "},
    {"Kan inte läsa för verifiering", "cannot read back to verify"},
    {"Verifieringsfel på adress ", "verification failed at address "},
    {"Checksummafel på adress ", "checksum error at address "},
    {"Checksummafel vid läsning", "checksum error while reading"},
    {"Fel vid läsning av Flash", "reading the flash failed"},
    {"Kan inte spara filen ", "cannot save the file "},
    {"Exception: okänt fel", "exception: unknown error"},
    // The flash index and the flash content check.
    {"Datan ligger utanför flashminnets storlek", "the data lies outside the flash memory"},
    {"Ogiltigt start/slut eller antal records i flashminnet",
     "invalid start, end or record count in the flash memory"},
    {"Korrupt flashindex, dataområde överlappar varandra",
     "corrupt flash index: data areas overlap"},
    {"Korrupt flashindex, mer minne än vad som är tillgängligt är adresserat",
     "corrupt flash index: more memory is addressed than there is"},
    {"Ogiltigt innehåll i flashminnet", "invalid content in the flash memory"},
    {"Fel på hastighetsdatan, kod ", "bad speed data, code "},
    {"Felaktig minnesallokering för fartkameror", "bad memory allocation for speed cameras"},
    {"Ogiltiga fartkamera koordinater funna", "invalid speed camera coordinates found"},
    {"Ogiltiga betalstationskoordinater funna", "invalid pay station coordinates found"},
    {"Ogiltigt avstånd mellan avkänningspunkterna på en betalstation funnet",
     "invalid distance between a pay station's detection points found"},
    {"Ogiltiga inhibitkoordinater funna", "invalid inhibit coordinates found"},
    {"Ogiltiga allowkoordinater funna", "invalid allow coordinates found"},
    {"Ogiltig storlek på ISA index", "invalid ISA index size"},
    {"Offsetfel i ISA index", "offset error in the ISA index"},
    {"Felsorterat ISA index, lat för stor ", "ISA index out of order, latitude too high "},
    {"Felsorterat ISA index, lat för liten ", "ISA index out of order, latitude too low "},
    {"Ogiltig koordinat funnen i databasen", "invalid coordinate found in the database"},
    {"Ogiltig databas", "invalid database"},
    // Databases.
    {"Ingen plats för befintliga egna positioner och extra reserverat utrymme för egna "
     "positioner (",
     "no room for the existing personal positions and the reserved slots ("},
    {"Ingen plats för extra reserverat utrymme för egna positioner (",
     "no room for the reserved personal position slots ("},
    {"Databasen är skadad, internt fel, fel: ", "the database is damaged (internal error): "},
    {"Databasen är inte nedladdad", "the database is not downloaded"},
    {"Databasen är tom", "the database is empty"},
    // The catalogue and firmware.
    {"sivrek.txt: ingen HTTP-klient tillgänglig.", "sivrek.txt: no HTTP client"},
    {"sivrek.txt gick inte att hämta: ", "sivrek.txt could not be fetched: "},
    {"sivrek.txt är tom.", "sivrek.txt is empty"},
    {"sivrek.txt saknar sina poster, servern lämnade annat innehåll.",
     "sivrek.txt lacks its entries; the server sent something else"},
    {"Kunde inte ladda hem en lista på tillgängliga programvaror",
     "the list of available firmware could not be downloaded"},
    {"Fel vid nedladdning av firmware ", "downloading the firmware failed: "},
    {"Flashkartan underkänd, flashminnet återställs INTE: ",
     "the flash map was rejected, so the flash memory is NOT restored: "},
};

}  // namespace

// "Checksummafel på adress 4096" matches no pattern; its phrase is replaced and the number stays,
// which gives "checksum error at address 4096". An empty text comes back empty.
std::string EnglishDeviceText(const std::string& text) {
  // The first match wins, and its result skips both the phrases and the cutting of separators
  // below.
  for (const Pattern& pattern : Patterns()) {
    // regex_match wants the whole text, so a message with something before or after it falls
    // through to the phrases. "Timeout, för få tecken i inkommande buffer, 3 av önskade 8" has the
    // groups 3 and 8 and becomes "timeout, too few bytes in the input buffer: 3 of the 8
    // expected".
    if (std::regex_match(text, pattern.swedish)) {
      return std::regex_replace(text, pattern.swedish, pattern.english);
    }
  }
  std::string english = text;
  // Each phrase works on the result of those before it. If "Verifieringsfel på adress " ran first,
  // it would break up "Programmeringsfel: Verifieringsfel på adress ", and the longer phrase would
  // no longer be found.
  for (const Phrase& phrase : kPhrases) {
    const std::string swedish = phrase.swedish;
    for (std::size_t at = english.find(swedish); at != std::string::npos;
         at = english.find(swedish, at)) {
      english.replace(at, swedish.size(), phrase.english);
      // Going on behind the inserted English keeps the search from finding the phrase again inside
      // its own replacement, which could loop without end.
      at += std::char_traits<char>::length(phrase.english);
    }
  }
  // The error flags' texts each end in a separator; the last one needs none.
  while (english.size() >= 2 && english.compare(english.size() - 2, 2, "; ") == 0) {
    // "Ingen kontakt med eeprom Ingen kontakt med flashminne " has become "no contact with the
    // EEPROM; no contact with the flash memory; " by now; the separator between the two stays and
    // the last one goes.
    english.resize(english.size() - 2);
  }
  return english;
}

}  // namespace host
