/*
 * Offers server methods as typed calls. Each call gets its command from Command, sets the inputs
 * by position, executes it and reads the return value, whose index equals the number of inputs.
 * Commands are made on first use and kept, so later calls overwrite the values of the same
 * parameters. Nothing here locks them, so two threads must not make the same call on one client at
 * the same time. Failures reach the caller as exceptions.
 */
#include "service/server_methods_client.h"

using service::RestDataType;
using service::RestParamDeclaration;
using service::RestParamDirection;

namespace {

constexpr auto kIn = RestParamDirection::Input;
constexpr auto kReturn = RestParamDirection::ReturnValue;

RestParamDeclaration In(const char* name, RestDataType type, const char* type_name) {
  return {name, kIn, type, type_name};
}
RestParamDeclaration Returns(RestDataType type, const char* type_name) {
  // The return value needs no name because it is found by its position, which must be the last in
  // the list.
  return {"", kReturn, type, type_name};
}

}  // namespace

// Without a flag the client counts as instance owner, which decides in ListSivrekFirmware who
// keeps the JSON document.
TServerMethods1Client::TServerMethods1Client(service::TDSRestConnection& ARestConnection)
    : TServerMethods1Client(ARestConnection, true) {}

TServerMethods1Client::TServerMethods1Client(service::TDSRestConnection& ARestConnection,
                                             bool AInstanceOwner)
    : RestClientBase(ARestConnection, AInstanceOwner) {}

// The commands are released by their unique_ptr members, before the base part.
TServerMethods1Client::~TServerMethods1Client() = default;

// The slot passed as reference belongs to one server method. Request type, text and declarations
// take effect only while it is empty; later calls pass them again, but the command made first is
// returned unchanged.
service::RestCommand& TServerMethods1Client::Command(
    std::unique_ptr<service::RestCommand>& reference, const char* request_type, const char* text,
    std::vector<RestParamDeclaration> declarations) {
  if (!reference) {
    auto command = FConnection->CreateCommand();
    command->RequestType = request_type;
    command->Text = text;
    command->Prepare(std::move(declarations));
    // The slot is filled only once the command is prepared. If a step before this throws, it stays
    // empty and the next call starts afresh.
    reference = std::move(command);
    ++commands_created_;
  }
  return *reference;
}

std::string TServerMethods1Client::ClientIP(const std::string& ARequestFilter) {
  auto& command = Command(FClientIPCommand, "GET", "TServerMethods1.ClientIP",
                          {Returns(RestDataType::String, "string")});
  command.Execute(ARequestFilter);
  return command.Parameter(0).AsString();
}

std::string TServerMethods1Client::ReverseGeo(const std::string& value,
                                              const std::string& ARequestFilter) {
  auto& command = Command(
      FReverseGeoCommand, "GET", "TServerMethods1.ReverseGeo",
      {In("value", RestDataType::String, "string"), Returns(RestDataType::String, "string")});
  command.Parameter(0).SetString(value);
  command.Execute(ARequestFilter);
  return command.Parameter(1).AsString();
}

service::JsonArrayResult TServerMethods1Client::ListSivrekFirmware(
    const std::string& id, const std::string& hw, const std::string& ARequestFilter) {
  auto& command =
      Command(FListSivrekFirmwareCommand, "GET", "TServerMethods1.ListSivrekFirmware",
              {In("id", RestDataType::String, "string"), In("hw", RestDataType::String, "string"),
               Returns(RestDataType::JsonValue, "TJSONArray")});
  command.Parameter(0).SetString(id);
  command.Parameter(1).SetString(hw);
  command.Execute(ARequestFilter);
  service::RestParameter& result = command.Parameter(2);
  // A JsonValue parameter takes any kind of JSON, so StoreResult lets an object or a number
  // through and the array test has to be made here.
  if (!result.AsJson().is_array()) {
    throw service::RestAnswerError(
        "TServerMethods1.ListSivrekFirmware: the result is not a "
        "JSON array");
  }
  // For an instance owner the document stays in the command's parameter, where the next call of
  // this method replaces it. Otherwise TakeJson moves it out and ownership passes to the result.
  if (FInstanceOwner) return service::JsonArrayResult(result.AsJson());
  return service::JsonArrayResult(result.TakeJson());
}

