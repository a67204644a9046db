// The parts of a page document that the overlay draws, read from the file
// the helper wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ocr_page.h"
#include "model/page_encoding.h"

namespace pellora::overlay {

// The helper never writes a longer page document.
inline constexpr std::size_t kPageDocumentLimitBytes = model::kPageDocumentLimitBytes;
// A page document nests nine levels deep (page, blocks, block, lines, line,
// tokens, token, quad, point); anything much deeper is not one.
inline constexpr int kPageDocumentDepthLimit = 16;

struct LineQuad {
  // Empty when a coordinate was null (not finite when it was written).
  std::optional<model::Quad> quad;
  // The line's raw confidence; empty when the confidence or its raw value
  // is null.
  std::optional<double> confidence;
};

struct TokenQuad {
  std::optional<model::Quad> quad;  // empty as for LineQuad
  model::BoxPrecision box_precision = model::BoxPrecision::word;
};

// Every line and every token of the page, in document order.
struct PageDocument {
  std::uint32_t raster_width = 0;
  std::uint32_t raster_height = 0;
  std::vector<LineQuad> lines;
  std::vector<TokenQuad> tokens;
};

// Parses a page document. Only what is drawn is checked: raster_width and
// raster_height (unsigned 32-bit integers), blocks[].lines[] with each
// line's quad, confidence (null, or an object whose raw is a number or
// null) and tokens[] with each token's quad and box_precision ("word" or
// "line"). A quad is an array of four objects with x and y, each a number
// or null. Other members are not looked at. Errors are one line: the JSON
// reader's description of a syntax error, "nested deeper than 16 levels",
// or where the document departs from that form and how, e.g.
// "blocks[0].lines[2].quad: expected an array of 4 points".
[[nodiscard]] std::expected<PageDocument, std::string> parse_page_document(std::string_view bytes);

// Reads at most kPageDocumentLimitBytes from path (and one line feed after
// them, which a terminal-friendly copy of a document may end with) and
// parses it. Errors:
//   "read page document '<path>': <system error text>"
//   "read page document '<path>': larger than 4194304 bytes" (not parsed)
//   "parse page document '<path>': <parse_page_document's error>"
// The path is shown with ill-formed UTF-8 replaced.
[[nodiscard]] std::expected<PageDocument, std::string> read_page_document(std::string_view path);

}  // namespace pellora::overlay
