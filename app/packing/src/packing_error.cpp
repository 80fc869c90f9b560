/*
 * Turns an errno value into text through the generic category and wraps it in a PackingError.
 */
#include "packing_error.h"

#include <system_error>

namespace app {

PackingError SystemPackingError(const std::string& what, const std::string& name,
                                int error_number) {
  return PackingError(what + " \"" + name + "\": " + std::generic_category().message(error_number));
}

}  // namespace app
