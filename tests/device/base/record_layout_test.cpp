// Unit records read from byte images exactly as the units send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/base/record_bytes.h"
#include "device/journal/journal_records.h"
#include "device/memory/flash_map_structs.h"
#include "device/memory/position_records.h"
#include "device/protocol/pathvane_structs.h"
#include "device/protocol/sivrek_structs.h"

namespace {

// Lays the image over a zeroed record, byte by byte. A shorter image leaves the rest of the record
// zero and a longer one is cut off, so a wrong length is not reported here; the tests notice a
// layout change through fields near the end of each record.
template <typename Record>
Record FromBytes(const std::vector<uint8_t>& image) {
  Record record{};
  // This has to be a view onto the record and not a copy, since the bytes written through it are
  // what the function returns.
  auto bytes = RecordBytes(record);
  std::copy_n(image.begin(), std::min(image.size(), bytes.size()), bytes.begin());
  return record;
}

// Puts different values at fixed offsets and reads them back by field name. A field that is added,
// removed or widened shifts the ones behind it, and padding would do the same, so the checks from
// the start to the last byte pin the whole layout.
TEST(RecordLayoutTest, SivrekEepromImageFieldsReadFromTheirOffsets) {
  std::vector<uint8_t> image(256, 0);
  PutLeFloat(&image[0], 59.25f);
  PutLeFloat(&image[4], 18.5f);
  image[10] = 24;
  PutLeU16(&image[26], 0x0102);  // TripbookCount
  image[28] = 0x80;              // flags0
  PutLeU16(&image[29], 0x0304);  // UploadedLogs, at an odd offset
  image[35] = 0xC0;              // flags: two-bit field 3
  // The limits start at offset 38 with two bytes each, so entry 9 lies at 38 + 18 = 56.
  PutLeU16(&image[38 + 2 * 9], 130);
  image[84] = 'b';
  PutLeU16(&image[120], 777);
  image[161] = 9;
  image[255] = 0x5A;

  const auto ee = FromBytes<EEPROM_data>(image);
  EXPECT_EQ(ee.lat, 59.25f);
  EXPECT_EQ(ee.lon, 18.5f);
  EXPECT_EQ(ee.Year, 24);
  EXPECT_EQ(ee.TripbookCount, 0x0102);
  EXPECT_TRUE(ee.flags0.GetBit(7));
  EXPECT_EQ(ee.UploadedLogs, 0x0304);
  EXPECT_EQ(ee.flags.GetTwoBitField(), 3);
  EXPECT_EQ(ee.SpeedLimits[9], 130);
  EXPECT_EQ(ee.BV_char, 'b');
  EXPECT_EQ(ee.PersonalCamPos, 777);
  EXPECT_EQ(ee.wifi_baud, 9);
  EXPECT_EQ(ee.checksum6, 0x5A);
  // Reading the fields must not have altered the record. std::equal takes its length from the
  // image, so _byte() has to cover at least 256 bytes.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), ee._byte().begin()));
}

// The opposite direction: fields are set and the raw bytes compared, with zero expected wherever
// nothing was written. This catches a field that spills into its neighbour, which reading alone
// may miss.
TEST(RecordLayoutTest, WritingFieldsChangesOnlyTheirBytes) {
  EEPROM_data ee{};
  ee.UploadedLogs = 0xABCD;
  ee.green_trip = 1.0f;
  // Fields and _byte() share the same storage, so a raw write lands in the same image as the
  // assignments above.
  ee._byte()[200] = 0x11;
  std::vector<uint8_t> expected(256, 0);
  expected[29] = 0xCD;
  expected[30] = 0xAB;
  PutLeFloat(&expected[108], 1.0f);
  expected[200] = 0x11;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ee._byte().begin()));
}

