// The window's own words where tripbook-unit has English ones: why a port will not open, the
// help of the command-line options, why an option was refused and why an image file was not
// taken. The reasons and the options are the host library's; only the words differ.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "device/pathvane_sivrek.h"
#include "file_problem_text.h"
#include "host/connection_options.h"
#include "host/errors.h"
#include "host/file_problem.h"
#include "host/offline_images.h"
#include "host/option_help.h"
#include "host/parsing.h"
#include "host/port_access.h"
#include "host/reserved_slots.h"
#include "port_problem_text.h"
#include "test_files.h"
#include "unit_emulator/unit_description.h"
#include "usage_text.h"
#include "window_options.h"

namespace unit_window_test {
namespace {

// One row of the port table: the result of looking at a port, given by hand so that no real device
// or group membership is needed, and the whole Swedish text it must lead to.
struct ProblemCase {
  const char* name;
  // In order: the access found, the owner, the group, the mode bits, the error number and the
  // program holding the port, which is empty when none is known.
  host::PortAccessCheck check;
  std::string text;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages; otherwise it would dump the bytes of the struct.
void PrintTo(const ProblemCase& c, std::ostream* out) {
  *out << c.name;
}

class PortProblemTextTest : public ::testing::TestWithParam<ProblemCase> {};

// The check goes through the library's FindPortProblem first and only then through the window's
// words, so a case fails if either the classification or the text changes.
TEST_P(PortProblemTextTest, SaysWhyAndTheRemedyInSwedish) {
  const std::optional<host::PortProblem> problem =
      host::FindPortProblem("/dev/ttyACM0", GetParam().check);
  // Stops the case here, since the next line dereferences the optional.
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(unit_window::PortProblemText(*problem).toStdString(), GetParam().text);
}

// The remedy shared by the cases without rights. It starts with the colon so that it joins on
// directly, whether the text before it ends with the port's name or with the parenthesis about
// owner and mode.
const std::string kRule =
    ": installera udev-regeln 60-tripbook-unit.rules (i paketet tripbookfolder), som ger enheten "
    "till den inloggade användaren";

// The advice to join the group depends on the mode and the group: 0660 with dialout gets it, 0600
// does not because the group has no rights there, and 0660 with root does not although the bits
// are the same. With an empty owner and group the parenthesis is left out as well. A busy port
// names its holder as far as it is known: name and process number, the number alone, or just
// "another program".
INSTANTIATE_TEST_SUITE_P(
    Checks, PortProblemTextTest,
    ::testing::Values(
        ProblemCase{"GroupMayUse",
                    {host::PortAccess::kNoRights, "root", "dialout", 0660, 13, {}},
                    "ingen behörighet till /dev/ttyACM0 (ägare root, grupp dialout, rättigheter "
                    "0660)" +
                        kRule +
                        ", eller gå med i gruppen dialout (sudo usermod -aG dialout $USER) och "
                        "logga in igen"},
        ProblemCase{"OwnerOnly",
                    {host::PortAccess::kNoRights, "root", "dialout", 0600, 13, {}},
                    "ingen behörighet till /dev/ttyACM0 (ägare root, grupp dialout, rättigheter "
                    "0600)" +
                        kRule},
        ProblemCase{"GroupRoot",
                    {host::PortAccess::kNoRights, "root", "root", 0660, 13, {}},
                    "ingen behörighet till /dev/ttyACM0 (ägare root, grupp root, rättigheter "
                    "0660)" +
                        kRule},
        ProblemCase{"NodeNotLookedAt",
                    {host::PortAccess::kNoRights, "", "", 0, 13, {}},
                    "ingen behörighet till /dev/ttyACM0" + kRule},
        ProblemCase{"Busy",
                    {host::PortAccess::kBusy, "root", "dialout", 0660, 16, {}},
                    "/dev/ttyACM0 är upptagen: ett annat program håller porten för sig självt; "
                    "stäng det programmet (ett terminalprogram, tripbook-unit eller ett annat "
                    "TripbookUnit) och försök igen"},
        ProblemCase{"BusyHeldByANamedProgram",
                    {host::PortAccess::kBusy, "root", "dialout", 0660, 11,
                     host::PortHolder{4242, "tripbook-unit"}},
                    "/dev/ttyACM0 är upptagen: tripbook-unit (process 4242) håller porten; stäng "
                    "det programmet och försök igen"},
        ProblemCase{
            "BusyHeldByAProcessWithoutName",
            {host::PortAccess::kBusy, "root", "dialout", 0660, 11, host::PortHolder{4242, ""}},
            "/dev/ttyACM0 är upptagen: process 4242 håller porten; stäng det programmet "
            "och försök igen"}),
    [](const auto& test) { return std::string(test.param.name); });

// An empty optional is the answer both for a port that may be opened and for one that is missing.
// A missing port is refused elsewhere, by host::UsePort, as the NoSuchPort case below shows.
TEST(PortProblemTest, NoProblemForAPortThatOpensOrIsMissing) {
  EXPECT_FALSE(host::FindPortProblem("/dev/ttyACM0",
                                     {host::PortAccess::kMayOpen, "root", "dialout", 0666, 0, {}}));
  EXPECT_FALSE(
      host::FindPortProblem("/dev/ttyACM0", {host::PortAccess::kMissing, "", "", 0, 2, {}}));
}

// Every option's help is the window's Swedish text and none of tripbook-unit's English ones.
TEST(CommandLineTest, TheHelpIsSwedishAndTheOptionsAreRead) {
  CLI::App app;
  unit_window::WindowOptions options;
  // The options are bound here and filled later by app.parse, so the options object has to live as
  // long as the app is used.
  unit_window::SetUpCommandLine(app, options);
  // Taken before anything is parsed, so it is the plain help with no values given.
  const std::string help = app.help();
  using Text = std::string host::OptionHelp::*;
  // Pointers to members let the loop read the same field from the Swedish and the English table. A
  // field of OptionHelp that is not listed here is not compared, so a new option's text has to be
  // added by hand.
  const std::vector<Text> texts = {&host::OptionHelp::port,          &host::OptionHelp::ftdi,
                                   &host::OptionHelp::servers_group, &host::OptionHelp::web_server,
                                   &host::OptionHelp::service,       &host::OptionHelp::trust,
                                   &host::OptionHelp::offline_group, &host::OptionHelp::sivrek_type,
                                   &host::OptionHelp::pathvane_id,   &host::OptionHelp::memory,
                                   &host::OptionHelp::flash,         &host::OptionHelp::eeprom};
  const host::OptionHelp& swedish = unit_window::SwedishOptionHelp();
  const host::OptionHelp& english = host::EnglishOptionHelp();
  // Each Swedish text must stand unbroken in the help for find to see it. A text that is the same
  // in both languages would fail the second check.
  for (const Text text : texts) {
    EXPECT_NE(help.find(swedish.*text), std::string::npos) << swedish.*text << "\n" << help;
    EXPECT_EQ(help.find(english.*text), std::string::npos) << english.*text;
  }
  for (const char* word : {"Användning: TripbookUnit", "visa denna hjälp och avsluta",
                           "visa programmets version och avsluta"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word << "\n" << help;
  }
  // These are CLI11's built-in headings and help line, which come from the parser and not from
  // OptionHelp, so the loop over the tables would not notice them.
  for (const char* word : {"Usage", "Print this help", "OPTIONS", "Options:"}) {
    EXPECT_EQ(help.find(word), std::string::npos) << word << "\n" << help;
  }

  // The false says that the string does not begin with a program name. Parsing judges less than
  // opening does: --sivrek-type 0102 is too short and --memory does not go with a Sivrek, yet both
  // are taken here and refused only by host::OpenImages, as the cases further down show.
  app.parse(
      "--port /dev/ttyUSB0 --ftdi --web-server https://localhost:8443/t/ --service "
      "localhost:9000 --trust roots.pem --sivrek-type 0102 --memory 24FC512 --flash f.bin "
      "--eeprom e.bin -platform offscreen",
      false);
  EXPECT_EQ(options.connection.port, "/dev/ttyUSB0");
  EXPECT_TRUE(options.connection.ftdi);
  EXPECT_EQ(options.connection.web_server, "https://localhost:8443/t/");
  EXPECT_EQ(options.connection.service, "localhost:9000");
  EXPECT_EQ(options.connection.trust_file, "roots.pem");
  EXPECT_EQ(options.offline.sivrek_type, "0102");
  EXPECT_EQ(options.offline.memory, "24FC512");
  EXPECT_EQ(options.offline.flash_file, "f.bin");
  EXPECT_EQ(options.offline.eeprom_file, "e.bin");
  // Qt's own options are left for QApplication.
  EXPECT_EQ(app.remaining(), (std::vector<std::string>{"-platform", "offscreen"}));
}

// The host library's refusals, made by the library itself: tripbook-unit's English line and
// the window's Swedish one for each.
struct RefusalCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  // A function instead of a finished exception: it runs inside the test's try block, so the
  // library itself makes the error and nothing is thrown while the table is built.
  std::function<void()> refuse;
  std::string english;
  std::string swedish;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

// The device lives only for this call, because the callers want the refusal and not the opened
// unit. Options that are accepted make it return normally, which the tests report as "not
// refused".
void OpenOffline(host::OfflineUnitOptions options) {
  TPathvaneSivrek device;
  host::OpenImages(device, options);
}

// Sets the type and nothing else. With twelve good digits the opening therefore gets as far as the
// missing flash image and is refused there.
host::OfflineUnitOptions Sivrek(std::string type) {
  host::OfflineUnitOptions options;
  options.sivrek_type = std::move(type);
  return options;
}

class UsageTextTest : public ::testing::TestWithParam<RefusalCase> {};

// Only host::UsageError is caught, so a refusal that arrives as another exception type fails the
// case.
TEST_P(UsageTextTest, TheWindowSaysItInSwedish) {
  const RefusalCase& c = GetParam();
  try {
    c.refuse();
    ADD_FAILURE() << "not refused";
  } catch (const host::UsageError& error) {
    // The English line is compared as well, which shows that the Swedish one belongs to the
    // refusal meant and not to an earlier check that happened to stop the call.
    EXPECT_EQ(error.what(), c.english);
    EXPECT_EQ(unit_window::UsageErrorText(error), c.swedish);
  }
}

// Each input is wrong in one way that is reached before any other. "0102" has 4 digits where 12
// are needed; "0102030405XY" has the right length, so the count passes and the letters X and Y are
// refused; "010203040506" passes both and fails for want of a flash image.
INSTANTIATE_TEST_SUITE_P(
    Refusals, UsageTextTest,
    ::testing::Values(
        RefusalCase{"NoSuchPort",
                    [] {
                      host::ConnectionOptions options;
                      options.port = "/nonexistent/ttyACM7";
                      host::UsePort(options);
                    },
                    "--port /nonexistent/ttyACM7: no such device",
                    "--port /nonexistent/ttyACM7: ingen sådan enhet finns"},
        RefusalCase{"BothUnitKinds",
                    [] {
                      // Twelve digits make a well-formed type, so the clash with the other kind of
                      // unit is what gets reported.
                      host::OfflineUnitOptions options = Sivrek("000000000000");
                      options.pathvane_id = "00";
                      OpenOffline(options);
                    },
                    "give either --sivrek-type or --pathvane-id, not both",
                    "ange antingen --sivrek-type eller --pathvane-id, inte båda"},
        RefusalCase{"NoUnitKind", [] { OpenOffline({}); },
                    "describe the unit: --sivrek-type or --pathvane-id",
                    "beskriv enheten: --sivrek-type eller --pathvane-id"},
        RefusalCase{"MemoryWithSivrek",
                    [] {
                      // No flash image is given either, yet the memory type is what gets refused:
                      // that check comes before the one for the image.
                      host::OfflineUnitOptions options = Sivrek("000000000000");
                      options.memory = "24FC256";
                      OpenOffline(options);
                    },
                    "--memory goes with --pathvane-id", "--memory hör till --pathvane-id"},
        RefusalCase{"DigitCount", [] { OpenOffline(Sivrek("0102")); },
                    "--sivrek-type: expected 12 hexadecimal digits, got 4",
                    "--sivrek-type: 12 hexadecimala siffror behövs, 4 gavs"},
        RefusalCase{"NotHexadecimal", [] { OpenOffline(Sivrek("0102030405XY")); },
                    "--sivrek-type: not hexadecimal: \"0102030405XY\"",
                    "--sivrek-type: \"0102030405XY\" är inte hexadecimalt"},
        RefusalCase{"NoFlashImage", [] { OpenOffline(Sivrek("010203040506")); },
                    "an offline unit needs its image: --flash FILE",
                    "avbilden behöver flashminnets fil: --flash FIL"},
        RefusalCase{"ServiceNotHostPort",
                    [] {
                      TPathvaneSivrek device;
                      host::ConnectionOptions options;
                      // A host without a colon and a port. The web server is left at its default,
                      // so the service is the only option at fault.
                      options.service = "localhost";
                      host::ConnectServers(device, options);
                    },
                    "--service: expected HOST:PORT, got \"localhost\"",
                    "--service: VÄRD:PORT behövs, inte \"localhost\""},
        RefusalCase{"WebServerNotHttps",
                    [] {
                      TPathvaneSivrek device;
                      host::ConnectionOptions options;
                      // The host is given in full and only the scheme is wrong.
                      options.web_server = "http://localhost/";
                      host::ConnectServers(device, options);
                    },
                    "--web-server: an https address is needed, got \"http://localhost/\"",
                    "--web-server: en https-adress behövs, inte \"http://localhost/\""},
        // The window's spin box keeps to the same limit, so only tripbook-unit says it.
        RefusalCase{"TooManySlots", [] { host::ParseReservedSlots("65536", "--reserve"); },
                    "--reserve: at most 65535 slots, got 65536",
                    "--reserve: högst 65535 platser, inte 65536"}),
    [](const auto& test) { return std::string(test.param.name); });

// The same refusals of an image opened with "Öppna avbild…" name the dialog's fields, not the
// command line's options.
struct DialogCase {
  const char* name;
  // Plain data is enough here, as each case goes through OpenOffline; the command-line table needs
  // functions because its cases call different parts of the library.
  host::OfflineUnitOptions options;
  std::string swedish;
};

void PrintTo(const DialogCase& c, std::ostream* out) {
  *out << c.name;
}

class DialogTextTest : public ::testing::TestWithParam<DialogCase> {};

// The same UsageError is put into words by DialogUsageText instead of UsageErrorText. "0102" gives
// "Identifiering: 12 hexadecimala siffror behövs, 4 gavs" here and the same sentence after
// "--sivrek-type:" there.
TEST_P(DialogTextTest, TheDialogsFieldsAreNamed) {
  const DialogCase& c = GetParam();
  try {
    OpenOffline(c.options);
    ADD_FAILURE() << "not refused";
  } catch (const host::UsageError& error) {
    const std::string text = unit_window::DialogUsageText(error);
    EXPECT_EQ(text, c.swedish);
    // Guards the rule for the whole dialog: a user who never typed an option must not be shown
    // one. It also names the leak plainly when the comparison above fails.
    EXPECT_EQ(text.find("--"), std::string::npos) << text;
  }
}

// Empty options mean an identification field left blank, which the dialog words as a field to fill
// in rather than as a choice between two options.
INSTANTIATE_TEST_SUITE_P(
    Refusals, DialogTextTest,
    ::testing::Values(DialogCase{"NoIdentity", {}, "fyll i enhetens identifiering"},
                      DialogCase{"DigitCount", Sivrek("0102"),
                                 "Identifiering: 12 hexadecimala siffror behövs, 4 gavs"},
                      DialogCase{"NotHexadecimal", Sivrek("0102030405XY"),
                                 "Identifiering: \"0102030405XY\" är inte hexadecimalt"},
                      DialogCase{"NoFlashImage", Sivrek("010203040506"), "välj en flashavbild"},
                      DialogCase{"MemoryWithSivrek",
                                 [] {
                                   // The lambda is called on the spot, so the case holds finished
                                   // options and not a function.
                                   host::OfflineUnitOptions options = Sivrek("000000000000");
                                   options.memory = "24FC256";
                                   return options;
                                 }(),
                                 "minnestypen hör till en Pathvane-enhet"}),
    [](const auto& test) { return std::string(test.param.name); });

// The host library's failures over an image file: tripbook-unit's English line and the window's
// Swedish one for each. {folder} stands for the case's folder.
struct FileCase {
  const char* name;
  // Takes the folder as an argument because the table is built before any test folder exists; the
  // paths become known only when the case runs.
  std::function<void(const cli_test::TestFolder&)> refuse;
  std::string english;
  std::string swedish;
};

void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

namespace ue = tools::unit_emulator;

// A Sivrek unit of 4325376 flash bytes and 128 EEPROM bytes, with images that fit it.
host::OfflineUnitOptions GoodSivrekImages(const cli_test::TestFolder& folder) {
  const ue::UnitDescription unit =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
  host::OfflineUnitOptions options;
  // The identification comes from the emulator's description, so the flash and EEPROM sizes that
  // the library works out agree with the images written below.
  options.sivrek_type = cli_test::HexDigits(unit.identification);
  // 4096 bytes are far fewer than the unit's 4325376 and are still accepted: a flash image may be
  // shorter than the flash, but not empty or longer. The EEPROM image gets no such room, as the
  // EepromShort case shows.
  options.flash_file = folder.Write("flash.bin", std::vector<uint8_t>(4096, 0xFF));
  options.eeprom_file = folder.Write("eeprom.bin", unit.eeprom);
  return options;
}

// Replaces each {folder} with the real path, so with a folder /tmp/x "{folder}/flash.bin.gone"
// becomes "/tmp/x/flash.bin.gone". Texts without the mark come back unchanged. The search starts
// again from the front after each replacement, so the path itself must not contain the mark.
std::string InFolder(std::string text, const cli_test::TestFolder& folder) {
  const std::string mark = "{folder}";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
    text.replace(at, mark.size(), folder.Path().string());
  }
  return text;
}

class FileTextTest : public ::testing::TestWithParam<FileCase> {
 protected:
  // GoogleTest makes a new fixture for each case, so no case sees another's files.
  cli_test::TestFolder folder_;
};

TEST_P(FileTextTest, TheWindowSaysItInSwedish) {
  const FileCase& c = GetParam();
  try {
    c.refuse(folder_);
    ADD_FAILURE() << "not refused";
  } catch (const host::Failure& error) {
    // The Swedish text is built from the structured problem. A Failure without one keeps its
    // English words, so a missing problem is reported here before the texts are compared.
    ASSERT_NE(error.Problem(), nullptr);
    EXPECT_EQ(error.what(), InFolder(c.english, folder_));
    EXPECT_EQ(unit_window::FailureText(error), InFolder(c.swedish, folder_));
  }
}

using Folder = const cli_test::TestFolder&;

using Options = host::OfflineUnitOptions;

// Opens the good images after `change`.
std::function<void(Folder)> Opened(std::function<void(Options&, Folder)> change) {
  // The change is captured by value, because the function returned runs long after the argument is
  // gone.
  return [change](Folder f) {
    // Written afresh for each run, so a change starts from images that would open and the one
    // thing it alters is the reason for the refusal.
    Options options = GoodSivrekImages(f);
    change(options, f);
    OpenOffline(options);
  };
}

// A problem that the tests cannot bring about (a refused open as root, a failing disk).
host::FileProblem Unopened(int error) {
  // Builds the problem as the library would describe it, with the system's error number added
  // afterwards. The path need not exist, since nothing is opened.
  host::FileProblem problem(host::FileProblem::Kind::kCannotOpen, "/media/flash.bin");
  problem.error = error;
  return problem;
}

// The paths are spoilt in different ways: ".gone" names no file, "/flash.bin" after a file's name
// treats that file as a folder, and the folder itself or /dev/zero exists but is not a regular
// file. EACCES has Swedish words of its own, while EMFILE falls back to its number, which is why
// that text is put together with std::to_string.
INSTANTIATE_TEST_SUITE_P(
    Files, FileTextTest,
    ::testing::Values(
        FileCase{"FlashMissing", Opened([](Options& o, Folder) { o.flash_file += ".gone"; }),
                 "cannot read {folder}/flash.bin.gone: No such file or directory",
                 "{folder}/flash.bin.gone kan inte läsas: filen finns inte"},
        FileCase{"PathThroughAFile",
                 Opened([](Options& o, Folder) { o.flash_file += "/flash.bin"; }),
                 "cannot read {folder}/flash.bin/flash.bin: Not a directory",
                 "{folder}/flash.bin/flash.bin kan inte läsas: en del av sökvägen är ingen mapp"},
        FileCase{"FlashIsAFolder",
                 Opened([](Options& o, Folder f) { o.flash_file = f.Path().string(); }),
                 "cannot read {folder}: it is a directory",
                 "{folder} kan inte läsas: det är en mapp"},
        FileCase{"FlashIsADevice", Opened([](Options& o, Folder) { o.flash_file = "/dev/zero"; }),
                 "cannot read /dev/zero: not a regular file",
                 "/dev/zero kan inte läsas: det är ingen vanlig fil"},
        FileCase{"NoRights", [](Folder) { throw host::Failure(Unopened(EACCES)); },
                 "cannot read /media/flash.bin: Permission denied",
                 "/media/flash.bin kan inte läsas: ingen behörighet"},
        FileCase{"OtherOpenError", [](Folder) { throw host::Failure(Unopened(EMFILE)); },
                 "cannot read /media/flash.bin: Too many open files",
                 "/media/flash.bin kan inte läsas: felkod " + std::to_string(EMFILE)},
        FileCase{"ReadFailed",
                 [](Folder) {
                   // No error number is set, so the English line ends after the path and gives no
                   // reason.
                   throw host::Failure(
                       host::FileProblem(host::FileProblem::Kind::kReadFailed, "/media/flash.bin"));
                 },
                 "cannot read /media/flash.bin", "/media/flash.bin kunde inte läsas till slut"},
        FileCase{"BeyondItsBound",
                 [](Folder f) {
                   // Three bytes against a bound of 2, the smallest excess. The reader is called
                   // directly because the bound is an argument of its own.
                   host::ReadFileBytes(f.Write("roots.pem", {'-', '-', '-'}), 2);
                 },
                 "{folder}/roots.pem has 3 bytes, more than the 2 it can have",
                 "{folder}/roots.pem har 3 byte, fler än de 2 den kan ha"},
        FileCase{"FlashEmpty",
                 Opened([](Options& o, Folder f) { o.flash_file = f.Write("empty.bin", {}); }),
                 "{folder}/empty.bin has 0 bytes; this unit's flash has 4325376",
                 "{folder}/empty.bin har 0 byte; enhetens flashminne har 4325376"},
        FileCase{"FlashTooLarge", Opened([](Options& o, Folder f) {
                   // One byte more than the 4325376 the flash holds, so the limit itself is
                   // tested. The content plays no part.
                   o.flash_file = f.Write("large.bin", std::vector<uint8_t>(4325377));
                 }),
                 "{folder}/large.bin has 4325377 bytes; this unit's flash has 4325376",
                 "{folder}/large.bin har 4325377 byte; enhetens flashminne har 4325376"},
        FileCase{"FlashSizeUnknown",
                 [](Folder) {
                   // No unit has been described to this device, so there is no flash size to hold
                   // the 16 bytes against, and the refusal concerns the unit and not the file.
                   const TPathvaneSivrek device;
                   host::CheckFlashImageSize(device, 16, "flash.bin");
                 },
                 "the unit's flash size is unknown", "enhetens flashminnesstorlek är okänd"},
        FileCase{"EepromShort", Opened([](Options& o, Folder f) {
                   // 16 bytes where the unit has 128. The flash image stays good, so its check
                   // passes and the EEPROM's is reached.
                   o.eeprom_file = f.Write("short.bin", std::vector<uint8_t>(16));
                 }),
                 "{folder}/short.bin has 16 bytes; this unit's EEPROM has 128",
                 "{folder}/short.bin har 16 byte; enhetens EEPROM-minne har 128"},
        FileCase{"NoEeprom",
                 [](Folder f) {
                   // An older Pathvane: its EEPROM is not read over the link.
                   const ue::UnitDescription unit =
                       ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600);
                   host::OfflineUnitOptions options;
                   options.pathvane_id = cli_test::HexDigits(unit.identification);
                   options.memory = "24FC512";
                   TPathvaneSivrek device;
                   // The two steps are called directly instead of through OpenImages, which would
                   // first ask for a flash image. The unit has to be described before the EEPROM
                   // is read, because the description decides whether it has one.
                   host::DescribeOfflineUnit(device, options);
                   // The file exists and can be read, so the refusal can only come from the unit.
                   host::ReadEepromImage(device, f.Write("eeprom.bin", unit.eeprom));
                 },
                 "this unit has no EEPROM", "enheten har inget EEPROM-minne"}),
    [](const auto& test) { return std::string(test.param.name); });

// A failure the host library says in one language only keeps its words.
TEST(FailureTextTest, AFailureWithoutAFileKeepsItsWords) {
  // Made from a plain sentence, it carries no file problem to translate, so FailureText hands back
  // the words it was given.
  EXPECT_EQ(unit_window::FailureText(host::Failure("the service refused the upload")),
            "the service refused the upload");
}

// CLI11's own errors while the window reads its command line, and the failure line app.exit
// prints for them: Swedish, without CLI11's English words.
struct ParseCase {
  const char* name;
  // Written as typed after the program's name, which is left out.
  const char* arguments;
  // The bare message, without the program's name before it or the hint about --help after it; the
  // test adds both for the printed line.
  std::string swedish;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.name;
}

class ParseErrorTextTest : public ::testing::TestWithParam<ParseCase> {};

// Each error is checked twice: as the text ParseErrorText returns, and as what app.exit prints,
// which shows that SetUpCommandLine also installed the Swedish wording in the app.
TEST_P(ParseErrorTextTest, TheWindowSaysItInSwedish) {
  CLI::App app;
  unit_window::WindowOptions options;
  unit_window::SetUpCommandLine(app, options);
  try {
    app.parse(GetParam().arguments, false);
    ADD_FAILURE() << "not refused";
  } catch (const CLI::ParseError& error) {
    EXPECT_EQ(unit_window::ParseErrorText(error), GetParam().swedish);
    std::ostringstream out;
    std::ostringstream err;
    // The streams are passed in so that the output can be read here. A request for help also ends
    // in app.exit, but with 0, so the code tells an error from a normal end.
    EXPECT_NE(app.exit(error, out, err), 0);
    EXPECT_EQ(err.str(),
              "TripbookUnit: " + GetParam().swedish + "\nKör med --help för att se flaggorna.\n");
    // Errors belong on the error stream alone; a script reading standard output gets nothing.
    EXPECT_EQ(out.str(), "");
  }
}

// One case for each sort of error: "--port" ends the line where its value should follow, a second
// --port is refused instead of replacing the first, 24FC999 is outside the listed memory types,
// and --ftdi is a flag that cannot take the word "kanske".
INSTANTIATE_TEST_SUITE_P(
    Errors, ParseErrorTextTest,
    ::testing::Values(ParseCase{"ValueMissing", "--port", "--port behöver ett värde"},
                      ParseCase{"GivenTwice", "--port a --port b", "--port får bara ges en gång"},
                      ParseCase{"NotAMemoryType", "--memory 24FC999",
                                "--memory: \"24FC999\" är inte ett av {24FC256,24FC512}"},
                      ParseCase{"FlagWithAValue", "--ftdi=kanske",
                                "--ftdi: värdet \"kanske\" godtas inte"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
