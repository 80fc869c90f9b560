/*
 * The relay thread waits in poll for new connections, for bytes on either side of a link and for
 * the wake pipe, and copies what it reads to the link's other side. The client byte count decides
 * when the network breaks; it is compared with the break point on accepting, before reading and
 * after forwarding. The mutex guards the counters and break settings that callers read or set from
 * their own threads. The links belong to the relay thread alone until the destructor has joined
 * it.
 */
#include "support_service/connection_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tools::support_service {
namespace {

// Writes all bytes to a blocking socket; false when the peer has gone.
bool WriteAll(int fd, const uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the whole process by default.
    const ssize_t sent = send(fd, bytes, count, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    // send may take only part of the buffer, so the loop goes on from the first unsent byte.
    bytes += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

sockaddr_in LoopbackAddress(const std::string& address, int port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<uint16_t>(port));
  // Only dotted IPv4 text passes: inet_pton does not resolve names, so "localhost" throws here.
  if (inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) {
    throw std::invalid_argument("relay: not an IPv4 address: " + address);
  }
  return in;
}

}  // namespace

struct ConnectionRelay::Impl {
  struct Link {
    int client = -1;
    int server = -1;
    // Marks the change of direction: the first server bytes after client bytes make an answer
    // point, and further server bytes do not.
    bool client_spoke_last = false;
  };

  sockaddr_in target{};
  int listener = -1;
  int port = 0;
  // Pipe whose read end sits in the poll set, so that the destructor can end a wait that has no
  // timeout.
  std::array<int, 2> wake{-1, -1};
  std::thread thread;

  mutable std::mutex mutex;
  // Empty until BreakAfter is called; without a value the relay never breaks.
  std::optional<uint64_t> break_at;
  Break how = Break::kCut;
  bool broken = false;
  uint64_t client_bytes = 0;
  int connections = 0;
  std::vector<uint64_t> answer_points;

  std::vector<Link> links;
  std::vector<int> held;  // connections accepted while stalled, never served

  static void Close(Link& link) {
    if (link.client >= 0) close(link.client);
    if (link.server >= 0) close(link.server);
    // The -1 marks the link as ended and makes a second Close harmless, which matters because a
    // cut closes links that Run may close again.
    link.client = link.server = -1;
  }

  // Breaks now when the byte count has reached the break point; with the lock held.
  void BreakIfDue() {
    if (broken || !break_at || client_bytes < *break_at) return;
    broken = true;
    if (how == Break::kCut) {
      for (Link& link : links) Close(link);
    }
  }

  void Accept() {
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    std::lock_guard lock(mutex);
    // Counted before the break check, so connections that are refused or held also show in
    // Connections().
    ++connections;
    BreakIfDue();
    if (broken) {
      if (how == Break::kCut) {
        close(client);
      } else {
        // Kept open but unread, so the client sees an established connection that stays silent
        // rather than a closed one.
        held.push_back(client);
      }
      return;
    }
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 ||
        connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
      if (server >= 0) close(server);
      close(client);
      return;
    }
    links.push_back({client, server, false});
  }

  // Passes what one side sent to the other; false when the link has ended.
  bool Pass(Link& link, bool from_client) {
    std::array<uint8_t, 65536> buffer;
    std::size_t most = buffer.size();
    {
      std::lock_guard lock(mutex);
      // Catches a break point set at a count already reached, before any further byte is read.
      BreakIfDue();
      // A stalled link is left unread; a cut one has ended.
      if (broken) return how == Break::kStall;
      if (from_client && break_at) {
        // Reads no further than the break point, so the break falls on the exact byte. With
        // break_at 100 and client_bytes 90, at most 10 bytes are read; the rest stays in the
        // socket. The difference is at least 1 here, since BreakIfDue would otherwise have broken.
        most = static_cast<std::size_t>(std::min<uint64_t>(most, *break_at - client_bytes));
      }
    }
    const int from = from_client ? link.client : link.server;
    const int to = from_client ? link.server : link.client;
    const ssize_t got = recv(from, buffer.data(), most, 0);
    if (got < 0 && errno == EINTR) return true;
    // End of stream or an error on one side ends the link in both directions.
    if (got <= 0) return false;
    {
      std::lock_guard lock(mutex);
      if (from_client) {
        client_bytes += static_cast<uint64_t>(got);
      } else if (link.client_spoke_last) {
        // If a client sends 300 bytes and the answer comes in three pieces, 300 is recorded once,
        // at the first piece.
        answer_points.push_back(client_bytes);
      }
      link.client_spoke_last = from_client;
    }
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
    std::lock_guard lock(mutex);
    // Checked after forwarding, so the byte that reaches the break point is still delivered.
    BreakIfDue();
    // A cut in BreakIfDue has closed this link too, which shows as client being -1.
    return link.client >= 0;
  }

