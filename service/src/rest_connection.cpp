/*
 * Carries out a server method call over HTTP: inputs become URL path segments or the request body,
 * and the first element of the result array becomes the return value. A RestCommand has to be
 * prepared, then filled, then executed; it builds the request and hands it to TDSRestConnection,
 * which adds the credentials, sends it and wipes its copies of them. RestParameter keeps its value
 * in a variant, and the typed readers throw when another kind is stored. ExecuteCache instead
 * leaves the result in the connection's cache and hands back only its path.
 */
#include "service/rest_connection.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "build_settings.h"
#include "platform/net/url.h"
#include "service/rest_answer.h"
#include "service/secret_vault.h"

namespace service {
namespace {

// "YYYY-MM-DD HH:MM:SS.zzz", the form of date-times on the wire.
std::string DateTimeText(TDateTime value) {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(value, date, time);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year, date.month,
                date.day, time.hour, time.minute, time.second, time.millisecond);
  return text;
}

// Reads the wire form with or without milliseconds; out is written only on success, so a caller's
// value survives a bad text.
bool ParseDateTime(const std::string& text, TDateTime& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  char tail = 0;
  // The last %c catches left-over text after the milliseconds. A full value gives 7 fields and one
  // without milliseconds 6, but ".1234" is read as 123 plus the tail '4', which makes 8 and is
  // refused.
  const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &year, &month, &day,
                                 &hour, &minute, &second, &millisecond, &tail);
  if (fields != 6 && fields != 7) return false;
  TDateTime date = 0;
  TDateTime time = 0;
  if (!platform::TryEncodeDate(year, month, day, date)) return false;
  if (!platform::TryEncodeTime(hour, minute, second, millisecond, time)) return false;
  out = date + time;
  return true;
}

// One path segment; "." and ".." are written as %2E so that nothing on the
// way reads them as steps in the path.
std::string PathSegment(const std::string& text) {
  // Only a text made of nothing but dots is treated here: ".." becomes "%2E%2E", while "a.b" holds
  // other characters and is encoded the usual way.
  if (!text.empty() && text.find_first_not_of('.') == std::string::npos) {
    std::string encoded;
    for (std::size_t i = 0; i < text.size(); ++i) encoded += "%2E";
    return encoded;
  }
  return platform::PercentEncode(text);
}

const char* KindName(RestDataType type) {
  switch (type) {
    case RestDataType::Boolean:
      return "Boolean";
    case RestDataType::Integer:
      return "Integer";
    case RestDataType::DateTime:
      return "date-time";
    case RestDataType::String:
      return "string";
    case RestDataType::Stream:
      return "stream";
    case RestDataType::JsonValue:
      return "JSON value";
  }
  return "value";
}

}  // namespace

// ---- RestParameter ---------------------------------------------------------

void RestParameter::SetStream(platform::MemoryStream& borrowed) {
  // Only the pointer is kept. The caller still owns the stream and must keep it alive until the
  // request has been sent.
  value_ = &borrowed;
}

void RestParameter::SetStream(std::unique_ptr<platform::MemoryStream> owned) {
  // This overload takes the stream over and holds it until the parameter gets another value or is
  // destroyed, which for a reused command can be long after the call.
  value_ = std::move(owned);
}

const std::string& RestParameter::AsString() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  throw RestAnswerError("The value of '" + declaration_.Name + "' is not a string");
}

int32_t RestParameter::AsInt32() const {
  if (const auto* number = std::get_if<int32_t>(&value_)) return *number;
  throw RestAnswerError("The value of '" + declaration_.Name + "' is not an Integer");
}

bool RestParameter::AsBoolean() const {
  if (const auto* flag = std::get_if<bool>(&value_)) return *flag;
  throw RestAnswerError("The value of '" + declaration_.Name + "' is not a Boolean");
}

TDateTime RestParameter::AsDateTime() const {
  if (const auto* date = std::get_if<DateTimeValue>(&value_)) return date->value;
  throw RestAnswerError("The value of '" + declaration_.Name + "' is not a date-time");
}

const nlohmann::json& RestParameter::AsJson() const {
  if (const auto* json = std::get_if<std::unique_ptr<nlohmann::json>>(&value_)) {
    // The variant can hold this kind with a null pointer inside, so the pointer is tested as well.
    if (*json) return **json;
  }
  throw RestAnswerError("The value of '" + declaration_.Name + "' is not a JSON value");
}

// Moves the document out and leaves the parameter without a value, so a second call throws. The
// pointer is taken before the variant is reset; the other way round the reset would destroy the
// document.
std::unique_ptr<nlohmann::json> RestParameter::TakeJson() {
  if (auto* json = std::get_if<std::unique_ptr<nlohmann::json>>(&value_)) {
    std::unique_ptr<nlohmann::json> taken = std::move(*json);
    value_ = std::monostate{};
    if (taken) return taken;
  }
  throw RestAnswerError("The value of '" + declaration_.Name + "' is not a JSON value");
}

