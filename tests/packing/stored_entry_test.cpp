// Files whose samples do not shrink go into stored Deflate blocks read
// straight from the file: the stream must inflate to the file's bytes, its
// CRC must be the file's, and it must take no more than the block headers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "entry_compression.h"
#include "packing_test_support.h"

namespace app {
namespace {

using testing::RandomBytes;
using testing::TempFolder;
using testing::WriteFile;

std::string Repetitive(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "Arbete;" + std::to_string(i % 97) + '\n';
  text.resize(size);
  return text;
}

// Inflates a raw Deflate stream; fails the test if it is not one, or if
// anything follows its final block.
std::string Inflate(const CompressedEntry& entry) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
  std::string out(static_cast<std::size_t>(entry.size) + 1, '\0');
  stream.next_in = const_cast<Bytef*>(entry.deflated.Data());
  stream.avail_in = static_cast<uInt>(entry.compressed_size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

uint64_t StoredBlocks(uint64_t size) {
  return size == 0 ? 1 : (size + kStoredBlockBytes - 1) / kStoredBlockBytes;
}

class OpenFile {
 public:
  explicit OpenFile(const std::filesystem::path& path) : fd_(open(path.c_str(), O_RDONLY)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

struct StoredCase {
  const char* label;
  std::size_t file_size;
  uint64_t asked_size;  // more than the file holds: it shrank after it was opened
  uint64_t blocks;      // one more, empty and final, when it shrank to a block's end
};

void PrintTo(const StoredCase& c, std::ostream* out) {
  *out << c.label;
}

class StoredEntryTest : public ::testing::TestWithParam<StoredCase> {
 protected:
  TempFolder temp_;
};

TEST_P(StoredEntryTest, InflatesToTheFileWithItsCrcAndOnlyBlockHeadersAdded) {
  const StoredCase& c = GetParam();
  const std::string content = RandomBytes(c.file_size, static_cast<uint32_t>(c.file_size));
  const auto path = temp_.Path() / "noise.bin";
  WriteFile(path, content);
  const OpenFile file(path);
  ASSERT_GE(file.Fd(), 0);

  const CompressedEntry entry = StoreFile(file.Fd(), c.asked_size, "noise.bin");

  EXPECT_EQ(entry.size, c.file_size);
  EXPECT_EQ(entry.crc, Crc(content));
  EXPECT_EQ(entry.compressed_size, c.file_size + kStoredHeaderBytes * c.blocks);
  EXPECT_LE(entry.compressed_size, entry.deflated.Capacity());
  EXPECT_LE(entry.compressed_size, DeflatedBound(c.file_size));
  EXPECT_EQ(Inflate(entry), content);
}

const StoredCase kStoredCases[] = {
    {"Empty", 0, 0, 1},
    {"OneByte", 1, 1, 1},
    {"OneWholeBlock", kStoredBlockBytes, kStoredBlockBytes, 1},
    {"OneByteIntoTheSecondBlock", kStoredBlockBytes + 1, kStoredBlockBytes + 1, 2},
    {"ThreeWholeBlocks", 3 * kStoredBlockBytes, 3 * kStoredBlockBytes, 3},
    {"ManyBlocks", 1 << 20, 1 << 20, 17},
    {"ShrankInsideABlock", 100000, 120000, 2},
    {"ShrankToABlockEnd", 2 * kStoredBlockBytes, 3 * kStoredBlockBytes, 3},
};

INSTANTIATE_TEST_SUITE_P(Sizes, StoredEntryTest, ::testing::ValuesIn(kStoredCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

struct ChoiceCase {
  const char* label;
  std::string content;
  bool stored;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.label;
}

class CompressionChoiceTest : public ::testing::TestWithParam<ChoiceCase> {
 protected:
  TempFolder temp_;
};

// Whole or in pieces, a file of noise is stored and one that shrinks is
// compressed; either way the entry is the file's.
TEST_P(CompressionChoiceTest, StoresOnlyWhatDoesNotShrink) {
  const ChoiceCase& c = GetParam();
  const auto path = temp_.Path() / "file.bin";
  WriteFile(path, c.content);
  const OpenFile file(path);
  ASSERT_GE(file.Fd(), 0);

  const CompressedEntry entry = CompressFile(file.Fd(), c.content.size(), 1234, "file.bin");

  const uint64_t stored_size =
      c.content.size() + kStoredHeaderBytes * StoredBlocks(c.content.size());
  if (c.stored) {
    EXPECT_EQ(entry.compressed_size, stored_size);
  } else {
    EXPECT_LT(entry.compressed_size, c.content.size() / 2);
  }
  EXPECT_EQ(entry.size, c.content.size());
  EXPECT_EQ(entry.crc, Crc(c.content));
  EXPECT_EQ(entry.mtime, 1234);
  EXPECT_EQ(Inflate(entry), c.content);
}

const ChoiceCase kChoiceCases[] = {
    {"NoiseReadWhole", RandomBytes(3 << 20, 7), true},
    {"NoiseInPieces", RandomBytes(kWholeFileLimit + 70000, 8), true},
    {"JournalReadWhole", Repetitive(3 << 20), false},
    {"JournalInPieces", Repetitive(kWholeFileLimit + 70000), false},
};

INSTANTIATE_TEST_SUITE_P(Contents, CompressionChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

}  // namespace
}  // namespace app
