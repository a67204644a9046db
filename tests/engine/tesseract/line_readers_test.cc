// Reading a page's lines on several threads: the helpers load, share the
// lines out, and the page comes out the same byte for byte as on one.
#include "engine/tesseract/line_readers.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sched.h>
#include <sys/resource.h>
#include <tesseract/baseapi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/tesseract/engine.h"
#include "page/recognize.h"
#include "page/serialize_page.h"
#include "platform/autorelease_pool.h"
#include "platform/text_engine.h"
#include "platform/vision.h"
#include "support/engine_results.h"
#include "support/platform_leak_check.h"
#include "support/test_data.h"

namespace pellora::apple {
namespace {

std::unique_ptr<tesseract::TessBaseAPI> english_recognizer() {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(tesseract_data_folder(), "eng", tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
  return api;
}

// The lines of the English fixture, cut by hand: each of its two lines,
// and each again, so that there are more lines than recognizers.
std::vector<LineImage> english_lines() {
  const PixHandle page = testing::fixture_pix("tesseract_english.png");
  std::vector<LineImage> lines;
  for (int i = 0; i < 3; ++i) {
    lines.push_back(crop_line(page.get(), {30, 35, 520, 100}));
    lines.push_back(crop_line(page.get(), {30, 125, 620, 190}));
  }
  return lines;
}

std::vector<std::string> texts(const std::vector<std::vector<RecognizedLine>>& read) {
  std::vector<std::string> out;
  for (const auto& lines : read) {
    std::string text;
    for (const auto& line : lines) text += line.text.text() + "|";
    out.push_back(text);
  }
  return out;
}

TEST(LineReaders, HelpersShareTheLinesAndEachKeepsItsPlace) {
  const auto primary = english_recognizer();
  ASSERT_TRUE(primary);
  const std::vector<LineImage> lines = english_lines();
  std::vector<std::string> alone;
  {
    LineReaders readers(*primary, [] { return english_recognizer(); });
    alone = texts(readers.read(lines, 300));
  }
  ASSERT_EQ(alone.size(), 6u);
  EXPECT_EQ(alone[0], "The quick brown fox|");
  EXPECT_EQ(alone[1], "jumps over 13 lazy dogs|");

  std::atomic<int> loaded{0};
  LineReaders readers(*primary, [&] {
    ++loaded;
    return english_recognizer();
  });
  readers.start_helpers(2);
  EXPECT_EQ(readers.helpers(), 2);
  EXPECT_EQ(texts(readers.read(lines, 300)), alone);
  // Loaded once, kept for the next lines of the page.
  EXPECT_EQ(texts(readers.read(lines, 300)), alone);
  EXPECT_EQ(loaded, 2);
}

TEST(LineReaders, ReadTheLongestLinesFirstAndTheRestOnlyWhenToldTo) {
  const auto primary = english_recognizer();
  ASSERT_TRUE(primary);
  const std::vector<LineImage> lines = english_lines();
  LineReaders alone_readers(*primary, [] { return english_recognizer(); });
  const auto alone = texts(alone_readers.read(lines, 300));
  ASSERT_EQ(alone.size(), 6u);
  for (const int helpers : {0, 2}) {
    SCOPED_TRACE(::testing::Message() << helpers << " helpers");
    LineReaders readers(*primary, [] { return english_recognizer(); });
    readers.start_helpers(helpers);
    // The second line is the longer; of its three copies, the first two.
    std::vector<std::string> first;
    std::vector<std::size_t> sample;
    const auto stopped = readers.read_unless(lines, 300, 2, [&](const auto& read, auto taken) {
      first = texts(read);
      sample.assign(taken.begin(), taken.end());
      return false;
    });
    EXPECT_FALSE(stopped.has_value());
    EXPECT_EQ(first, (std::vector<std::string>{"", alone[1], "", alone[3], "", ""}));
    EXPECT_EQ(sample, (std::vector<std::size_t>{1, 3}));
    // The caller's recognizer reads a line of its own while the helpers
    // read the rest of the page.
    std::vector<std::string> read_meanwhile;
    const auto whole = readers.read_unless(lines, 300, 2, [&](const auto&, const auto&) {
      read_meanwhile = texts(readers.read_alone(std::span(lines).first(1), 300));
      return true;
    });
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(texts(whole->lines), alone);
    EXPECT_EQ(read_meanwhile, (std::vector<std::string>{alone[0]}));
  }
}

TEST(LineReaders, ReadASecondLookWhileAnotherRecognizerReadsItsLastLine) {
  // The fixture's longer line, and a word of the other; the word's second
  // look (the whole of its line) is asked for. With a helper, the longer
  // line's reader holds on once it has read its line, until the word's
  // look has been asked for and the word's reader has had time to take
  // it up: out of lines while another still reads, it reads that look
  // meanwhile. Alone, the one recognizer has no other to wait for.
  const auto primary = english_recognizer();
  ASSERT_TRUE(primary);
  const PixHandle page = testing::fixture_pix("tesseract_english.png");
  std::vector<LineImage> lines;
  lines.push_back(crop_line(page.get(), {30, 125, 620, 190}));
  lines.push_back(crop_line(page.get(), {30, 35, 95, 100}));
  const PixelBox word = lines[1].box;
  for (const int helpers : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << helpers << " helpers");
    LineReaders readers(*primary, [] { return english_recognizer(); });
    readers.start_helpers(helpers);
    (void)readers.read(lines, 300);  // the helper loaded
    std::mutex mutex;
    std::condition_variable asked;
    bool word_asked = false;
    const SecondLook look = [&](const LineImage& line,
                                const std::vector<RecognizedLine>&) -> std::optional<LineImage> {
      if (line.box == word) {
        {
          const std::lock_guard lock(mutex);
          word_asked = true;
        }
        asked.notify_all();
        return crop_line(page.get(), {30, 35, 520, 100});
      }
      if (helpers > 0) {
        std::unique_lock lock(mutex);
        asked.wait_for(lock, std::chrono::seconds(10), [&] { return word_asked; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      return std::nullopt;
    };
    const LinesRead read = readers.read(lines, 300, look);
    EXPECT_EQ(texts(read.lines), (std::vector<std::string>{"jumps over 13 lazy dogs|", "The|"}));
    ASSERT_EQ(read.again.size(), 2u);
    EXPECT_FALSE(read.again[0].has_value()) << "not asked for";
    if (helpers == 0) {
      EXPECT_FALSE(read.again[1].has_value()) << "read after every line, it would hold up the page";
    } else {
      ASSERT_TRUE(read.again[1].has_value());
      EXPECT_EQ(texts({*read.again[1]}), (std::vector<std::string>{"The quick brown fox|"}));
    }
  }
}

TEST(LineReaders, AHelperThatFailsToLoadLeavesTheLinesToTheOthers) {
  const auto primary = english_recognizer();
  ASSERT_TRUE(primary);
  LineReaders readers(*primary, [] { return std::unique_ptr<tesseract::TessBaseAPI>(); });
  readers.start_helpers(1);
  const auto read = texts(readers.read(english_lines(), 300));
  ASSERT_EQ(read.size(), 6u);
  EXPECT_EQ(read[5], "jumps over 13 lazy dogs|");
}

TEST(LineReaders, LoadEachHelperOnACoreOfItsOwnBesideTheCallers) {
  const auto primary = english_recognizer();
  ASSERT_TRUE(primary);
  const system::CorePlacement cores = system::CorePlacement::around_this_thread();
  if (cores.cores().size() < 3) GTEST_SKIP() << "needs three cores";
  std::mutex mutex;
  std::vector<int> loaded_on;
  LineReaders readers(
      *primary,
      [&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        EXPECT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
        EXPECT_EQ(CPU_COUNT(&mask), 1);
        const std::lock_guard lock(mutex);
        for (int core = 0; core < CPU_SETSIZE; ++core) {
          if (CPU_ISSET(core, &mask)) loaded_on.push_back(core);
        }
        return std::unique_ptr<tesseract::TessBaseAPI>();
      },
      cores);
  readers.start_helpers(2);
  const auto read = texts(readers.read(english_lines(), 300));
  ASSERT_EQ(read.size(), 6u);
  EXPECT_EQ(read[5], "jumps over 13 lazy dogs|");
  std::ranges::sort(loaded_on);
  std::vector<int> beside{cores.cores()[1], cores.cores()[2]};
  std::ranges::sort(beside);
  EXPECT_EQ(loaded_on, beside);
}

TEST(LineReaders, ReadALineInvertedTooOnlyWhereAsked) {
  // Light on dark and not inverted by its crop, a line reads only through
  // the recognizer's own inverted second try.
  const auto primary = english_recognizer();
  ASSERT_TRUE(primary);
  LineReaders readers(*primary, {});
  std::vector<LineImage> lines;
  for (const bool inverted_too : {true, false}) {
    LineImage line = std::move(english_lines()[1]);
    pixInvert(line.image.get(), line.image.get());
    line.read_inverted_too = inverted_too;
    lines.push_back(std::move(line));
  }
  const auto read = texts(readers.read(lines, 300));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], "jumps over 13 lazy dogs|");
  EXPECT_NE(read[1], read[0]);
}

int this_thread_nice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

class SharedOutPageTest : public testing::PlatformLeakCheck {
 protected:
  // The page document of png read in languages (host codes, their tags)
  // by an engine reading every page's lines with this many recognizers.
  static std::string document(const char* png, int recognizers,
                              std::vector<std::string> codes = {"eng"},
                              std::vector<std::string> tags = {"en-US"}) {
    auto previous = install_text_engine(make_tesseract_engine(tesseract_data_folder(), recognizers));
    protocol::HelperRequest::Recognize request;
    request.version = 2;
    request.png_path = testing::test_data_path(png);
    request.page_index = 0;
    request.requested_languages = std::move(codes);
    request.languages = std::move(tags);
    request.recognition_level = "accurate";
    request.language_correction = true;
    request.dpi = 300;
    std::string bytes;
    const int nice = this_thread_nice();
    {
      AutoreleasePool pool;
      auto text_request = VNRecognizeTextRequest::new_();
      auto page = vision::recognize(*text_request, protocol::HelperRequest{std::move(request)});
      EXPECT_TRUE(page) << page.error();
      if (page) {
        auto serialized = vision::serialize_page(std::move(*page));
        EXPECT_TRUE(serialized) << serialized.error();
        bytes = serialized.value_or("");
      }
    }
    install_text_engine(std::move(previous));
    // Work done on other threads may give way to the page's own; the
    // thread that asked for the page keeps its priority, however many
    // recognizers read it.
    EXPECT_EQ(this_thread_nice(), nice);
    return bytes;
  }
};

TEST_F(SharedOutPageTest, ThePageIsTheSameByteForByteOnOneThreadAndOnSeveral) {
  const struct {
    const char* png;
    std::vector<std::string> codes, tags;
  } pages[] = {
      {"english_prose_300dpi.png", {"eng"}, {"en-US"}},
      {"tesseract_columns.png", {"eng"}, {"en-US"}},
      {"tesseract_form.png", {"eng"}, {"en-US"}},
      {"tesseract_japanese.png", {"eng", "jpn"}, {"en-US", "ja-JP"}},
      // Read doubtfully, this line is read the other way up and, beside
      // that on two or more threads, as it is; the last is kept.
      {"tesseract_arabic_small_line.png", {"ara"}, {"ar-SA"}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.png);
    const std::string one = document(page.png, 1, page.codes, page.tags);
    ASSERT_NE(one.find("\"outcome\":\"complete\""), std::string::npos) << one;
    EXPECT_EQ(document(page.png, 2, page.codes, page.tags), one);
    EXPECT_EQ(document(page.png, 3, page.codes, page.tags), one);
  }
}

}  // namespace
}  // namespace pellora::apple
