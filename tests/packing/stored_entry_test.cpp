// Pieces whose samples look random go into stored Deflate blocks read
// straight from the file: the stream must inflate to the file's bytes, its
// CRC must be the file's, and it must take no more than the block headers.
// Compressed and stored pieces together make one stream of the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <initializer_list>
#include <vector>

#include "entry_compression.h"
#include "packing/data_folder_packing.h"
#include "packing_test_support.h"
#include "platform/headless_ui.h"

namespace app {
namespace {

using testing::RandomBytes;
using testing::ReadArchive;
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
std::string Inflate(const std::vector<uint8_t>& deflated, uint64_t size) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  stream.next_in = const_cast<Bytef*>(deflated.data());
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// Stored blocks appended to one vector, as the archive takes them.
class VectorSink : public BlockSink {
 public:
  uint8_t* Grow(std::size_t count) override {
    const std::size_t end = bytes.size();
    bytes.resize(end + count);
    return bytes.data() + end;
  }
  void Shrink(std::size_t count) override { bytes.resize(bytes.size() - count); }
  std::vector<uint8_t> bytes;
};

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

  VectorSink sink;
  const StoredPiece piece =
      StorePiece(file.Fd(), 0, c.asked_size, c.asked_size, 0, sink, "noise.bin");

  EXPECT_EQ(piece.size, c.file_size);
  EXPECT_EQ(piece.crc, Crc(content));
  EXPECT_TRUE(piece.last);
  EXPECT_EQ(sink.bytes.size(), c.file_size + kStoredHeaderBytes * c.blocks);
  EXPECT_LE(sink.bytes.size(), StoredBound(c.file_size));
  EXPECT_LE(sink.bytes.size(), DeflatedBound(c.file_size));
  EXPECT_EQ(Inflate(sink.bytes, c.file_size), content);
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

// Packs a data folder of one file on a pool of four workers.
class OneFilePacking : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallUi(&ui_); }
  void TearDown() override { platform::InstallUi(nullptr); }

  PackingResult Pack(const std::string& content) {
    const auto folder = temp_.Path() / "Tripbook";
    WriteFile(folder / "file.bin", content);
    return PackDataFolder(folder.string(), [](const std::string&) {});
  }

  platform::HeadlessUi ui_{4};
  TempFolder temp_;
};

class CompressionChoiceTest : public OneFilePacking,
                              public ::testing::WithParamInterface<ChoiceCase> {};

// In one piece or many, a file of noise is stored and one that shrinks is
// compressed; either way the entry is the file's.
TEST_P(CompressionChoiceTest, StoresOnlyWhatDoesNotShrink) {
  const ChoiceCase& c = GetParam();

  const PackingResult result = Pack(c.content);

  ASSERT_EQ(result.outcome, PackingOutcome::kPacked) << result.error_message;
  const auto entries = ReadArchive(result.archive->Bytes());
  ASSERT_EQ(entries.size(), 1u);
  const uint64_t stored_size =
      c.content.size() + kStoredHeaderBytes * StoredBlocks(c.content.size());
  if (c.stored) {
    EXPECT_EQ(entries[0].compressed_size, stored_size);
  } else {
    EXPECT_LT(entries[0].compressed_size, c.content.size() / 2);
  }
  EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
  EXPECT_EQ(entries[0].content, c.content);  // CRC checked by the reader
}

const ChoiceCase kChoiceCases[] = {
    {"NoiseInOnePiece", RandomBytes(100000, 7), true},
    {"NoiseInPieces", RandomBytes(5 * kPieceBytes + 70000, 8), true},
    {"NoiseInWholePieces", RandomBytes(3 * kPieceBytes, 9), true},
    {"JournalInOnePiece", Repetitive(100000), false},
    {"JournalInPieces", Repetitive(5 * kPieceBytes + 70000), false},
    {"JournalInWholePieces", Repetitive(3 * kPieceBytes), false},
};

INSTANTIATE_TEST_SUITE_P(Contents, CompressionChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

struct JoinCase {
  const char* label;
  std::string content;
};

void PrintTo(const JoinCase& c, std::ostream* out) {
  *out << c.label;
}

class PieceJoinTest : public OneFilePacking, public ::testing::WithParamInterface<JoinCase> {};

std::string Pieces(std::initializer_list<std::string> pieces) {
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  return joined;
}

// Pieces of different text each end at another bit of their last byte;
// noise and text side by side put stored and compressed pieces together.
std::string ManyTexts(int pieces) {
  std::string text;
  for (int k = 0; k < pieces; ++k) {
    std::string piece;
    for (int i = 0; piece.size() < kPieceBytes; ++i)
      piece += std::to_string(k * 7919 + i * (k + 3)) + (k % 2 == 0 ? ";" : ",\n");
    piece.resize(kPieceBytes);
    text += piece;
  }
  return text + "end";
}

const JoinCase kJoinCases[] = {
    {"TextsEndingAtEveryBit", ManyTexts(24)},
    {"NoiseTextNoise", Pieces({RandomBytes(kPieceBytes, 1), Repetitive(kPieceBytes),
                               RandomBytes(kPieceBytes + 40000, 2)})},
    {"TextNoiseText", Pieces({Repetitive(kPieceBytes), RandomBytes(kPieceBytes, 3),
                              Repetitive(2 * kPieceBytes + 1)})},
    {"OneByteBeyondAPiece", Repetitive(kPieceBytes + 1)},
};

TEST_P(PieceJoinTest, PiecesMakeOneStreamOfTheFile) {
  const std::string& content = GetParam().content;

  const PackingResult result = Pack(content);

  ASSERT_EQ(result.outcome, PackingOutcome::kPacked) << result.error_message;
  const auto entries = ReadArchive(result.archive->Bytes());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].content, content);
  EXPECT_LT(entries[0].compressed_size, StoredBound(content.size()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PieceJoinTest, ::testing::ValuesIn(kJoinCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

}  // namespace
}  // namespace app
