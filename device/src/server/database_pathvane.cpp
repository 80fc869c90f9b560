/*
 * Turns the zipped position file into the flash image of the unit. Convert unpacks the archive,
 * drops the records that lack flag bit 0x01, have an undecodable latitude or are not allowed for
 * the flash size, and packs the rest one after another behind the space kept for the configuration
 * record. That record is written last, because it holds the number of positions kept.
 */
#include "server/database_pathvane.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "protocol/protocol_text.h"
#include "server/zip_member.h"

namespace database_pathvane {

namespace {

constexpr std::size_t kHeaderSize = sizeof(CFG);
constexpr uint32_t kSmallFlash = 32768;
constexpr uint64_t kLargestMember = kDatabaseBufferSize;
// The largest member accepted cannot hold more positions than the unit's
// memory and the 16-bit count take.
static_assert(kLargestMember / sizeof(FileRecord) <= (kImageMemory - kHeaderSize) / sizeof(MemPos));
static_assert(kLargestMember / sizeof(FileRecord) <= 0xFFFF);

std::string TwoDigits(int value) {
  std::string text = protocol_text::Decimal(value);
  return text.size() < 2 ? "0" + text : text;
}

// The date, and the time unless it is midnight.
std::string DateTimeText(TDateTime value) {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(value, date, time);
  std::string text =
      protocol_text::Decimal(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day);
  if (time.hour != 0 || time.minute != 0 || time.second != 0) {
    text +=
        " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
  }
  return text;
}

// Below 32768 no record passes and above it every record does; at exactly 32768 only the codes se,
// no and dk pass, in upper or lower case.
bool CountryAllowed(const FileRecord& record, uint32_t flashsize) {
  if (flashsize < kSmallFlash) return false;
  if (flashsize > kSmallFlash) return true;
  std::string code;
  for (const char c : record.CountryCode) {
    if (c == 0) break;
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return code == "se" || code == "no" || code == "dk";
}

MemPos ToMemPos(const FileRecord& record) {
  MemPos position{};
  position.lat = record.Latitude;
  position.lon = record.Longitude;
  // Bearing fills the low four bits and three flags move to new places: Bearing 3 with Flags 0x06
  // gives 0x03 + 0x80 + 0x10 = 0x93.
  uint8_t flags = record.Bearing & 0x0F;
  if (record.Flags & 0x04) flags |= 0x80;
  if (record.Flags & 0x02) flags |= 0x10;
  if (record.Flags & 0x10) flags |= 0x40;
  position.memflags = flags;
  position.memspeed = static_cast<uint8_t>(static_cast<uint16_t>(record.SpeedLimit) & 0xFF);
  return position;
}

}  // namespace

void Convert(const std::vector<uint8_t>& archive, uint32_t flashsize, DatabaseListStruct& entry) {
  const zip_member::Member member = zip_member::ReadMember(archive, "", kLargestMember);
  entry.Filename = kImageName;
  entry.FileDate = TPathvaneSivrek::ZipFileDateToDateTime(member.dos_time);
  entry.Description = "Pathvane databas daterad " + DateTimeText(entry.FileDate);

  entry.AllocateBuffer();
  std::size_t taken = 0;
  // The division drops an incomplete record at the end.
  const std::size_t records = member.bytes.size() / sizeof(FileRecord);
  for (std::size_t i = 0; i < records; ++i) {
    FileRecord record;
    std::memcpy(&record, member.bytes.data() + i * sizeof(FileRecord), sizeof record);
    float latitude = 0;
    // The decoded latitude serves only as a test; ToMemPos stores the raw value.
    if ((record.Flags & 0x01) == 0 ||
        !TPathvaneSivrek::TryPic32ToFloat(record.Latitude, latitude) ||
        !CountryAllowed(record, flashsize)) {
      continue;
    }
    const MemPos position = ToMemPos(record);
    // Indexed by taken, not i, so skipped records leave no gap: if records 0 and 2 pass, they land
    // in slots 0 and 1.
    std::memcpy(entry.buffer.data() + kHeaderSize + taken * sizeof(MemPos), &position,
                sizeof position);
    ++taken;
  }

  CFG header{};
  header.MaxPos = static_cast<uint16_t>(taken);
  header.ConfigBits = 0;
  header.DisplayMode = 1;
  header.Brightness = 0;
  header.MemoryType = 5;
  header.CheckNumber = 0;
  header.Hi_Trigger = 0;
  header.Lo_Trigger = 0;
  header.FlashLayoutVersion = 0;
  header.TimeBeforeWarning = 17;
  header.AllowedOverspeed = 0;
  header.LoadedWithVer = 22;
  std::memcpy(entry.buffer.data(), &header, sizeof header);
  // End of the used part, whereas memsize is the whole position memory; with no position kept it
  // equals kHeaderSize.
  entry.TopAddress = static_cast<uint32_t>(kHeaderSize + taken * sizeof(MemPos));
  entry.memsize = kImageMemory;
  entry.Downloaded = true;
}

}  // namespace database_pathvane