// The caller must not delete what it gets, whichever way the stream was set. Null means that no
// stream is stored, and Send turns that into an error.
platform::MemoryStream* RestParameter::Stream() const {
  if (const auto* borrowed = std::get_if<platform::MemoryStream*>(&value_)) return *borrowed;
  if (const auto* owned = std::get_if<std::unique_ptr<platform::MemoryStream>>(&value_)) {
    return owned->get();
  }
  return nullptr;
}

// Gives the value in the form it takes in the URL path. A parameter that was never set, or that
// holds a stream, ends in the exception, while a null JSON pointer is written as "null".
std::string RestParameter::PathText() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value_)) return std::to_string(*number);
  if (const auto* flag = std::get_if<bool>(&value_)) return *flag ? "true" : "false";
  if (const auto* date = std::get_if<DateTimeValue>(&value_)) return DateTimeText(date->value);
  if (const auto* json = std::get_if<std::unique_ptr<nlohmann::json>>(&value_)) {
    return *json ? (*json)->dump() : std::string("null");
  }
  throw RestAnswerError("The input '" + declaration_.Name + "' has no value");
}

// ---- RestCommand -----------------------------------------------------------

void RestCommand::Prepare(std::vector<RestParamDeclaration> declarations) {
  // The old parameters go together with their values, so a reference obtained earlier from this
  // command is no longer valid.
  parameters_.clear();
  for (auto& declaration : declarations) parameters_.emplace_back(std::move(declaration));
  prepared_ = true;
}

RestParameter& RestCommand::ReturnValue() {
  // A return value has to be declared last; neither this method nor Execute looks for it anywhere
  // else.
  if (parameters_.empty() ||
      parameters_.back().Declaration().Direction != RestParamDirection::ReturnValue) {
    throw RestAnswerError("The command " + Text + " declares no return value");
  }
  return parameters_.back();
}

// Splits Text at its first dot into class and method and appends the inputs in the order of their
// declarations. With Text "A.B" and the inputs 5 and true, the path ends in
// /datasnap/rest/A/B/5/true.
std::string RestCommand::RequestUrl(const std::string& request_filter) const {
  const std::size_t dot = Text.find('.');
  if (dot == std::string::npos) throw RestAnswerError("Not a server method: " + Text);
  std::string url = connection_.BaseUrl() + "/datasnap/rest/" +
                    platform::PercentEncode(Text.substr(0, dot)) + "/" +
                    platform::PercentEncode(Text.substr(dot + 1));
  for (const RestParameter& parameter : parameters_) {
    const RestParamDeclaration& declaration = parameter.Declaration();
    if (declaration.Direction != RestParamDirection::Input) continue;
    // A stream travels as the request body, which Send fills in.
    if (declaration.DataType == RestDataType::Stream) continue;
    url += "/" + PathSegment(parameter.PathText());
  }
  // The filter goes in as it stands, so the caller must already have encoded it.
  if (!request_filter.empty()) url += "?" + request_filter;
  return url;
}

nlohmann::json RestCommand::Send(const std::string& request_filter) {
  if (!prepared_) throw RestAnswerError("The command " + Text + " was not prepared");
  platform::HttpExchange exchange;
  exchange.Method = RequestType;
  exchange.Url = RequestUrl(request_filter);
  exchange.Headers.push_back("Accept: application/json");
  for (const RestParameter& parameter : parameters_) {
    const RestParamDeclaration& declaration = parameter.Declaration();
    if (declaration.Direction != RestParamDirection::Input ||
        declaration.DataType != RestDataType::Stream) {
      continue;
    }
    const platform::MemoryStream* stream = parameter.Stream();
    if (!stream) throw RestAnswerError("The stream input '" + declaration.Name + "' is missing");
    // A request has one body, so a command may declare at most one stream input; a second would
    // replace the first.
    exchange.Body = stream->Data();
    exchange.BodySize = stream->Size();
    exchange.Headers.push_back("Content-Type: application/octet-stream");
  }

  const platform::HttpResponse response = connection_.Send(std::move(exchange));
  return DecodeRestAnswer(Text, response.Status, response.Body);
}

