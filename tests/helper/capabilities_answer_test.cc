/*
 * Runs answer_capabilities against a scripted engine and checks the JSON that reaches the sink or
 * the error that comes back. A test first sets engine_->languages if it needs other than the
 * default two, then calls answer, which makes a fresh request and sink, stores the outcome through
 * its pointer and returns the text the sink took.
 */
#include "helper/capabilities_answer.h"

#include <gtest/gtest.h>

#include "platform/autorelease_pool.h"
#include "support/platform_leak_check.h"
#include "support/recording_sink.h"
#include "support/scripted_engine.h"

namespace pellora::helper {
namespace {

class CapabilitiesAnswerTest : public testing::PlatformLeakCheck {
 protected:
  std::string answer(std::expected<void, std::string>* outcome, std::size_t refused_run = 0) {
    testing::RecordingSink sink(refused_run);
    {
      // The pool comes before the request, so it is destroyed after it. Both must be gone before
      // live objects are counted, since what the pool still holds would count as a leak.
      apple::AutoreleasePool pool;
      auto request = apple::VNRecognizeTextRequest::new_();
      *outcome = answer_capabilities(*request, sink);
    }
    EXPECT_EQ(apple::Object::live_objects(), live_before_);
    return sink.text();
  }

  testing::ScopedEngine engine_;
};

TEST_F(CapabilitiesAnswerTest, ListsTheRecognizerLanguagesInItsOrder) {
  std::expected<void, std::string> outcome;
  EXPECT_EQ(answer(&outcome), R"({"version":2,"revision":3,"languages":["en-US","ja-JP"]})");
  EXPECT_TRUE(outcome);
}

TEST_F(CapabilitiesAnswerTest, AnswersAnEmptyListWhenNoLanguageIsAvailable) {
  engine_->languages = std::vector<std::string>{};
  std::expected<void, std::string> outcome;
  EXPECT_EQ(answer(&outcome), R"({"version":2,"revision":3,"languages":[]})");
  EXPECT_TRUE(outcome);
}

TEST_F(CapabilitiesAnswerTest, ReportsAFailedLanguageQuery) {
  struct Case {
    std::optional<std::string> description;
    std::string message;
  };
  const Case cases[] = {
      {"language data folder unreadable",
       "query Vision recognition languages: language data folder unreadable"},
      {std::nullopt, "query Vision recognition languages: the recognizer gave no reason"},
  };
  for (const Case& c : cases) {
    engine_->languages = std::unexpected(c.description);
    std::expected<void, std::string> outcome;
    // A failed query must leave the sink empty: no opening part of the JSON may go out before the
    // languages are known.
    EXPECT_EQ(answer(&outcome), "");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), c.message);
  }
}

TEST_F(CapabilitiesAnswerTest, ReportsAFailedWrite) {
  std::expected<void, std::string> outcome;
  answer(&outcome, /*refused_run=*/1);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "write Vision capabilities: sink refused");
}

}  // namespace
}  // namespace pellora::helper
