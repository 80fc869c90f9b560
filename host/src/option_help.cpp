/*
 * Holds the English help texts of the command line options in one structure, apart from the code
 * that registers the options, so that code can be given other texts.
 */
#include "host/option_help.h"

namespace host {

const OptionHelp& EnglishOptionHelp() {
  // Built at the first call and shared afterwards, so the returned reference stays valid.
  // Designated initializers must follow the order in which the fields are declared. The digit
  // counts 12 and 36 are twice the record sizes that the hex parser demands, so they change with
  // those records.
  static const OptionHelp help{
      .port = "use this serial device instead of searching the USB bus",
      .ftdi =
          "the --port device is the FTDI bridge of the older Pathvane models (found by "
          "itself for USB devices)",
      .servers_group = "The maker's servers (firmware and database commands)",
      .web_server =
          "base address of the web server (https); default: the one this program was "
          "built with",
      .service =
          "HOST:PORT of the REST support service; default: the one this program was "
          "built with",
      .trust =
          "PEM file of root certificates trusted besides the system's (a test server); the "
          "certificate pinning of the service domain still applies",
      .offline_group = "Offline units (for commands marked offline)",
      .sivrek_type = "a Sivrek unit: its SIVREK_TYPE record as 12 hex digits",
      .pathvane_id = "a Pathvane unit: its D18 record as received, 36 hex digits",
      .memory = "EEPROM type of the older Pathvane models: 24FC256 or 24FC512",
      .flash = "flash image of the offline unit",
      .eeprom = "EEPROM image of the offline unit",
  };
  return help;
}

}  // namespace host