// Checks the JSON kind strictly against the declared type and converts nothing: the string "1" is
// refused for an Integer. On a mismatch it throws before the target is touched.
void RestCommand::StoreResult(RestParameter& target, const nlohmann::json& value) {
  const RestDataType type = target.Declaration().DataType;
  const std::string wrong = Text + ": the result is not a " + KindName(type) + ": " + value.dump();
  switch (type) {
    case RestDataType::Boolean:
      if (!value.is_boolean()) throw RestAnswerError(wrong);
      target.SetBoolean(value.get<bool>());
      return;
    case RestDataType::Integer: {
      if (!value.is_number_integer()) throw RestAnswerError(wrong);
      const auto number = value.get<int64_t>();
      // The number is read as 64 bits first, so 2147483648 is refused here instead of being cut
      // down to a negative 32-bit value.
      if (number < INT32_MIN || number > INT32_MAX) throw RestAnswerError(wrong);
      target.SetInt32(static_cast<int32_t>(number));
      return;
    }
    case RestDataType::DateTime: {
      TDateTime date = 0;
      if (!value.is_string() || !ParseDateTime(value.get<std::string>(), date)) {
        throw RestAnswerError(wrong);
      }
      target.SetDateTime(date);
      return;
    }
    case RestDataType::String:
      if (!value.is_string()) throw RestAnswerError(wrong);
      target.SetString(value.get<std::string>());
      return;
    case RestDataType::JsonValue:
      target.SetJson(value);
      return;
    case RestDataType::Stream:
      throw RestAnswerError(Text + ": stream results are not supported");
  }
}

void RestCommand::Execute(const std::string& request_filter) {
  const nlohmann::json result = Send(request_filter);
  const bool has_return = !parameters_.empty() && parameters_.back().Declaration().Direction ==
                                                      RestParamDirection::ReturnValue;
  // Send has already thrown if the service reported an error, so a command without a return value
  // has nothing left to do.
  if (!has_return) return;
  if (result.empty()) throw RestAnswerError(Text + ": the result is empty");
  StoreResult(parameters_.back(), result[0]);
}

void RestCommand::ExecuteCache(const std::string& request_filter) {
  nlohmann::json result = Send(request_filter);
  if (result.empty()) throw RestAnswerError(Text + ": the result is empty");
  // The return value must be declared as a string because it receives the cache path, not the
  // result. ReturnValue is evaluated before its argument, so a command that declares none throws
  // before an item enters the cache.
  ReturnValue().SetString(connection_.CacheStore(std::move(result[0])));
}

// ---- TDSRestConnection --------------------------------------------------------

TDSRestConnection::TDSRestConnection()
    : host_(build_settings::kRestHost), port_(build_settings::kRestPort) {}

TDSRestConnection::~TDSRestConnection() {
  WipeString(user_name_);
  WipeString(password_);
}

// Taken by reference and copied once: a by-value parameter would leave a second,
// unwiped copy of a short credential behind on the stack.
void TDSRestConnection::SetUserName(const std::string& user_name) {
  // The old name is wiped first, because assign may move to a larger buffer and release the former
  // one with its text still in it.
  WipeString(user_name_);
  user_name_.assign(user_name);
}

void TDSRestConnection::SetPassword(const std::string& password) {
  WipeString(password_);
  password_.assign(password);
}

void TDSRestConnection::SetOnValidateCertificate(platform::CertificateValidationEvent handler) {
  http_.SetOnValidateServerCertificate(std::move(handler));
}

void TDSRestConnection::SetExtraTrustFile(std::string path) {
  http_.SetExtraTrustFile(std::move(path));
}

void TDSRestConnection::SetTimeouts(int64_t connect_ms, int64_t idle_ms) {
  http_.SetTimeouts(connect_ms, idle_ms);
}

std::unique_ptr<RestCommand> TDSRestConnection::CreateCommand() {
  // The command works through this connection, so it must not outlive it.
  return std::make_unique<RestCommand>(*this);
}

std::string TDSRestConnection::BaseUrl() const {
  const bool bracket = host_.find(':') != std::string::npos;  // IPv6 literal
  return protocol_ + "://" + (bracket ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_) +
         "/" + url_path_;
}

// The credentials are added here, not by the command, and are wiped from the exchange on both ways
// out. The catch block rethrows, so the caller still sees the failure.
platform::HttpResponse TDSRestConnection::Send(platform::HttpExchange exchange) {
  exchange.UserName = user_name_;
  exchange.Password = password_;
  platform::HttpResponse response;
  try {
    response = http_.Execute(exchange);
  } catch (...) {
    WipeString(exchange.UserName);
    WipeString(exchange.Password);
    throw;
  }
  WipeString(exchange.UserName);
  WipeString(exchange.Password);
  return response;
}

std::string TDSRestConnection::CacheStore(nlohmann::json value) {
  std::lock_guard lock(cache_mutex_);
  // The counter moves on under the same lock as the insert, so two threads cannot be given the
  // same path.
  const std::string path = "/datasnap/cache/" + std::to_string(next_cache_item_++);
  cache_[path] = std::move(value);
  return path;
}

const nlohmann::json* TDSRestConnection::CacheItem(const std::string& path) const {
  std::lock_guard lock(cache_mutex_);
  const auto found = cache_.find(path);
  // The pointer leads into the cache itself and is used after the lock is gone, so it holds only
  // as long as the entry stays there.
  return found == cache_.end() ? nullptr : &found->second;
}

}  // namespace service
