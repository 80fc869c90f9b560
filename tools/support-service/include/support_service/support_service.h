// The maker's REST support service, played on loopback: HTTPS, Basic
// authentication, the server methods of TServerMethods1 in the DataSnap REST
// form (docs/rest-protocol.md), files assembled from UploadChunk calls, and
// failures on demand for tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tools::support_service {

// How every answer is spoilt (Normal: not at all).
enum class AnswerFault {
  Normal,
  Http500,       // status 500, plain-text body
  Http404,       // status 404, plain-text body
  ErrorJson,     // 200 with {"error": "…"}
  NotJson,       // 200 with an HTML body
  BrokenJson,    // 200 with JSON cut off in the middle (the length announced is right)
  NoResult,      // 200 with JSON but no "result"
  WrongType,     // 200 with a result of the wrong type
  EmptyBody,     // 200 with an empty body
  RedirectAway,  // 302 to another host
  DropMidBody,   // announces a body and closes the connection halfway
};

// How a failed upload attempt fails.
enum class AttemptFault { AnswerFalse, Http500, DropMidBody };

struct FailurePlan {
  AnswerFault answer = AnswerFault::Normal;
  // Spoil only the answer to the UploadChunk with this 1-based number within a file (0: every
  // answer).
  int answer_chunk = 0;
  // Answer false to the chunk with this 1-based number within a file (0: none).
  int refuse_chunk = 0;
  bool refuse_every_chunk = false;
  // The first K upload attempts (an Upload, or an UploadChunk at offset 0,
  // starts one) fail in the given way, every request of theirs.
  int fail_first_attempts = 0;
  AttemptFault attempt_fault = AttemptFault::AnswerFalse;
  // Wait this long before answering.
  int delay_ms = 0;
};

struct ServiceConfig {
  std::string bind_address = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string chain_file;
  std::string key_file;
  std::string user_name;
  std::string password;
  // Where complete files are also written ("" for memory only).
  std::string upload_directory;
  std::string database_date = "2024-05-01 12:00:00.000";
  std::string firmware_list_json = "[]";
  // Firmware that OkSivrekFirmware accepts, as "HW VERSION"; empty: any
  // non-empty pair.
  std::vector<std::string> accepted_firmware;
  // Path prefix below which GET requests are answered from the web server's
  // files ("/files/"); empty: no web server, every path is a service path.
  std::string web_root;
};

// How the web server sends a file's body.
enum class FileTransfer {
  WithLength,  // Content-Length announced
  Chunked,     // chunked transfer encoding: no length until the body ends
  Slow,        // Content-Length announced, the body spread over up to a minute (a slow line)
};

// A folder of the web server that answers only with Basic credentials.
struct ProtectedArea {
  std::string prefix;  // path prefix, such as "/files/sivrek/"
  std::string user_name;
  std::string password;
};

// One request as the service understood it.
struct CallRecord {
  std::string http_method;
  std::string server_method;
  std::vector<std::string> arguments;
  std::size_t body_size = 0;
  bool authorized = false;
  std::string accept_language;
  std::string path;   // the decoded request path
  bool file = false;  // a web-server file rather than a server method
  int status = 0;     // for web-server files: the status answered
};

class SupportService {
 public:
  explicit SupportService(ServiceConfig config);
  ~SupportService();
  SupportService(const SupportService&) = delete;
  SupportService& operator=(const SupportService&) = delete;

  // Binds and starts answering; throws std::runtime_error when it cannot.
  void Start();
  void Stop();
  int Port() const { return port_; }

  void SetPlan(const FailurePlan& plan);
  void SetFirmwareAnswers(std::string list_json, std::vector<std::string> accepted);

  // The web server: requests below `web_root` are answered from these files
  // by their exact path ("/files/sivrek.txt"), 404 otherwise.
  void SetFile(const std::string& path, std::vector<uint8_t> bytes,
               FileTransfer transfer = FileTransfer::WithLength);
  void SetFile(const std::string& path, const std::string& text);
  void RemoveFile(const std::string& path);
  void ProtectArea(ProtectedArea area);
  // GET requests for web-server files (any answer) since the last ClearRecords.
  std::size_t FileRequests() const;
  // Files whose last chunk arrived (or that came whole with Upload).
  std::map<std::string, std::vector<uint8_t>> CompletedFiles() const;
  std::vector<CallRecord> Calls() const;
  void ClearRecords();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace tools::support_service
