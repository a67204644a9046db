// Small pages for tests of the page document and its bounded output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/ocr_page.h"
#include "model/page_encoding.h"
#include "support/recording_sink.h"

namespace pellora::testing {

// An axis-aligned quad in raster pixels, corners in quad order.
inline model::Quad box_quad(double left, double top, double right, double bottom) {
  return {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

// The skeleton of a Vision page as recognition starts it.
inline model::OcrPage vision_page(std::uint64_t revision = 3) {
  model::OcrPage page;
  page.raster_width = 2550;
  page.raster_height = 3300;
  page.dpi = 300;
  page.backend.value = model::BackendIdentity::Vision{revision};
  page.requested_languages = {"eng"};
  return page;
}

// A block holding one line of the given text, confidence and tokens; each
// token has its own box.
inline model::Block line_block(std::string text, float confidence,
                               std::vector<std::string> words = {}) {
  const model::Quad quad = box_quad(10, 20, 110, 40);
  model::Line line;
  line.text = std::move(text);
  line.quad = quad;
  line.confidence = model::Confidence{confidence, "vision_candidate_0_1"};
  for (std::string& word : words) {
    line.tokens.push_back(model::Token{std::move(word), quad, model::BoxPrecision::word});
  }
  model::Block block;
  block.quad = quad;
  block.lines.push_back(std::move(line));
  return block;
}

// The page's document as encode_page writes it into a sink that takes all.
inline std::string encoded(const model::OcrPage& page) {
  RecordingSink sink;
  EXPECT_TRUE(model::encode_page(page, sink));
  return sink.text();
}

}  // namespace pellora::testing
