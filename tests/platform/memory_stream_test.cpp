/*
 * Checks that the stream's single position is shared by reading and writing, and how it behaves at
 * and beyond the end of the data.
 */
#include "platform/memory_stream.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
