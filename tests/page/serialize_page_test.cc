/*
 * Checks how serialize_page keeps a page's JSON within the output limit. A document that fits
 * comes back unchanged; one that is too long is written again without its blocks, with a warning
 * and the resource_limit outcome; if that is still too long, the result is an error. The tests
 * measure pages with encoded, pad them to an exact size, and then add a single byte to cross each
 * border.
 */
#include "page/serialize_page.h"

#include <gtest/gtest.h>

#include <string>

#include "page/json_buffer.h"
#include "support/page_fixtures.h"

namespace pellora::vision {
namespace {

using model::OcrPage;
using model::PageOutcome;
using testing::encoded;
using testing::line_block;
using testing::vision_page;

constexpr std::size_t kLimit = JsonBuffer::kOutputLimit;

// The page with its blocks dropped, as the cut-down leaves it.
OcrPage cut_down(OcrPage page) {
  // Works on its own copy, so the caller's page stays whole. The new warning goes after those
  // already there, and the tests depend on that order.
  page.blocks.clear();
  page.outcome = PageOutcome::resource_limit;
  page.warnings.emplace_back("serialize Vision page: output exceeds limit");
  return page;
}

// Lengthens the text of the page's first line until the document is size
// bytes long (the text is plain, so every byte of it is one byte of JSON).
void pad_line_to(OcrPage& page, std::size_t size) {
  std::string& text = page.blocks.at(0).lines.at(0).text;
  const std::size_t current = encoded(page).size();
  // Guards the unsigned subtraction below, which would wrap to a huge count if the page were
  // already longer. With a document of 300 bytes and a size of 1000, 700 letters are added. A
  // failed ASSERT leaves only this helper, not the test calling it.
  ASSERT_LE(current, size);
  text.append(size - current, 'a');
  ASSERT_EQ(encoded(page).size(), size);
}

TEST(SerializePageTest, SmallPageIsItsDocument) {
  OcrPage page = vision_page();
  page.blocks.push_back(line_block("Hello world", 0.75f, {"Hello", "world"}));
  page.outcome = PageOutcome::complete;
  // Encoded first, because the page is moved from in the next step.
  const std::string expected = encoded(page);

  const auto document = serialize_page(std::move(page));
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(*document, expected);
  EXPECT_EQ(document->back(), '}');  // nothing after the closing brace
}

TEST(SerializePageTest, DocumentOfExactlyTheLimitFitsOneByteMoreIsCutDown) {
  OcrPage page = vision_page();
  page.blocks.push_back(line_block("", 0.5f));
  page.outcome = PageOutcome::complete;
  pad_line_to(page, kLimit);

  const std::string whole = encoded(page);
  const auto at_limit = serialize_page(page);
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(at_limit->size(), kLimit);
  EXPECT_EQ(*at_limit, whole);

  page.blocks[0].lines[0].text.push_back('a');
  const auto over = serialize_page(std::move(page));
  // Being cut down still counts as success; the caller learns of it only from the outcome and the
  // warning in the document.
  ASSERT_TRUE(over) << over.error();
  EXPECT_EQ(*over,
            R"({"page_index":0,"raster_width":2550,"raster_height":3300,"dpi":300,)"
            R"("backend":{"name":"vision","revision":3},"requested_languages":["eng"],)"
            R"("blocks":[],"warnings":["serialize Vision page: output exceeds limit"],)"
            R"("outcome":"resource_limit"})");
}

TEST(SerializePageTest, CutDownPageKeepsEverythingButItsBlocks) {
  OcrPage page = vision_page(/*revision=*/2);
  page.page_index = 7;
  page.raster_width = 1000;
  page.raster_height = 800;
  page.dpi = 150;
  page.requested_languages = {"eng", "chi_sim"};
  page.warnings = {"recognize Vision PNG '/p.png': first", "recognize Vision PNG '/p.png': second"};
  page.outcome = PageOutcome::partial;
  for (int i = 0; i < 3; ++i) {
    // The three texts together come within two bytes of the limit, and the JSON around them takes
    // the page over it.
    page.blocks.push_back(line_block(std::string(kLimit / 3, 'w'), 0.5f, {"w"}));
  }
  ASSERT_GT(encoded(page).size(), kLimit);

  const auto document = serialize_page(std::move(page));
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(*document,
            R"({"page_index":7,"raster_width":1000,"raster_height":800,"dpi":150,)"
            R"("backend":{"name":"vision","revision":2},"requested_languages":["eng","chi_sim"],)"
            R"("blocks":[],"warnings":["recognize Vision PNG '/p.png': first",)"
            R"("recognize Vision PNG '/p.png': second",)"
            R"("serialize Vision page: output exceeds limit"],"outcome":"resource_limit"})");
}

TEST(SerializePageTest, CutDownPageMustFitTooOrItIsAnError) {
  // Blocks too big, and a warning long enough that the cut-down page is
  // exactly at the limit.
  OcrPage page = vision_page();
  page.blocks.push_back(line_block(std::string(kLimit, 'w'), 0.5f));
  page.warnings.emplace_back();
  // Measured with the empty warning already in place, so its quotes and comma are counted and each
  // letter added next costs exactly one byte.
  const std::size_t cut_down_size = encoded(cut_down(page)).size();
  page.warnings[0].append(kLimit - cut_down_size, 'p');

  const OcrPage expected = cut_down(page);
  const auto at_limit = serialize_page(page);
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(at_limit->size(), kLimit);
  EXPECT_EQ(*at_limit, encoded(expected));

  // One byte too many in the cut-down page. Warnings are never shortened, so no smaller form is
  // left to try.
  page.warnings[0].push_back('p');
  const auto over = serialize_page(std::move(page));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "serialize Vision resource limit: Vision JSON exceeds output limit");
}

TEST(SerializePageTest, PageWithoutBlocksTooBigIsAnError) {
  OcrPage page = vision_page();
  page.requested_languages.assign(100'000, "chi_sim");
  // The warnings alone about fill the limit, and the languages add ten bytes each with quotes and
  // comma. Both are kept by the cut-down, and there are no blocks to drop, so it cannot help.
  page.warnings.assign(2, std::string(kLimit / 2, 'p'));
  const auto result = serialize_page(std::move(page));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "serialize Vision resource limit: Vision JSON exceeds output limit");
}

TEST(SerializePageTest, EarlierResourceLimitPageThatFitsIsUnchanged) {
  OcrPage page = vision_page();
  page.warnings = {"recognize Vision PNG '/p.png': recognized text exceeds limit"};
  // The outcome alone does not trigger the cut-down; only the size does, so no second warning is
  // added.
  page.outcome = PageOutcome::resource_limit;
  const std::string expected = encoded(page);

  const auto document = serialize_page(std::move(page));
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(*document, expected);
  EXPECT_EQ(document->find("serialize Vision page"), std::string::npos);
}

}  // namespace
}  // namespace pellora::vision
