#include "command_line.h"

#include <memory>

#include "host/unit_store.h"
#include "usage_text.h"

namespace unit_window {

const host::OptionHelp& SwedishOptionHelp() {
  static const host::OptionHelp help{
      .port = "använd denna serieport i stället för att söka efter enheten på USB-bussen",
      .ftdi =
          "porten i --port är FTDI-bryggan hos de äldre Pathvane-modellerna (känns igen av "
          "sig själv för USB-enheter)",
      .servers_group = "Tillverkarens servrar (databaser och programvara)",
      .web_server = "webbserverns basadress (https); annars den som programmet byggdes med",
      .service = "VÄRD:PORT för REST-supporttjänsten; annars den som programmet byggdes med",
      .trust =
          "PEM-fil med rotcertifikat som godtas utöver systemets (en testserver); "
          "tjänstedomänens certifikatlåsning gäller ändå",
      .offline_group = "Avbilder i stället för en enhet (Öppna avbild…)",
      .sivrek_type = "en Sivrek-enhet: dess SIVREK_TYPE-post som 12 hexadecimala siffror",
      .pathvane_id = "en Pathvane-enhet: dess D18-post som den togs emot, 36 hexadecimala siffror",
      .memory = "EEPROM-typ hos de äldre Pathvane-modellerna: 24FC256 eller 24FC512",
      .flash = "flashminnets avbild (från adress 0)",
      .eeprom = "EEPROM-minnets avbild",
  };
  return help;
}

void SetUpCommandLine(CLI::App& app, WindowOptions& options) {
  app.name("TripbookUnit");
  app.description(
      "Fönster för Sivrek- och Pathvane-enheter: körjournal, databaser, programvara, egna "
      "positioner. Utan flaggor söker det efter enheten på USB-bussen och använder byggets "
      "servrar.");
  auto formatter = std::make_shared<CLI::Formatter>();
  formatter->label("Usage", "Användning");
  formatter->label("OPTIONS", "FLAGGOR");
  app.formatter(formatter);
  app.option_defaults()->group("Flaggor");
  // Made again so that it is listed in the Swedish group.
  app.set_help_flag("-h,--help", "visa denna hjälp och avsluta");
  app.set_version_flag("--version", "TripbookUnit " TBF_VERSION,
                       "visa programmets version och avsluta");
  app.allow_extras();
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return "TripbookUnit: " + ParseErrorText(error) + "\nKör med --help för att se flaggorna.\n";
  });
  const host::OptionHelp& help = SwedishOptionHelp();
  host::AddPortOptions(app, options.connection, help);
  host::AddDataDirOption(app, options.data_dir,
                         "spara enheternas säkerhetskopior och historik i DIR (annars "
                         "$XDG_DATA_HOME/tripbook-unit eller ~/.local/share/tripbook-unit)");
  host::AddOfflineOptions(app, options.offline, help);
  host::AddServerOptions(app, options.connection, help);
}

}  // namespace unit_window
