#include "device/base/device_error.h"

#include <cxxabi.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <ios>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <system_error>
#include <typeinfo>
#include <variant>

namespace {

struct StandardError {
  // A reference, because type_info cannot be copied; the object it refers to lives until the
  // program ends.
  const std::type_info& type;
  const char* name;
};

// Matched by exact type, so a subclass from elsewhere keeps its own name.
const StandardError kStandardErrors[] = {
    {typeid(std::exception), "std::exception"},
    {typeid(std::logic_error), "std::logic_error"},
    {typeid(std::invalid_argument), "std::invalid_argument"},
    {typeid(std::domain_error), "std::domain_error"},
    {typeid(std::length_error), "std::length_error"},
    {typeid(std::out_of_range), "std::out_of_range"},
    {typeid(std::future_error), "std::future_error"},
    {typeid(std::runtime_error), "std::runtime_error"},
    {typeid(std::range_error), "std::range_error"},
    {typeid(std::overflow_error), "std::overflow_error"},
    {typeid(std::underflow_error), "std::underflow_error"},
    {typeid(std::regex_error), "std::regex_error"},
    {typeid(std::system_error), "std::system_error"},
    {typeid(std::ios_base::failure), "std::ios_base::failure"},
    {typeid(std::filesystem::filesystem_error), "std::filesystem::filesystem_error"},
    {typeid(std::bad_alloc), "std::bad_alloc"},
    {typeid(std::bad_array_new_length), "std::bad_array_new_length"},
    {typeid(std::bad_cast), "std::bad_cast"},
    {typeid(std::bad_any_cast), "std::bad_any_cast"},
    {typeid(std::bad_typeid), "std::bad_typeid"},
    {typeid(std::bad_function_call), "std::bad_function_call"},
    {typeid(std::bad_optional_access), "std::bad_optional_access"},
    {typeid(std::bad_variant_access), "std::bad_variant_access"},
    {typeid(std::bad_weak_ptr), "std::bad_weak_ptr"},
    {typeid(std::bad_exception), "std::bad_exception"},
};

// The class name of an error from outside this program and the standard
// library.
std::string DemangledName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  // With a null buffer the demangler allocates the result with malloc, so it must be released with
  // free, not delete.
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  // If demangling fails, the raw mangled name is returned.
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string ErrorTypeName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const platform::NamedError*>(&error)) return own->TypeName();
  for (const StandardError& known : kStandardErrors) {
    if (typeid(error) == known.type) return known.name;
  }
  return DemangledName(error);
}
