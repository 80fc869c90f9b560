#include "support_service/support_service.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tools::support_service {
namespace {

constexpr const char* kPrefix = "/api/server.dll/datasnap/rest/";
constexpr const char* kClass = "TServerMethods1";
constexpr const char* kRealm = "Tripbook support";

// Gives -1 for a character that is no hex digit, which DecodeSegment takes as a broken escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes one path segment; false for a broken %XX.
bool DecodeSegment(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: in "%41" the index i is 0 and i + 2 is 2, below the size 3, while
    // "%4" is refused.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits; the loop's own step skips the percent sign.
    i += 2;
  }
  return true;
}

// Empty parts count as arguments: "a//b" gives "a", "" and "b", and a trailing slash adds an empty
// last part. An empty text gives one empty part.
std::vector<std::string> SplitKeepingEmpty(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    parts.push_back(
        text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

std::string Base64Encode(const std::string& text) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    // The cast to unsigned char comes first because a char above 127 may be negative, and its sign
    // bits would spoil the other two bytes.
    const auto n = (static_cast<unsigned>(static_cast<unsigned char>(text[i])) << 16) |
                   (static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])) << 8) |
                   static_cast<unsigned>(static_cast<unsigned char>(text[i + 2]));
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes left over are padded to four characters: "M" becomes "TQ==" and "Ma" becomes
  // "TWE=".
  const std::size_t rest = text.size() - i;
  if (rest == 1) {
    const auto n = static_cast<unsigned>(static_cast<unsigned char>(text[i])) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const auto n = (static_cast<unsigned>(static_cast<unsigned char>(text[i])) << 16) |
                   (static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

void SetJson(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void SetResult(httplib::Response& res, const nlohmann::json& value) {
  // A result travels as a one-element array, so true is sent as {"result":[true]} and a list
  // becomes an array inside that array.
  SetJson(res, 200, nlohmann::json{{"result", nlohmann::json::array({value})}});
}

void SetError(httplib::Response& res, int status, const std::string& text) {
  SetJson(res, status, nlohmann::json{{"error", text}});
}

// Announces a body of 64 bytes, sends 8 and closes the connection.
void SetDroppedBody(httplib::Response& res) {
  res.status = 200;
  res.set_content_provider(64, "application/json",
                           [](size_t offset, size_t, httplib::DataSink& sink) {
                             // Returning false on the second call aborts the body, so the client
                             // has 8 of the 64 bytes it was promised.
                             if (offset > 0) return false;
                             sink.write("{\"result", 8);
                             return true;
                           });
}

struct WebFile {
  // Shared because a chunked body is sent after the handler has released the lock; a file replaced
  // or removed meanwhile stays alive until its sending ends.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  FileTransfer transfer = FileTransfer::WithLength;
};

constexpr std::size_t kChunkedPiece = 64 * 1024;

// Sends the body in pieces with chunked transfer encoding; the answer carries no length.
void SetChunkedBody(httplib::Response& res, std::shared_ptr<const std::vector<uint8_t>> bytes) {
  res.set_chunked_content_provider(
      "application/octet-stream", [bytes](size_t offset, httplib::DataSink& sink) {
        // The provider is called with a growing offset until it reports done. A file of 150000
        // bytes goes out as 65536, 65536 and 18928 bytes; an empty one is done at the first call.
        if (offset >= bytes->size()) {
          sink.done();
          return true;
        }
        const std::size_t length = std::min(kChunkedPiece, bytes->size() - offset);
        return sink.write(reinterpret_cast<const char*>(bytes->data() + offset), length);
      });
}

constexpr int kSlowPieces = 300;
constexpr auto kSlowPause = std::chrono::milliseconds(200);

// Sends the announced body in at most kSlowPieces pieces, one after each pause (at most a
// minute in all), until the client goes away or the service stops.
void SetSlowBody(httplib::Response& res, std::shared_ptr<const std::vector<uint8_t>> bytes,
                 const std::atomic<bool>& stopping) {
  const std::size_t piece =
      std::max<std::size_t>(1, (bytes->size() + kSlowPieces - 1) / kSlowPieces);
  res.set_content_provider(
      bytes->size(), "application/octet-stream",
      [bytes, piece, &stopping](size_t offset, size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(kSlowPause);
        if (stopping || !sink.is_writable()) return false;
        const std::size_t length = std::min(piece, bytes->size() - offset);
        return sink.write(reinterpret_cast<const char*>(bytes->data() + offset), length);
      });
}

struct PartialFile {
  std::vector<uint8_t> bytes;
  // Chunks counted since offset 0, including refused ones but not those that failed through the
  // attempt or answer fault.
  int chunks = 0;
  // Set when the attempt starts and kept for its later chunks, so the whole attempt fails and not
  // just its first request.
  bool failing_attempt = false;
};

}  // namespace

struct SupportService::Impl {
  explicit Impl(ServiceConfig service_config) : config(std::move(service_config)) {}

  ServiceConfig config;
  std::unique_ptr<httplib::SSLServer> server;
  std::atomic<bool> stopping{false};

  // Guards the members below and the firmware fields of config. The other config fields do not
  // change after construction and are read without it.
  mutable std::mutex mutex;
  FailurePlan plan;
  // Counts over all files together; only SetPlan sets it back to 0.
  int attempts_started = 0;
  std::map<std::string, PartialFile> partial;
  std::map<std::string, std::vector<uint8_t>> completed;
  std::vector<CallRecord> calls;
  std::map<std::string, WebFile> files;
  std::vector<ProtectedArea> areas;

  static std::string BasicValue(const std::string& user, const std::string& password) {
    return "Basic " + Base64Encode(user + ":" + password);
  }

  // A file of the web server, behind the Basic credentials of its area.
  void HandleFile(const httplib::Request& req, httplib::Response& res) {
    CallRecord record;
    record.file = true;
    record.http_method = req.method;
    record.accept_language = req.get_header_value("Accept-Language");
    std::string path;
    const bool well_formed = DecodeSegment(req.target.substr(0, req.target.find('?')), path);
    record.path = path;
    std::lock_guard lock(mutex);
    record.authorized = true;
    for (const ProtectedArea& area : areas) {
      if (path.rfind(area.prefix, 0) != 0) continue;
      record.authorized =
          req.get_header_value("Authorization") == BasicValue(area.user_name, area.password);
      if (!record.authorized) {
        res.set_header("WWW-Authenticate", "Basic realm=\"" + area.prefix + "\"");
        res.status = 401;
        res.set_content("<html><body>401 Unauthorized</body></html>", "text/html");
      }
      break;
    }
    if (record.authorized) {
      const auto found = files.find(path);
      if (!well_formed || req.method != "GET" || found == files.end()) {
        res.status = 404;
        res.set_content("<html><body>404 Not Found</body></html>", "text/html");
      } else {
        res.status = 200;
        const std::vector<uint8_t>& bytes = *found->second.bytes;
        if (found->second.transfer == FileTransfer::Chunked) {
          SetChunkedBody(res, found->second.bytes);
        } else if (found->second.transfer == FileTransfer::Slow) {
          SetSlowBody(res, found->second.bytes, stopping);
        } else {
          res.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                          "application/octet-stream");
        }
      }
    }
    record.status = res.status;
    calls.push_back(record);
  }

  bool Authorized(const httplib::Request& req) const {
    const std::string expected = "Basic " + Base64Encode(config.user_name + ":" + config.password);
    // The whole header is compared as text. A missing header reads as an empty string and never
    // matches.
    return req.get_header_value("Authorization") == expected;
  }

  // Returns true when the attempt that this call belongs to must fail.
  bool StartOrContinueAttempt(PartialFile& file, bool starts) {
    if (starts) {
      ++attempts_started;
      // With fail_first_attempts at 2, attempts 1 and 2 fail and the third goes through. Later
      // chunks do not raise the count.
      file.failing_attempt = attempts_started <= plan.fail_first_attempts;
    }
    return file.failing_attempt;
  }

  void ApplyAttemptFault(httplib::Response& res) const {
    switch (plan.attempt_fault) {
      case AttemptFault::AnswerFalse:
        SetResult(res, false);
        return;
      case AttemptFault::Http500:
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return;
      case AttemptFault::DropMidBody:
        SetDroppedBody(res);
        return;
    }
  }

  // Spoils the answer as the plan says; false when it is to be answered normally.
  bool ApplyAnswerFault(httplib::Response& res) const {
    switch (plan.answer) {
      case AnswerFault::Normal:
        return false;
      case AnswerFault::Http500:
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return true;
      case AnswerFault::Http404:
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return true;
      case AnswerFault::BrokenJson:
        res.status = 200;
        // The body is complete as HTTP, so the client's JSON parser has to notice the fault,
        // unlike with the dropped body.
        res.set_content("{\"result\":[tr", "application/json");
        return true;
      case AnswerFault::ErrorJson:
        SetError(res, 200, "Test failure");
        return true;
      case AnswerFault::NotJson:
        res.status = 200;
        res.set_content("<html><body>Maintenance</body></html>", "text/html");
        return true;
      case AnswerFault::NoResult:
        SetJson(res, 200, nlohmann::json{{"answer", nlohmann::json::array({true})}});
        return true;
      case AnswerFault::WrongType:
        SetResult(res, nlohmann::json{{"unexpected", 1}});
        return true;
      case AnswerFault::EmptyBody:
        res.status = 200;
        res.set_content("", "application/json");
        return true;
      case AnswerFault::RedirectAway:
        // Names under .invalid never resolve, so a client that follows the redirect finds no host.
        res.set_redirect("https://elsewhere.invalid/api/server.dll/datasnap/rest/", 302);
        return true;
      case AnswerFault::DropMidBody:
        SetDroppedBody(res);
        return true;
    }
    return false;
  }

  void StoreCompleted(const std::string& name, std::vector<uint8_t> bytes) {
    if (!config.upload_directory.empty()) {
      const std::filesystem::path path =
          std::filesystem::path(config.upload_directory) / std::filesystem::path(name).filename();
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    completed[name] = std::move(bytes);
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    if (!config.web_root.empty() && req.target.rfind(config.web_root, 0) == 0) {
      HandleFile(req, res);
      return;
    }
    CallRecord record;
    record.http_method = req.method;
    record.body_size = req.body.size();
    record.authorized = Authorized(req);
    record.accept_language = req.get_header_value("Accept-Language");

    // The raw target is split before it is decoded, so an encoded slash stays inside its argument:
    // "a%2Fb" is the single argument "a/b".
    const std::string target = req.target.substr(0, req.target.find('?'));
    std::vector<std::string> segments;
    bool well_formed = target.rfind(kPrefix, 0) == 0;
    if (well_formed) {
      for (const std::string& raw : SplitKeepingEmpty(target.substr(std::strlen(kPrefix)))) {
        std::string decoded;
        if (!DecodeSegment(raw, decoded)) well_formed = false;
        segments.push_back(decoded);
      }
    }
    if (well_formed && segments.size() >= 2) {
      record.server_method = segments[1];
      // Segment 0 is the class and segment 1 the method; what follows are the arguments, possibly
      // none.
      record.arguments.assign(segments.begin() + 2, segments.end());
    }

    int delay_ms = 0;
    {
      std::lock_guard lock(mutex);
      // Recorded before the delay and the checks, so a test can see a call that is still waiting
      // or will be refused.
      calls.push_back(record);
      delay_ms = plan.delay_ms;
    }
    // Sleeps without the lock; holding it would block the other requests and the test's own calls
    // for the whole delay.
    if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));

    if (!record.authorized) {
      res.set_header("WWW-Authenticate", std::string("Basic realm=\"") + kRealm + "\"");
      SetError(res, 401, "Unauthorized");
      return;
    }
    if (!well_formed || segments.size() < 2 || segments[0] != kClass) {
      SetError(res, 404, "No such server method");
      return;
    }

    std::lock_guard lock(mutex);
    const std::string& method = segments[1];
    const std::vector<std::string>& args = record.arguments;
    const bool post = req.method == "POST";
    // Writes the 400 answer itself when the count is wrong, so callers only have to return.
    auto arity = [&](std::size_t count) {
      if (args.size() == count) return true;
      SetError(res, 400, method + ": expected " + std::to_string(count) + " arguments");
      return false;
    };

    // The quotes are part of the method name here; the POST methods carry them in the path, the
    // GET methods below do not.
    if (post && method == "\"UploadChunk\"") {
      if (!arity(3)) return;
      const std::string& name = args[0];
      long long offset = -1;
      try {
        std::size_t used = 0;
        offset = std::stoll(args[1], &used);
        // stoll stops at the first character that does not fit, so "12x" would pass as 12 without
        // this check. Empty and overflowing text throws and also ends as -1.
        if (used != args[1].size()) offset = -1;
      } catch (const std::exception&) {
        offset = -1;
      }
      if (offset < 0 || (args[2] != "true" && args[2] != "false")) {
        SetError(res, 400, "UploadChunk: bad Offset or Last");
        return;
      }
      PartialFile& file = partial[name];
      // Offset 0 starts the file over: earlier bytes, the chunk count and the failing mark are
      // dropped.
      if (offset == 0) file = PartialFile{};
      if (StartOrContinueAttempt(file, offset == 0)) {
        ApplyAttemptFault(res);
        return;
      }
      // The chunk's number is still chunks + 1 because the count rises only below. A spoilt chunk
      // is neither counted nor stored, so sending it again gives the same number and the same
      // fault.
      const bool spoilt_chunk = plan.answer_chunk == 0 || plan.answer_chunk == file.chunks + 1;
      if (spoilt_chunk && ApplyAnswerFault(res)) return;
      ++file.chunks;
      // Here the count has already risen, so a refused chunk uses up its number. With refuse_chunk
      // at 2, the second chunk is refused, and its repeat is number 3 and can pass. The value 0
      // never matches.
      const bool refuse = plan.refuse_every_chunk || plan.refuse_chunk == file.chunks;
      // Chunks must join without gap or overlap: with 1000 bytes held, only offset 1000 is
      // appended, while 500 or 2000 is answered false and changes nothing.
      if (refuse || static_cast<std::size_t>(offset) != file.bytes.size()) {
        SetResult(res, false);
        return;
      }
      file.bytes.insert(file.bytes.end(), req.body.begin(), req.body.end());
      if (args[2] == "true") {
        StoreCompleted(name, std::move(file.bytes));
        // This ends the life of the entry that file refers to, so file must not be used after this
        // point.
        partial.erase(name);
      }
      SetResult(res, true);
      return;
    }
    if (post && method == "\"Upload\"") {
      if (!arity(1)) return;
      // A local entry is enough, because an Upload is a whole attempt in one request and leaves
      // nothing partial behind.
      PartialFile file;
      if (StartOrContinueAttempt(file, true)) {
        ApplyAttemptFault(res);
        return;
      }
      // A plan aimed at one chunk number leaves Upload and the GET methods alone; only 0 spoils
      // their answers.
      if (plan.answer_chunk == 0 && ApplyAnswerFault(res)) return;
      if (plan.refuse_every_chunk) {
        SetResult(res, false);
        return;
      }
      StoreCompleted(args[0], std::vector<uint8_t>(req.body.begin(), req.body.end()));
      SetResult(res, true);
      return;
    }
    if (post) {
      SetError(res, 404, "No such POST method: " + method);
      return;
    }
    // The fault comes before the method name and argument count are checked, so even an unknown
    // method gets the spoilt answer.
    if (plan.answer_chunk == 0 && ApplyAnswerFault(res)) return;
    if (method == "ClientIP") {
      if (arity(0)) SetResult(res, req.remote_addr);
    } else if (method == "ReverseGeo") {
      if (arity(1)) SetResult(res, "Plats " + args[0]);
    } else if (method == "ListSivrekFirmware") {
      if (arity(2)) {
        // With exceptions turned off, text that is no JSON gives a discarded value, which is then
        // answered as an empty list.
        const auto list = nlohmann::json::parse(config.firmware_list_json, nullptr, false);
        SetResult(res, list.is_discarded() ? nlohmann::json::array() : list);
      }
    } else if (method == "OkSivrekFirmware") {
      if (arity(2)) {
        const auto& accepted = config.accepted_firmware;
        // Hardware and version are joined with a space before the search, so "A1" and "2.0" match
        // the entry "A1 2.0". Without a list, both just have to be non-empty.
        SetResult(res, accepted.empty() ? !args[0].empty() && !args[1].empty()
                                        : std::find(accepted.begin(), accepted.end(),
                                                    args[0] + " " + args[1]) != accepted.end());
      }
    } else if (method == "DatabaseDate") {
      if (arity(0)) SetResult(res, config.database_date);
    } else {
      SetError(res, 404, "No such server method: " + method);
    }
  }
};

