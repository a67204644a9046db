// The bounded read every input goes through: what it returns, and that its
// storage is taken once, never grown by copying (which would hold the bytes
// twice) and never past the cap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>

#include "io/file.h"
#include "support/temp_folder.h"

namespace pellora::io {
namespace {

// Storage for a string this short lives in the string itself and may read
// larger than asked.
constexpr std::size_t kShortStringCapacity = 30;

std::size_t storage_bound(std::size_t bytes) { return std::max(bytes, kShortStringCapacity); }

class ReadAtMostTest : public ::testing::Test {
 protected:
  testing::TempFolder temp_{"pellora-read"};
  // Members are initialized in the order they are declared, so temp_ has to stay above this one,
  // which reads its path.
  const std::string folder_ = temp_.path();
};

TEST_F(ReadAtMostTest, ReadsARegularFileIntoStorageOfItsSize) {
  // The sizes fall just below, at and just above 64 KiB, and at 196615 bytes, past three times
  // that.
  constexpr std::size_t kChunk = 64 * 1024;
  for (std::size_t size : {std::size_t{100}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 7,
                           std::size_t{5'000'000}}) {
    std::string contents(size, '\0');
    // The pattern repeats every 251 bytes, which does not divide 64 KiB, so a block read twice,
    // skipped or swapped would show.
    for (std::size_t i = 0; i < size; ++i) contents[i] = static_cast<char>(i * 131 % 251);
    const std::string path = folder_ + "/file";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // it is opened for reading.
    std::ofstream(path, std::ios::binary) << contents;
    for (std::size_t cap : {size - 1, size, size + 1, size * 4}) {
      SCOPED_TRACE(::testing::Message() << size << " bytes, cap " << cap);
      auto file = File::open_read_only(path);
      ASSERT_TRUE(file.has_value()) << file.error();
      auto read = read_at_most(*file, cap);
      ASSERT_TRUE(read.has_value()) << read.error();
      EXPECT_EQ(*read, contents.substr(0, cap));
      // One byte beyond the file's size is allowed, room to meet the end of the file without
      // growing. For 100 bytes the bound is 99 with a cap of 99, and 101 with a cap of 400.
      EXPECT_LE(read->capacity(), storage_bound(std::min(size + 1, cap)));
    }
  }
}

TEST_F(ReadAtMostTest, ReadsAnEndlessSourceUpToTheCapWithoutGrowing) {
  constexpr std::size_t kCap = 10'000'001;
  // This device has no end and reports no useful size, so the cap alone stops the read and decides
  // the storage.
  auto file = File::open_read_only("/dev/zero");
  ASSERT_TRUE(file.has_value()) << file.error();
  auto read = read_at_most(*file, kCap);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->size(), kCap);
  EXPECT_EQ(read->capacity(), kCap);
  EXPECT_TRUE(std::all_of(read->begin(), read->end(), [](char c) { return c == '\0'; }));
}

TEST_F(ReadAtMostTest, ReadsAPipeToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string contents = "a request of a few bytes";
  ASSERT_EQ(::write(ends[1], contents.data(), contents.size()),
            static_cast<ssize_t>(contents.size()));
  ::close(ends[1]);
  // Opening this path gives File a descriptor of its own, so the original read end can be closed
  // afterwards. The write end is already closed: while it stayed open, the reader would wait for
  // more bytes instead of meeting the end.
  const std::string path = "/dev/fd/" + std::to_string(ends[0]);
  auto file = File::open_read_only(path);
  ::close(ends[0]);
  ASSERT_TRUE(file.has_value()) << file.error();
  auto read = read_at_most(*file, 65'537);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, contents);
  EXPECT_LE(read->capacity(), 65'537u);
}

TEST_F(ReadAtMostTest, ReportsAFailedReadAsItsSystemError) {
  // Linux lets a directory be opened for reading and refuses only the read itself, so the error
  // has to come from read_at_most.
  auto file = File::open_read_only(folder_);
  ASSERT_TRUE(file.has_value()) << file.error();
  auto read = read_at_most(*file, 100);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace pellora::io
