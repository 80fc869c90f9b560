// The REST connection to the maker's support service. The device object owns
// the one it is given (its `Rest`) and releases it when destroyed.
//
// Only the type is declared here so far; the connection itself (settings,
// certificate event, commands) is added with the service client.
#pragma once

namespace service {

class TDSRestConnection {
 public:
  TDSRestConnection() = default;
  virtual ~TDSRestConnection() = default;
  TDSRestConnection(const TDSRestConnection&) = delete;
  TDSRestConnection& operator=(const TDSRestConnection&) = delete;
};

}  // namespace service