SupportService::SupportService(ServiceConfig config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

SupportService::~SupportService() {
  // The server thread uses impl_, and destroying a thread that is still joinable would end the
  // process, so it must be joined first.
  Stop();
}

void SupportService::Start() {
  impl_->stopping = false;
  const ServiceConfig& config = impl_->config;
  impl_->server = std::make_unique<httplib::SSLServer>([&config](SSL_CTX& ctx) {
    SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
    return SSL_CTX_use_certificate_chain_file(&ctx, config.chain_file.c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(&ctx, config.key_file.c_str(), SSL_FILETYPE_PEM) == 1;
  });
  if (!impl_->server->is_valid()) {
    throw std::runtime_error("support service: cannot load " + config.chain_file);
  }
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->Handle(req, res);
  };
  impl_->server->Get(".*", handler);
  impl_->server->Post(".*", handler);
  impl_->server->set_read_timeout(10, 0);
  if (config.port == 0) {
    port_ = impl_->server->bind_to_any_port(config.bind_address);
  } else {
    port_ = impl_->server->bind_to_port(config.bind_address, config.port) ? config.port : -1;
  }
  if (port_ <= 0) throw std::runtime_error("support service: cannot bind");
  // The worker threads are made as listening begins; Start returns once they all run, so that
  // a test counting the process's threads sees the same number before and after its requests.
  auto workers_ready = std::make_shared<std::promise<void>>();
  std::future<void> workers_started = workers_ready->get_future();
  impl_->server->new_task_queue = [workers_ready]() -> httplib::TaskQueue* {
    auto* pool = new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
    workers_ready->set_value();
    return pool;
  };
  thread_ = std::thread([this, workers_ready] {
    impl_->server->listen_after_bind();
    // A server that could not listen never made its workers; Start must not wait for them.
    try {
      workers_ready->set_value();
    } catch (const std::future_error&) {
    }
  });
  workers_started.wait();
  // stop() only reaches a server that is already listening.
  while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SupportService::Stop() {
  impl_->stopping = true;
  if (impl_->server) impl_->server->stop();
  if (thread_.joinable()) thread_.join();
}

void SupportService::SetPlan(const FailurePlan& plan) {
  std::lock_guard lock(impl_->mutex);
  impl_->plan = plan;
  // The new plan counts its failing attempts from zero. A file already under way keeps the mark it
  // got when its attempt started.
  impl_->attempts_started = 0;
}

void SupportService::SetFirmwareAnswers(std::string list_json, std::vector<std::string> accepted) {
  std::lock_guard lock(impl_->mutex);
  impl_->config.firmware_list_json = std::move(list_json);
  impl_->config.accepted_firmware = std::move(accepted);
}

void SupportService::SetFile(const std::string& path, std::vector<uint8_t> bytes,
                             FileTransfer transfer) {
  // The copy is built before the lock is taken, so requests wait only for the map entry. Setting
  // an existing path replaces the entry, while answers being sent keep the old bytes.
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  std::lock_guard lock(impl_->mutex);
  impl_->files[path] = WebFile{std::move(shared), transfer};
}

void SupportService::SetFile(const std::string& path, const std::string& text) {
  SetFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void SupportService::RemoveFile(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  impl_->files.erase(path);
}

void SupportService::ProtectArea(ProtectedArea area) {
  std::lock_guard lock(impl_->mutex);
  // Added at the end, so an area set earlier keeps precedence over this one.
  impl_->areas.push_back(std::move(area));
}

std::size_t SupportService::FileRequests() const {
  std::lock_guard lock(impl_->mutex);
  std::size_t count = 0;
  // Method calls share the same list, so they are told apart by the file mark.
  for (const CallRecord& call : impl_->calls) count += call.file ? 1 : 0;
  return count;
}

std::map<std::string, std::vector<uint8_t>> SupportService::CompletedFiles() const {
  std::lock_guard lock(impl_->mutex);
  // Returned as a copy, which the caller can go through without the lock while requests go on.
  return impl_->completed;
}

std::vector<CallRecord> SupportService::Calls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->calls;
}

void SupportService::ClearRecords() {
  std::lock_guard lock(impl_->mutex);
  impl_->calls.clear();
  impl_->completed.clear();
  // Uploads under way are lost as well: their next chunk has an offset above 0 but finds no bytes,
  // and is answered false. The plan, its attempt count and the web files stay.
  impl_->partial.clear();
}

}  // namespace tools::support_service