TEST(RecordLayoutTest, IdentificationRecordsReadAsSent) {
  // The last three bytes are bit sets: 0x60 has bits 5 and 6, 0x12 has bits 1 and 4, and 0x0E has
  // bits 1 to 3, which is why bit 0 must read as false.
  const auto sivrek = FromBytes<SIVREK_TYPE>({2, 17, 3, 0x60, 0x12, 0x0E});
  EXPECT_EQ(sivrek.Ver_Hi, 2);
  EXPECT_EQ(sivrek.Ver_Lo, 17);
  EXPECT_TRUE(sivrek.config_hi.GetBit(5));
  EXPECT_TRUE(sivrek.config_hi.GetBit(6));
  EXPECT_TRUE(sivrek.config_lo.GetBit(1));
  EXPECT_TRUE(sivrek.config_lo.GetBit(4));
  EXPECT_TRUE(sivrek.software_config.GetBit(3));
  EXPECT_FALSE(sivrek.software_config.GetBit(0));

  // The wider numbers start at odd offsets, so the record may hold no padding: 34 12 at offset 3
  // is 0x1234, and E8 07 at offset 9 is 0x07E8 = 2024.
  const auto pathvane = FromBytes<D18>(
      {5, 1, 0x40, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xE8, 0x07, 6, 15, 12, 30, 45, 99, 7});
  EXPECT_EQ(pathvane.CheckSum, 0x1234);
  EXPECT_EQ(pathvane.CheckNum, 0x12345678u);
  EXPECT_EQ(pathvane.Year, 2024);
  EXPECT_EQ(pathvane.Sec100, 99);
  EXPECT_EQ(pathvane.ErrorFlag, 7);

  std::vector<uint8_t> bl(256, 0);
  // The value needs more than 32 bits; a read of only four bytes would lose the 0x123 at the top.
  PutLeU64(bl.data(), 0x0000012345678901u);
  EXPECT_EQ(FromBytes<BL>(bl).h, 0x0000012345678901u);
}

TEST(RecordLayoutTest, PathvaneImagesReadAsStored) {
  // The second float occupies bytes 41 to 44 and so ends exactly with the 45-byte image.
  std::vector<uint8_t> ee(45, 0);
  PutLeU32(&ee[0], 4711);
  PutLeU16(&ee[20], 300);
  PutLeFloat(&ee[37], 123.5f);
  PutLeFloat(&ee[41], 9.75f);
  const auto image = FromBytes<PATHVANEEE_STRUCT>(ee);
  EXPECT_EQ(image.ID_Num, 4711u);
  EXPECT_EQ(image.NumLog, 300);
  EXPECT_EQ(image.TripLog, 123.5f);
  EXPECT_EQ(image.TripDisp, 9.75f);

  const auto cfg = FromBytes<CFG>({0x10, 0x27, 0, 1, 0, 5, 1, 0, 0, 0, 0, 0, 0, 17, 0, 22});
  EXPECT_EQ(cfg.MaxPos, 10000);
  EXPECT_EQ(cfg.CheckNumber, 1u);
  EXPECT_EQ(cfg.TimeBeforeWarning, 17);
  EXPECT_EQ(cfg.LoadedWithVer, 22);
}

TEST(RecordLayoutTest, FlashIndexEntriesAreTenBytesWithTwentyFourBitAddresses) {
  // Two leading bytes and sixteen entries of ten make 162. Filling with 0xFF lets entries that are
  // not set stand out from those that are.
  std::vector<uint8_t> index(162, 0xFF);
  index[0] = 1;
  index[1] = 2;
  // Each entry is a type byte followed by start, stop and record count of three bytes each. In the
  // second one 00 00 40 is 0x400000, FF FF 7F is 0x7FFFFF and E8 03 00 is 1000.
  const std::array<uint8_t, 20> entries{0, 0xA2, 0, 0,    0xFF, 0xFF, 0x01, 0x10, 0,    0,
                                        1, 0,    0, 0x40, 0xFF, 0xFF, 0x7F, 0xE8, 0x03, 0};
  std::copy(entries.begin(), entries.end(), index.begin() + 2);
  const auto map = FromBytes<FlashIndex>(index);
  EXPECT_EQ(map.Count, 2);
  EXPECT_EQ(map.Entries[0].Start, 0xA2u);
  EXPECT_EQ(map.Entries[0].Stop, 0x01FFFFu);
  EXPECT_EQ(map.Entries[0].Records, 16u);
  EXPECT_EQ(map.Entries[1].AreaType, static_cast<uint8_t>(FlashAreaType::Log));
  EXPECT_EQ(map.Entries[1].Start, 0x400000u);
  EXPECT_EQ(map.Entries[1].Stop, 0x7FFFFFu);
  EXPECT_EQ(map.Entries[1].Records, 1000u);
  // Nothing was written to the last entry, so its count still shows the fill. Its three bytes are
  // the last of the image, which confirms that sixteen entries fit.
  EXPECT_EQ(map.Entries[15].Records, 0xFFFFFFu);
}

