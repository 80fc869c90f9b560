// A TCP relay on loopback in front of a service, for tests of how a client lives through a
// broken network. It passes the bytes of every connection both ways unchanged (TLS included:
// it never looks inside) and, when asked, breaks the network once the clients have sent a given
// number of bytes, counted over all connections:
//   - Cut: every connection is closed at that byte, and later connections are closed as soon
//     as they are accepted;
//   - Stall: nothing passes any more, in either direction, on any connection, old or new, until
//     the relay is destroyed.
// One thread serves all connections; it ends with the relay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tools::support_service {

class ConnectionRelay {
 public:
  enum class Break { kCut, kStall };

  // Listens on a free port of `bind_address` and relays to `target_port` there.
  explicit ConnectionRelay(int target_port, const std::string& bind_address = "127.0.0.1");
  ~ConnectionRelay();
  ConnectionRelay(const ConnectionRelay&) = delete;
  ConnectionRelay& operator=(const ConnectionRelay&) = delete;

  int Port() const;

  // Breaks the network when the clients' byte number `client_bytes` has passed (a count already
  // reached: at the next byte or connection).
  void BreakAfter(uint64_t client_bytes, Break how);
  bool Broken() const;

  // Bytes the clients have sent through the relay.
  uint64_t ClientBytes() const;
  // Connections accepted so far.
  int Connections() const;
  // For every time a server began to answer after its client had sent: the clients' byte count
  // at that moment. Requests end there; the next one starts right after.
  std::vector<uint64_t> AnswerPoints() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tools::support_service
