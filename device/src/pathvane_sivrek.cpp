#include "device/pathvane_sivrek.h"

#include <algorithm>
#include <mutex>

#include "build_settings.h"
#include "device/link/norcom.h"

namespace {

// The ports of the live device objects, oldest first. Normally there is one;
// keeping all of them means that an object destroyed while another exists
// never leaves the other with a released port.
std::mutex g_ports_mutex;
std::vector<TNorcom*> g_ports;

void InstallPort(TNorcom* port) {
  std::lock_guard lock(g_ports_mutex);
  g_ports.push_back(port);
}

void RemovePort(TNorcom* port) {
  std::lock_guard lock(g_ports_mutex);
  g_ports.erase(std::remove(g_ports.begin(), g_ports.end(), port), g_ports.end());
}

}  // namespace

TNorcom* Norcom() {
  std::lock_guard lock(g_ports_mutex);
  return g_ports.empty() ? nullptr : g_ports.back();
}

TPathvaneSivrek::TPathvaneSivrek()
    : WebServer(build_settings::kWebServerUrl),
      FBarSW(platform::Stopwatch::StartNew()),
      FSerialPort(std::make_unique<TNorcom>()) {
  InstallPort(FSerialPort.get());
}

TPathvaneSivrek::~TPathvaneSivrek() {
  try {
    Disconnect();
  } catch (...) {
    // A destructor must not throw; the port is closed below in any case.
  }
  RemovePort(FSerialPort.get());
  if (FSerialPort->PortOpen) FSerialPort->ClosePort();
  FSerialPort.reset();
  Error = 0;
  // The lists, arrays, sivrektxt, BannedList and Rest are members and are
  // released with the object; Http, ftp, Memo, Bar, Status and their shadows
  // are borrowed and left alone.
  Rest.reset();
}