  void Run() {
    for (;;) {
      std::vector<pollfd> fds;
      fds.push_back({wake[0], POLLIN, 0});
      fds.push_back({listener, POLLIN, 0});
      bool serving = false;
      {
        std::lock_guard lock(mutex);
        // Once stalled, the links leave the poll set; their unread data would otherwise make poll
        // return at once, again and again.
        serving = !broken || how == Break::kCut;
      }
      if (serving) {
        for (const Link& link : links) {
          fds.push_back({link.client, POLLIN, 0});
          fds.push_back({link.server, POLLIN, 0});
        }
      }
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;
      if (fds[1].revents != 0) Accept();
      for (std::size_t i = 2; i + 1 < fds.size(); i += 2) {
        // Each link holds two entries after the first two, so entries 4 and 5 belong to link 1.
        // Links added by Accept in this round lie past the end of fds and wait for the next one.
        Link& link = links[(i - 2) / 2];
        if (link.client < 0) continue;
        bool alive = true;
        if (fds[i].revents != 0) alive = Pass(link, true);
        if (alive && link.client >= 0 && fds[i + 1].revents != 0) alive = Pass(link, false);
        if (!alive) {
          std::lock_guard lock(mutex);
          Close(link);
        }
      }
      std::lock_guard lock(mutex);
      // Ended links are removed only after the loop, because erasing earlier would shift the
      // indexes that tie fds to links.
      links.erase(std::remove_if(links.begin(), links.end(),
                                 [](const Link& link) { return link.client < 0; }),
                  links.end());
    }
  }
};

ConnectionRelay::ConnectionRelay(int target_port, const std::string& bind_address)
    : impl_(std::make_unique<Impl>()) {
  impl_->target = LoopbackAddress(bind_address, target_port);
  sockaddr_in local = LoopbackAddress(bind_address, 0);
  impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = sizeof local;
  if (impl_->listener < 0 ||
      bind(impl_->listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      listen(impl_->listener, 16) != 0 ||
      getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      pipe2(impl_->wake.data(), O_CLOEXEC) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    if (impl_->listener >= 0) close(impl_->listener);
    throw std::system_error(error, std::generic_category(), "relay: cannot listen");
  }
  // The bind asked for port 0, so the number the system chose is known only from getsockname.
  impl_->port = ntohs(local.sin_port);
  // Started last, when the sockets and the pipe that the thread uses are all in place.
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

ConnectionRelay::~ConnectionRelay() {
  const uint8_t stop = 1;
  [[maybe_unused]] const ssize_t written = write(impl_->wake[1], &stop, 1);
  // After the join nothing else uses the links and descriptors, so they are closed without the
  // lock.
  impl_->thread.join();
  for (Impl::Link& link : impl_->links) Impl::Close(link);
  for (int fd : impl_->held) close(fd);
  close(impl_->listener);
  close(impl_->wake[0]);
  close(impl_->wake[1]);
}

int ConnectionRelay::Port() const {
  return impl_->port;
}

void ConnectionRelay::BreakAfter(uint64_t client_bytes, Break how) {
  std::lock_guard lock(impl_->mutex);
  impl_->break_at = client_bytes;
  impl_->how = how;
}

bool ConnectionRelay::Broken() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->broken;
}

uint64_t ConnectionRelay::ClientBytes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->client_bytes;
}

int ConnectionRelay::Connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

std::vector<uint64_t> ConnectionRelay::AnswerPoints() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->answer_points;
}

}  // namespace tools::support_service
