// The store's file operations: every file is written whole to a temporary file in its folder,
// flushed to the disk, renamed over the old one and the folder flushed, so that a crash or a
// full disk leaves the old file or the new one, never half of one. Failures throw StoreFailure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::store_files {

// Makes `path` and the folders above it.
void MakeFolders(const std::string& path);
// Writes `bytes` as the file `path` atomically.
void WriteFileAtomically(const std::string& path, const uint8_t* bytes, std::size_t size);
void WriteFileAtomically(const std::string& path, const std::string& text);
// Flushes a folder's entries (a rename in it) to the disk.
void SyncFolder(const std::string& path);
// Renames a folder and flushes the folder it lies in.
void RenameFolder(const std::string& from, const std::string& to);
// The whole file; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const uint8_t* bytes, std::size_t size);

}  // namespace host::store_files
