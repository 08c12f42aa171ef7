#include "freefmt/block_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "freefmt/test_files.h"

namespace {

using freefmt::detail::BlockWriter;

// Streams of files in a fresh folder, closed at the end of the test.
class Streams {
 public:
  std::FILE* open(const std::string& name, const char* mode) {
    std::FILE* f = std::fopen(folder.path(name).c_str(), mode);
    if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
    opened_.push_back(f);
    return f;
  }
  ~Streams() {
    for (std::FILE* f : opened_) {
      if (f != nullptr) std::fclose(f);
    }
  }
  freefmt::testing::TempFolder folder;

 private:
  std::vector<std::FILE*> opened_;
};

std::string block_of(char c, std::size_t n) { return std::string(n, c); }

TEST(BlockWriter, WritesTheBlocksOfEveryStreamInTheOrderHandedOver) {
  Streams s;
  std::FILE* log = s.open("log.txt", "wb");
  std::FILE* other = s.open("other.txt", "wb");
  ASSERT_TRUE(log != nullptr && other != nullptr);
  std::string expected_log;
  std::string expected_other;
  {
    BlockWriter writer;
    EXPECT_FALSE(writer.active());
    // More blocks than are ever in flight, of two streams taking turns; each
    // buffer comes back empty, so the caller can fill it again.
    for (int i = 0; i < 40; ++i) {
      std::string bytes = block_of(static_cast<char>('a' + i % 26), 1000 + static_cast<std::size_t>(i));
      (i % 3 == 0 ? expected_other : expected_log) += bytes;
      ASSERT_TRUE(writer.hand_over(i % 3 == 0 ? other : log, bytes));
      EXPECT_TRUE(bytes.empty());
    }
    EXPECT_TRUE(writer.active());
    EXPECT_EQ(writer.handed_over(), 40u);
    EXPECT_FALSE(writer.wait_until_idle());
    EXPECT_EQ(s.folder.read("log.txt"), expected_log);
    EXPECT_EQ(s.folder.read("other.txt"), expected_other);
    writer.finish();
    EXPECT_FALSE(writer.active());
    EXPECT_EQ(writer.handed_over(), 0u);
    // A new thread after finish; the destructor drains what is left.
    std::string last = "last";
    ASSERT_TRUE(writer.hand_over(log, last));
    expected_log += "last";
  }
  EXPECT_EQ(s.folder.read("log.txt"), expected_log);
}

TEST(BlockWriter, AFailedWriteStopsTheWriterAndLeavesTheLaterBlocksUnwritten) {
  Streams s;
  std::FILE* good = s.open("good.txt", "wb");
  std::FILE* other = s.open("other.txt", "wb");
  s.folder.write("read_only.txt", "");
  std::FILE* read_only = s.open("read_only.txt", "rb");
  ASSERT_TRUE(good != nullptr && other != nullptr && read_only != nullptr);
  // The reason the platform gives for such a write.
  errno = 0;
  ASSERT_EQ(std::fwrite("x", 1, 1, read_only), 0u);
  const int refusal = errno;

  BlockWriter writer;
  std::vector<std::pair<std::FILE*, std::string>> blocks = {
      {good, "first\n"}, {read_only, "refused\n"}, {good, "after\n"}, {other, "other\n"}};
  for (auto& [stream, bytes] : blocks) {
    std::string handed = bytes;
    // Each is taken until the writer has met the failure; later ones may be
    // refused already.
    if (!writer.hand_over(stream, handed)) {
      EXPECT_EQ(handed, bytes) << "a refused block stays with the caller";
      break;
    }
  }
  const auto failure = writer.wait_until_idle();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->block, 1u);
  EXPECT_EQ(failure->reason, std::error_code(refusal, std::generic_category()));
  std::string more = "more\n";
  EXPECT_FALSE(writer.hand_over(good, more));
  EXPECT_EQ(more, "more\n");

  const std::vector<freefmt::detail::Block> unwritten = writer.take_unwritten();
  ASSERT_GE(unwritten.size(), 1u);
  ASSERT_LE(unwritten.size(), 3u);
  for (std::size_t i = 0; i < unwritten.size(); ++i) {
    EXPECT_EQ(unwritten[i].stream, blocks[i + 1].first);
    EXPECT_EQ(unwritten[i].bytes, blocks[i + 1].second);
  }
  writer.finish();
  EXPECT_EQ(s.folder.read("good.txt"), "first\n");
  EXPECT_EQ(s.folder.read("other.txt"), "");

  // finish forgets the failure: the next block is written.
  std::string again = "again\n";
  ASSERT_TRUE(writer.hand_over(good, again));
  EXPECT_FALSE(writer.wait_until_idle());
  EXPECT_EQ(s.folder.read("good.txt"), "first\nagain\n");
}

}  // namespace
