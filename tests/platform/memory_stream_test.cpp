#include "platform/memory_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(MemoryStreamTest, ReadStopsAtEndAndWriteGrows) {
  MemoryStream s;
  s.Write("abcdef");
  EXPECT_EQ(s.Size(), 6u);
  EXPECT_EQ(s.Position(), 6u);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 4), 0u);
  s.Seek(2);
  // Eight bytes are asked for, but from position 2 of 6 just four remain.
  EXPECT_EQ(s.Read(buf, 8), 4u);
  EXPECT_EQ(std::string(buf, 4), "cdef");
}

TEST(MemoryStreamTest, WritePastEndFillsWithZeros) {
  MemoryStream s;
  s.Seek(3);
  s.Write("x");
  ASSERT_EQ(s.Size(), 4u);
  EXPECT_EQ(s.Bytes()[0], 0);
  EXPECT_EQ(s.Bytes()[3], 'x');
}

TEST(MemoryStreamTest, SetSizeClipsPosition) {
  MemoryStream s;
  s.Write("abcdef");
  s.SetSize(2);
  EXPECT_EQ(s.Position(), 2u);
  EXPECT_EQ(s.Size(), 2u);
}

struct HandOverCase {
  const char* name;
  std::string before;    // the stream's bytes
  std::size_t position;  // and its position when the bytes are handed over
  std::string after;
  bool taken_over;  // the stream holds the very memory it was handed
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
  *os << c.name;
}

class MemoryStreamHandOverTest : public ::testing::TestWithParam<HandOverCase> {};

// Bytes handed over (an HTTP answer's body) are held once: the stream takes
// their memory when it is empty, and otherwise the handed bytes let theirs go.
TEST_P(MemoryStreamHandOverTest, BytesAreWrittenAtThePositionAndHeldOnce) {
  const HandOverCase& c = GetParam();
  MemoryStream s;
  s.Write(c.before);
  s.Seek(c.position);
  std::vector<uint8_t> bytes = {'X', 'Y', 'Z'};
  const uint8_t* memory = bytes.data();

  s.Write(std::move(bytes));

  EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), c.after);
  EXPECT_EQ(s.Position(), c.position + 3);
  EXPECT_EQ(s.Data() == memory, c.taken_over);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(bytes.capacity(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, MemoryStreamHandOverTest,
                         ::testing::Values(HandOverCase{"Empty", "", 0, "XYZ", true},
                                           HandOverCase{"AtTheEnd", "ab", 2, "abXYZ", false},
                                           HandOverCase{"Inside", "abcd", 1, "aXYZ", false},
                                           HandOverCase{"PastTheEndOfAnEmptyStream", "", 2,
                                                        std::string("\0\0XYZ", 5), false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace platform
