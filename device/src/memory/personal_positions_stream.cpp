// The personal position list as a stream of raw FileRecords, for saving or sending.
#include <algorithm>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::PersonalCamToStream(std::unique_ptr<platform::MemoryStream>& Stream) {
  if (NumPC <= 0) return false;
  Stream = std::make_unique<platform::MemoryStream>();
  const std::size_t count = std::min(static_cast<std::size_t>(NumPC), PersonalCamList.size());
  bool written = false;
  for (std::size_t k = 0; k < count; ++k) {
    const FileRecord& record = PersonalCamList[k];
    if ((record.Flags & 0x01) == 0) continue;
    const auto bytes = RecordBytes(record);
    Stream->Write(bytes.data(), bytes.size());
    written = true;
  }
  Stream->Seek(0);
  return written;
}