// Sends the same request as ListSivrekFirmware but needs a command of its own, because its return
// value is declared as a string: ExecuteCache puts the cache path there and leaves the JSON with
// the connection.
service::CachedJsonArray TServerMethods1Client::ListSivrekFirmware_Cache(
    const std::string& id, const std::string& hw, const std::string& ARequestFilter) {
  auto& command =
      Command(FListSivrekFirmwareCommand_Cache, "GET", "TServerMethods1.ListSivrekFirmware",
              {In("id", RestDataType::String, "string"), In("hw", RestDataType::String, "string"),
               Returns(RestDataType::String, "String")});
  command.Parameter(0).SetString(id);
  command.Parameter(1).SetString(hw);
  command.ExecuteCache(ARequestFilter);
  // A path means something only to the connection that stored the item, so the two are handed on
  // together.
  return service::CachedJsonArray(*FConnection, command.Parameter(2).AsString());
}

bool TServerMethods1Client::OkSivrekFirmware(const std::string& hw, const std::string& version,
                                             const std::string& ARequestFilter) {
  auto& command = Command(
      FOkSivrekFirmwareCommand, "GET", "TServerMethods1.OkSivrekFirmware",
      {In("hw", RestDataType::String, "string"), In("version", RestDataType::String, "string"),
       Returns(RestDataType::Boolean, "Boolean")});
  command.Parameter(0).SetString(hw);
  command.Parameter(1).SetString(version);
  command.Execute(ARequestFilter);
  // Only a real JSON boolean gets this far, so false is the server's own answer and not a sign of
  // a failed call.
  return command.Parameter(2).AsBoolean();
}

TDateTime TServerMethods1Client::DatabaseDate(const std::string& ARequestFilter) {
  auto& command = Command(FDatabaseDateCommand, "GET", "TServerMethods1.DatabaseDate",
                          {Returns(RestDataType::DateTime, "TDateTime")});
  // The date arrives as text and is parsed while the result is stored, so a malformed one makes
  // Execute throw, not AsDateTime.
  command.Execute(ARequestFilter);
  return command.Parameter(0).AsDateTime();
}

bool TServerMethods1Client::Upload(const std::string& Filename, service::StreamArg Data,
                                   const std::string& ARequestFilter) {
  // POST, since the stream travels as the request body while Filename goes into the URL path.
  auto& command = Command(
      FUploadCommand, "POST", "TServerMethods1.\"Upload\"",
      {In("Filename", RestDataType::String, "string"), In("Data", RestDataType::Stream, "TStream"),
       Returns(RestDataType::Boolean, "Boolean")});
  command.Parameter(0).SetString(Filename);
  // The stream must be in its slot before Execute, because Send throws when a declared stream
  // input is missing.
  Data.PassTo(command.Parameter(1));
  command.Execute(ARequestFilter);
  return command.Parameter(2).AsBoolean();
}

// For "a.bin", 4096 and false the path ends in /a.bin/4096/false, with Data as the body. The
// stream takes no path segment but still counts as parameter 3, so the return value is number 4.
bool TServerMethods1Client::UploadChunk(const std::string& Filename, int32_t Offset, bool Last,
                                        service::StreamArg Data,
                                        const std::string& ARequestFilter) {
  auto& command = Command(
      FUploadChunkCommand, "POST", "TServerMethods1.\"UploadChunk\"",
      {In("Filename", RestDataType::String, "string"),
       In("Offset", RestDataType::Integer, "Integer"), In("Last", RestDataType::Boolean, "Boolean"),
       In("Data", RestDataType::Stream, "TStream"), Returns(RestDataType::Boolean, "Boolean")});
  command.Parameter(0).SetString(Filename);
  command.Parameter(1).SetInt32(Offset);
  command.Parameter(2).SetBoolean(Last);
  Data.PassTo(command.Parameter(3));
  command.Execute(ARequestFilter);
  return command.Parameter(4).AsBoolean();
}
