// Client of the service's server class TServerMethods1: one REST command per
// method, created and prepared on the method's first call.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/datetime.h"
#include "platform/memory_stream.h"
#include "service/rest_connection.h"

namespace service {

// The framework's client base: the connection and the instance-owner flag.
class RestClientBase {
 public:
  RestClientBase(TDSRestConnection& connection, bool instance_owner)
      : FConnection(&connection), FInstanceOwner(instance_owner) {}
  virtual ~RestClientBase() = default;
  RestClientBase(const RestClientBase&) = delete;
  RestClientBase& operator=(const RestClientBase&) = delete;

  bool InstanceOwner() const { return FInstanceOwner; }

 protected:
  TDSRestConnection* FConnection;
  bool FInstanceOwner;
};

// A stream argument. A borrowed stream stays the caller's; a stream handed
// over as unique_ptr passes to the command, which releases it.
class StreamArg {
 public:
  StreamArg(platform::MemoryStream& borrowed) : borrowed_(&borrowed) {}  // NOLINT: implicit
  StreamArg(std::unique_ptr<platform::MemoryStream> owned)               // NOLINT: implicit
      : owned_(std::move(owned)) {}

  // Gives the stream to `parameter`: as a loan or handed over.
  void PassTo(RestParameter& parameter) {
    if (owned_) {
      parameter.SetStream(std::move(owned_));
    } else if (borrowed_) {
      parameter.SetStream(*borrowed_);
    } else {
      throw RestAnswerError("No stream was given");
    }
  }

 private:
  platform::MemoryStream* borrowed_ = nullptr;
  std::unique_ptr<platform::MemoryStream> owned_;
};

// A JSON array answered by the service. With an instance-owner client it is
// the command's (valid until the same method is called again or the client is
// released); otherwise this holder owns it.
class JsonArrayResult {
 public:
  explicit JsonArrayResult(const nlohmann::json& borrowed) : value_(&borrowed) {}
  explicit JsonArrayResult(std::unique_ptr<nlohmann::json> owned)
      : owned_(std::move(owned)), value_(owned_.get()) {}
  const nlohmann::json& Value() const { return *value_; }
  bool Owned() const { return owned_ != nullptr; }

 private:
  std::unique_ptr<nlohmann::json> owned_;
  const nlohmann::json* value_;
};

// Reference to a JSON array kept in the connection's cache.
class CachedJsonArray {
 public:
  CachedJsonArray(const TDSRestConnection& connection, std::string path)
      : connection_(&connection), path_(std::move(path)) {}
  const std::string& Path() const { return path_; }
  // The array, or nullptr when the cache holds no such item.
  const nlohmann::json* GetValue() const { return connection_->CacheItem(path_); }

 private:
  const TDSRestConnection* connection_;
  std::string path_;
};

}  // namespace service

class TServerMethods1Client : public service::RestClientBase {
 public:
  // Instance owner true.
  explicit TServerMethods1Client(service::TDSRestConnection& ARestConnection);
  TServerMethods1Client(service::TDSRestConnection& ARestConnection, bool AInstanceOwner);
  ~TServerMethods1Client() override;

  std::string ClientIP(const std::string& ARequestFilter = "");
  std::string ReverseGeo(const std::string& value, const std::string& ARequestFilter = "");
  service::JsonArrayResult ListSivrekFirmware(const std::string& id, const std::string& hw,
                                              const std::string& ARequestFilter = "");
  service::CachedJsonArray ListSivrekFirmware_Cache(const std::string& id, const std::string& hw,
                                                    const std::string& ARequestFilter = "");
  bool OkSivrekFirmware(const std::string& hw, const std::string& version,
                        const std::string& ARequestFilter = "");
  TDateTime DatabaseDate(const std::string& ARequestFilter = "");
  bool Upload(const std::string& Filename, service::StreamArg Data,
              const std::string& ARequestFilter = "");
  bool UploadChunk(const std::string& Filename, int32_t Offset, bool Last, service::StreamArg Data,
                   const std::string& ARequestFilter = "");

  // How many commands this client has created (each is prepared once).
  int CommandsCreated() const { return commands_created_; }

 private:
  service::RestCommand& Command(std::unique_ptr<service::RestCommand>& reference,
                                const char* request_type, const char* text,
                                std::vector<service::RestParamDeclaration> declarations);

  std::unique_ptr<service::RestCommand> FClientIPCommand;
  std::unique_ptr<service::RestCommand> FReverseGeoCommand;
  std::unique_ptr<service::RestCommand> FListSivrekFirmwareCommand;
  std::unique_ptr<service::RestCommand> FListSivrekFirmwareCommand_Cache;
  std::unique_ptr<service::RestCommand> FOkSivrekFirmwareCommand;
  std::unique_ptr<service::RestCommand> FDatabaseDateCommand;
  std::unique_ptr<service::RestCommand> FUploadCommand;
  std::unique_ptr<service::RestCommand> FUploadChunkCommand;
  int commands_created_ = 0;
};
