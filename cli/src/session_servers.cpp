// The network side of a session: the maker's web server and REST service, reached as the
// window reaches them, at the build's addresses or at the ones the user gives.
#include "session.h"

namespace cli {

void Session::ConnectServers() {
  http_ = host::ConnectServers(*device_, options_.connection);
}

}  // namespace cli
