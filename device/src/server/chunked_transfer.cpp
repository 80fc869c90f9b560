// Sending a stream to the support service: whole (Upload) or cut into chunks
// of at most ChunkSize bytes (UploadLarge), from which the service assembles
// the file.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "device/base/device_error.h"
#include "device/pathvane_sivrek.h"
#include "service/server_methods_client.h"

namespace {

// Chunks are copied out of the source through a buffer of this size.
constexpr std::size_t kCopyBufferSize = 1048576;

// Offsets travel as 32-bit signed integers.
constexpr int64_t kLargestUploadSize = std::numeric_limits<int32_t>::max();

class UploadStreamError : public DeviceError {
 public:
  explicit UploadStreamError(const std::string& message)
      : DeviceError("UploadStreamError", message) {}
};

// Copies the next `count` bytes of `source` (from its position, which
// advances) to the end of `target` through `buffer`.
void CopyNextBytes(platform::MemoryStream& source, platform::MemoryStream& target,
                   std::size_t count, std::vector<uint8_t>& buffer) {
  while (count > 0) {
    const std::size_t step = std::min(count, buffer.size());
    const std::size_t read = source.Read(buffer.data(), step);
    if (read != step) throw UploadStreamError("Stream read error");
    target.Write(buffer.data(), read);
    count -= read;
  }
}

}  // namespace

bool TPathvaneSivrek::Upload(const std::string& Filename, platform::MemoryStream* Stream) {
  if (!Rest || !Stream) return false;
  Stream->Seek(0);
  // Instance owner false: the stream stays ours; the client is released on
  // every way out of this scope.
  TServerMethods1Client client(*Rest, false);
  return client.Upload(Filename, *Stream);
}

bool TPathvaneSivrek::UploadLarge(const std::string& Filename, platform::MemoryStream* Stream,
                                  const TUploadProgress& AOnProgress) {
  if (!Rest || !Stream) return false;
  Stream->Seek(0);
  const auto Total = static_cast<int64_t>(Stream->Size());
  // Wrong offsets would make the service assemble a broken file; nothing is
  // sent for a stream whose offsets do not fit.
  if (Total > kLargestUploadSize) {
    throw UploadStreamError("The stream is too large for 32-bit chunk offsets (" +
                            std::to_string(Total) + " bytes)");
  }
  if (AOnProgress) AOnProgress(0, Total);

  TServerMethods1Client client(*Rest, false);
  std::vector<uint8_t> copy_buffer(kCopyBufferSize);
  int64_t Offset = 0;
  do {
    const int64_t N = std::min(Total - Offset, ChunkSize);
    // The chunk is released at the end of each round, also when the call
    // raises an error.
    platform::MemoryStream chunk;
    if (N >= 1) CopyNextBytes(*Stream, chunk, static_cast<std::size_t>(N), copy_buffer);
    chunk.Seek(0);
    const int64_t Next = Offset + N;
    const bool Last = Next >= Total;
    if (!client.UploadChunk(Filename, static_cast<int32_t>(Offset), Last, chunk)) return false;
    if (AOnProgress) AOnProgress(Next, Total);
    Offset = Next;
  } while (Offset < Total);
  return true;
}
