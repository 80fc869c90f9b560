// A libzip data source that reads one file from disk only when libzip asks
// for its data, which it does while the archive is being closed.
#pragma once

#include <zip.h>

#include <exception>
#include <functional>
#include <string>

namespace app {

// Creates the source for the file at `path`, stored as `entry_name`.
// `before_read` runs once, right before the file is opened. A failure (the
// file cannot be opened or read, is not a regular file, or `before_read`
// throws) makes libzip fail and is recorded in `*failure` if nothing was
// recorded there before; `*failure` must outlive the source. Returns null if
// libzip cannot create the source.
zip_source_t* CreateFileEntrySource(zip_t* archive, std::string path, std::string entry_name,
                                    std::function<void()> before_read, std::exception_ptr* failure);

}  // namespace app
