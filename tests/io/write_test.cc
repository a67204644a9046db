/*
 * Checks write_file and write_all on real files, devices and pipes: the bytes must arrive
 * unchanged, and a failure must come back as the text system_error_text gives for its errno. Files
 * are read back through contents_of, while for the large pipe write a second thread drains the
 * other end.
 */
#include "io/write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "io/system_error.h"
#include "support/temp_folder.h"

namespace pellora::io {
namespace {

std::string contents_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(WriteTest, WritesTheWholeFileAndReplacesWhatWasThere) {
  const testing::TempFolder folder("pellora-write");
  const std::string path = folder.path() + "/out.bin";
  // The explicit length keeps the NUL and what follows it. The later writes are shorter, 3 bytes
  // and then none, so any tail left of the old contents would show.
  const std::string first("first\0and longer", 16);
  ASSERT_TRUE(write_file(path, first));
  EXPECT_EQ(contents_of(path), first);
  ASSERT_TRUE(write_file(path, "2nd"));
  EXPECT_EQ(contents_of(path), "2nd");
  ASSERT_TRUE(write_file(path, ""));
  EXPECT_EQ(contents_of(path), "");
}

TEST(WriteTest, FailuresAreTheSystemErrorText) {
  const testing::TempFolder folder("pellora-write");
  struct Case {
    std::string path;
    int errnum;
  };
  const Case cases[] = {
      {folder.path(), EISDIR},
      {folder.path() + "/no/such/out.bin", ENOENT},
      {folder.path() + std::string("/out\0.bin", 9), EINVAL},  // not cut short at the NUL
      {"/dev/full", ENOSPC},                                     // opens, but takes no byte
  };
  for (const Case& c : cases) {
    auto written = write_file(c.path, "bytes");
    ASSERT_FALSE(written) << c.path;
    EXPECT_EQ(written.error(), system_error_text(c.errnum)) << c.path;
  }
  // A path cut at its NUL would have created this file instead of failing with EINVAL.
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/out"));
}

// A pipe takes a write only as far as its buffer has room: the rest must
// follow once the reader has drained it.
TEST(WriteTest, WriteAllHandsOverEveryByteThroughAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // At 1 MiB this is larger than a pipe's usual 64 KiB buffer, so write_all cannot finish before
  // the reader takes bytes; the thread must be running first.
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  const auto written = write_all(ends[1], bytes);
  ::close(ends[1]);
  // The reader's loop ends when read returns 0, which needs the write end closed; joining before
  // that close would wait forever. The assertions come after the join, because leaving the test
  // with an unjoined thread would end the program.
  reader.join();
  ::close(ends[0]);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(received, bytes);
}

TEST(WriteTest, WriteAllReportsAClosedDescriptor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  ::close(ends[1]);
  // No descriptor is opened between the close and this call, so the number is still unused.
  const auto written = write_all(ends[1], "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), system_error_text(EBADF));
}

}  // namespace
}  // namespace pellora::io
