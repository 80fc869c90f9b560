// The help texts of the options that say where a host finds its unit and the maker's servers
// (--port ... --trust) and of the offline unit's options (--sivrek-type ... --eeprom): the
// options and what they do are the host library's; each host gives the words in its language.
#pragma once

#include <string>

namespace host {

struct OptionHelp {
  std::string port;
  std::string ftdi;
  std::string servers_group;  // the group --web-server, --service and --trust are listed in
  std::string web_server;
  std::string service;
  std::string trust;
  std::string offline_group;  // the group of the offline unit's options
  std::string sivrek_type;
  std::string pathvane_id;
  std::string memory;
  std::string flash;
  std::string eeprom;
};

// tripbook-unit's texts.
const OptionHelp& EnglishOptionHelp();

}  // namespace host
