// Downloading one Sivrek database: the archive from "sivrek/", its flash image
// checked and trimmed to the areas the catalogue says it needs. Also the
// archives' dates and the service's date of the current database.
#include <exception>

#include "device/pathvane_sivrek.h"
#include "server/server_fetch.h"
#include "server/zip_member.h"
#include "service/net_http_client.h"
#include "service/server_methods_client.h"

namespace {

constexpr uint8_t kStolenArea = static_cast<uint8_t>(FlashAreaType::Stolen);

}  // namespace

bool TPathvaneSivrek::DownloadDatabase(int32_t DB) {
  if (!DatabaseListUsed || Http == nullptr) return false;
  if (DB < 0 || static_cast<std::size_t>(DB) >= DatabaseList.size()) return false;
  DatabaseListStruct& entry = DatabaseList[static_cast<std::size_t>(DB)];
  if (entry.Downloaded) return true;

  ShowMemo("Laddar hem databas...");
  zip_member::Member member;
  try {
    const server_fetch::AuthScope auth(*this);
    std::vector<uint8_t> archive;
    std::string reason;
    if (!server_fetch::FetchBody(*Http, WebServer + "sivrek/" + entry.ZipFilename,
                                 server_fetch::kArchiveMaxBody, archive, reason)) {
      ErrorString = entry.ZipFilename + " gick inte att hämta: " + reason;
      return false;
    }
    entry.Filesize = static_cast<uint32_t>(archive.size());
    member = zip_member::ReadMember(archive, entry.Filename, kDatabaseBufferSize);
    entry.FileDate = ZipFileDateToDateTime(member.dos_time);
  } catch (const std::exception&) {
    return false;
  }

  entry.AllocateBuffer();
  std::copy(member.bytes.begin(), member.bytes.end(), entry.buffer.begin());
  entry.memsize = static_cast<uint32_t>(member.bytes.size());
  const std::span<uint8_t> image(entry.buffer);
  auto give_up = [&entry] {
    entry.buffer.clear();
    entry.buffer.shrink_to_fit();
    return false;
  };
  if (!CheckFlash(image, false)) return give_up();

  // Every area the database does not need goes, except the stolen-unit area.
  for (std::size_t removed = 0;; ++removed) {
    const FlashMapEntry* extra = nullptr;
    for (const FlashMapEntry& area : SivrekFlashMap) {
      if (!area.MapData.InUse) continue;
      if (entry.RequiredArea[area.AreaType] == 0 && area.AreaType != kStolenArea) {
        extra = &area;
        break;
      }
    }
    if (extra == nullptr) break;
    // Each pass removes one type; more passes than index entries mean no progress.
    if (removed == kFlashIndexMaxEntries) return give_up();
    if (!RemoveSivrekFlashRecord(image, extra->AreaType, entry.memsize)) return give_up();
  }
  entry.TopAddress = FindSivrekFlashTopAddress(image);
  entry.Downloaded = true;
  return true;
}

TDateTime TPathvaneSivrek::ZipFileDateToDateTime(uint32_t ZipFileDate) {
  const uint32_t date = ZipFileDate >> 16;
  const uint32_t time = ZipFileDate & 0xFFFF;
  const auto year = static_cast<int>(1980 + (date >> 9));
  const auto month = static_cast<int>((date >> 5) & 0x0F);
  const auto day = static_cast<int>(date & 0x1F);
  const auto hour = static_cast<int>(time >> 11);
  const auto minute = static_cast<int>((time >> 5) & 0x3F);
  const auto second = static_cast<int>(2 * (time & 0x1F));
  return platform::EncodeDate(year, month, day) + platform::EncodeTime(hour, minute, second, 0);
}

TDateTime TPathvaneSivrek::DatabaseDate() {
  if (!Rest) return platform::EncodeDate(1899, 12, 31);
  TServerMethods1Client client(*Rest);
  return client.DatabaseDate();
}