TEST(RecordLayoutTest, PositionRecordsReadAsStored) {
  std::vector<uint8_t> kamera(10, 0);
  PutLeFloat(&kamera[0], 57.5f);
  PutLeFloat(&kamera[4], 11.75f);
  kamera[8] = 70;
  kamera[9] = 0x13;
  const auto k = FromBytes<KameraPos>(kamera);
  EXPECT_EQ(k.lat, 57.5f);
  EXPECT_EQ(k.lon, 11.75f);
  EXPECT_EQ(k.Speed, 70);
  EXPECT_EQ(k.flags, 0x13);

  std::vector<uint8_t> file(330, 0);
  PutLeU16(&file[8], 2025);
  file[14] = 59;
  PutLeU16(&file[20], 110);
  // Seven bytes for six letters: the terminating zero is copied too, as EXPECT_STREQ reads up to
  // it. The country code below does the same with three bytes.
  std::memcpy(&file[22], "Kamera", 7);
  std::memcpy(&file[298], "se", 3);
  PutLeU16(&file[312], 2030);
  file[320] = 1;
  // The last of the 330 bytes; padding between any earlier fields would move M2 away from it.
  file[329] = 0x42;
  const auto r = FromBytes<FileRecord>(file);
  EXPECT_EQ(r.Modified.Year, 2025);
  EXPECT_EQ(r.Modified.Sec, 59);
  EXPECT_EQ(r.SpeedLimit, 110);
  EXPECT_STREQ(r.ShortName, "Kamera");
  EXPECT_STREQ(r.CountryCode, "se");
  EXPECT_EQ(r.ValidStop.Year, 2030);
  EXPECT_EQ(r.Flags, 1);
  EXPECT_EQ(r.LonChange.M2, 0x42);
}

TEST(RecordLayoutTest, JournalRecordsReadAsStored) {
  std::vector<uint8_t> point(22, 0);
  PutLeFloat(&point[0], 59.0f);
  PutLeFloat(&point[4], 18.0f);
  // The year is a single byte here, unlike the 16-bit year of FileRecord, so 24 is stored and not
  // 2024.
  point[8] = 24;
  point[13] = 58;
  PutLeFloat(&point[14], 1234.5f);
  point[18] = 3;
  point[21] = 2;
  const auto lb = FromBytes<LogBook>(point);
  EXPECT_EQ(lb.Pos.lat, 59.0f);
  EXPECT_EQ(lb.Pos.lon, 18.0f);
  EXPECT_EQ(lb.Time.Year, 24);
  EXPECT_EQ(lb.Time.Second, 58);
  EXPECT_EQ(lb.Distance, 1234.5f);
  EXPECT_EQ(lb.Rec, 3);
  EXPECT_EQ(lb.TravelType, 2);

  std::vector<uint8_t> old(19, 0);
  PutLeFloat(&old[8], 99.5f);
  old[18] = 0x21;
  const auto td = FromBytes<TripbookData>(old);
  EXPECT_EQ(td.trip, 99.5f);
  EXPECT_EQ(td.point_logg_type, 0x21);

  std::vector<uint8_t> trip(30, 0);
  // The floats at 13 and 17 are unaligned, while the distance at 26 fills the record up to its
  // 30th byte.
  PutLeFloat(&trip[13], 60.5f);
  PutLeFloat(&trip[17], 17.25f);
  trip[25] = 44;
  PutLeFloat(&trip[26], 4200.0f);
  const auto lp = FromBytes<LOGPOS>(trip);
  EXPECT_EQ(lp.StopLat, 60.5f);
  EXPECT_EQ(lp.StopLon, 17.25f);
  EXPECT_EQ(lp.StopMinute, 44);
  EXPECT_EQ(lp.Distance, 4200.0f);
}

}  // namespace
