// The REST connection component: the maker's service over HTTPS with Basic
// authentication, and commands that call its server methods in the DataSnap
// REST form (see docs/rest-protocol.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "platform/datetime.h"
#include "platform/memory_stream.h"
#include "platform/net/http_client.h"
#include "service/rest_error.h"

namespace service {

class TDSRestConnection;

enum class RestParamDirection : int32_t { Input = 1, ReturnValue = 4 };

// The framework's data type codes.
enum class RestDataType : int32_t {
  Boolean = 4,
  Integer = 6,
  DateTime = 11,
  String = 26,
  Stream = 33,
  JsonValue = 37,
};

struct RestParamDeclaration {
  std::string Name;  // empty for the return value
  RestParamDirection Direction = RestParamDirection::Input;
  RestDataType DataType = RestDataType::String;
  std::string TypeName;
};

// One declared parameter with its value.
class RestParameter {
 public:
  explicit RestParameter(RestParamDeclaration declaration) : declaration_(std::move(declaration)) {}

  const RestParamDeclaration& Declaration() const { return declaration_; }

  void SetString(std::string value) { value_ = std::move(value); }
  void SetInt32(int32_t value) { value_ = value; }
  void SetBoolean(bool value) { value_ = value; }
  void SetDateTime(TDateTime value) { value_ = DateTimeValue{value}; }
  // A stream the caller keeps and releases.
  void SetStream(platform::MemoryStream& borrowed);
  // A stream handed over: the parameter releases it when it gets its next
  // value or is released itself.
  void SetStream(std::unique_ptr<platform::MemoryStream> owned);
  void SetJson(nlohmann::json value) {
    value_ = std::make_unique<nlohmann::json>(std::move(value));
  }

  // Reading; a value of another kind raises RestAnswerError.
  const std::string& AsString() const;
  int32_t AsInt32() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  const nlohmann::json& AsJson() const;
  // Hands the JSON value over; the parameter holds none afterwards.
  std::unique_ptr<nlohmann::json> TakeJson();
  // The stream value (borrowed or owned), or nullptr.
  platform::MemoryStream* Stream() const;

  // The value as one path segment of the request (before URL encoding).
  std::string PathText() const;

 private:
  struct DateTimeValue {
    TDateTime value;
  };
  RestParamDeclaration declaration_;
  std::variant<std::monostate, std::string, int32_t, bool, DateTimeValue, platform::MemoryStream*,
               std::unique_ptr<platform::MemoryStream>, std::unique_ptr<nlohmann::json>>
      value_;
};

class RestCommand {
 public:
  explicit RestCommand(TDSRestConnection& connection) : connection_(connection) {}

  std::string RequestType = "GET";  // "GET" or "POST"
  std::string Text;                 // "TServerMethods1.DatabaseDate"

  void Prepare(std::vector<RestParamDeclaration> declarations);
  bool Prepared() const { return prepared_; }
  std::size_t ParameterCount() const { return parameters_.size(); }
  RestParameter& Parameter(std::size_t index) { return parameters_.at(index); }
  // The return value's parameter (the last declared one).
  RestParameter& ReturnValue();

  // Sends the command; the answer fills the return value. Raises
  // platform::HttpTransportError, platform::CertificateRefusedError,
  // RestServerError or RestAnswerError.
  void Execute(const std::string& request_filter = "");
  // As Execute, but the answer is kept in the connection's cache and the
  // return value becomes the cache item's path.
  void ExecuteCache(const std::string& request_filter = "");

  // The URL the command is sent to with the current input values.
  std::string RequestUrl(const std::string& request_filter) const;

 private:
  nlohmann::json Send(const std::string& request_filter);
  void StoreResult(RestParameter& target, const nlohmann::json& value);

  TDSRestConnection& connection_;
  bool prepared_ = false;
  std::vector<RestParameter> parameters_;
};

class TDSRestConnection {
 public:
  // Host and port from the build settings, "https", "api/server.dll".
  TDSRestConnection();
  virtual ~TDSRestConnection();
  TDSRestConnection(const TDSRestConnection&) = delete;
  TDSRestConnection& operator=(const TDSRestConnection&) = delete;

  const std::string& Protocol() const { return protocol_; }
  const std::string& Host() const { return host_; }
  void SetHost(std::string host) { host_ = std::move(host); }
  uint16_t Port() const { return port_; }
  void SetPort(uint16_t port) { port_ = port; }
  const std::string& UrlPath() const { return url_path_; }
  bool LoginPrompt() const { return false; }
  // Credentials sent with Basic authentication; the old values are wiped.
  void SetUserName(const std::string& user_name);
  void SetPassword(const std::string& password);

  void SetOnValidateCertificate(platform::CertificateValidationEvent handler);
  // See platform::HttpClient.
  void SetExtraTrustFile(std::string path);
  void SetTimeouts(int64_t connect_ms, int64_t idle_ms);

  std::unique_ptr<RestCommand> CreateCommand();

  // "https://HOST:PORT/api/server.dll".
  std::string BaseUrl() const;

  // The connection's cache of answers kept by RestCommand::ExecuteCache.
  std::string CacheStore(nlohmann::json value);
  // The kept value, or nullptr for an unknown path.
  const nlohmann::json* CacheItem(const std::string& path) const;

 private:
  friend class RestCommand;
  platform::HttpResponse Send(platform::HttpExchange exchange);

  const std::string protocol_ = "https";
  std::string host_;
  uint16_t port_;
  const std::string url_path_ = "api/server.dll";
  std::string user_name_;
  std::string password_;
  platform::HttpClient http_;
  mutable std::mutex cache_mutex_;
  std::map<std::string, nlohmann::json> cache_;
  int next_cache_item_ = 0;
};

}  // namespace service
