// Files written whole: the bytes go to a temporary file in the same folder, are flushed to the
// disk and renamed over the file, and the folder is flushed, so that a full disk, a crash or a
// killed program leaves the earlier file or the new one, never a cut one. Every file a host
// writes for the user, and the unit's store, is written this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Writes `size` bytes as the file `path`, replacing it whole. 0 when written, else the errno of
// the step that failed (ENOSPC, EFBIG, EACCES, EISDIR ...); then the temporary file is gone and
// an earlier file at `path` is as it was. A symbolic link is followed (the file it names is
// replaced, the link kept); an earlier file keeps its permissions, a new one gets 0666 less the
// umask. A device or pipe at `path` (/dev/null), and a file named through /dev or /proc
// (/dev/stdout on a shell's "> out"), is written straight, every write and the close checked.
[[nodiscard]] int WriteWholeFile(const std::string& path, const uint8_t* bytes, std::size_t size);
[[nodiscard]] int WriteWholeFile(const std::string& path, std::string_view text);

// Flushes a folder's entries (a file made or renamed in it) to the disk; 0 or the errno.
[[nodiscard]] int SyncFolder(const std::string& path);

// A file size limit (RLIMIT_FSIZE) ends a process with SIGXFSZ at the write that passes it;
// ignored, that write fails with EFBIG and is reported like a full disk. Called by every writer
// here; idempotent.
void ReportFileSizeLimitAsError();

}  // namespace platform
