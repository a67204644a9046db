// OcrPage: one recognized page as the host receives it, engine-neutral.
//
// Plain data with public members. A page owns its whole tree (blocks own
// lines, lines own tokens); nothing is shared and nothing points back to a
// parent. Builders set members directly and append to the lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellora::model {

// A corner in raster pixels: origin top-left, y downwards, never rounded.
struct Point {
  double x = 0;
  double y = 0;
};

// Four corners in the order top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<Point, 4>;

// A confidence together with the name of the scale it lies on.
struct Confidence {
  double raw = 0;
  std::string scale;
};

// What a token's quad bounds.
enum class BoxPrecision {
  word,  // the token itself
  line,  // the token's own box was not available; the quad is its line's
};

enum class Direction {
  unknown,
  left_to_right,
  right_to_left,
  top_to_bottom,
};

// How the recognition of a page ended. Several values are never set by the
// helper; they belong to the host and are carried unchanged.
enum class PageOutcome {
  complete,
  partial,
  no_text_detected,
  missing_language_pack,
  unsupported_language,
  resource_limit,
  cancelled,
  invalid_input,
  initialization_failure,
  engine_failure,
};

// The engine that produced a page.
struct BackendIdentity {
  struct None {};
  struct Tesseract {
    std::string version;
  };
  struct Vision {
    std::uint64_t revision = 0;
  };

  std::variant<None, Tesseract, Vision> value;
};

// One word. It has no confidence or direction of its own.
struct Token {
  std::string text;
  Quad quad{};
  BoxPrecision box_precision = BoxPrecision::word;
};

struct Line {
  std::string text;
  Quad quad{};
  Direction direction = Direction::unknown;
  std::optional<Confidence> confidence;
  std::vector<Token> tokens;
};

// A text block; "text" is the only kind of block, so the kind is not stored.
struct Block {
  Quad quad{};
  std::vector<Line> lines;
};

struct OcrPage {
  std::uint32_t page_index = 0;
  std::uint32_t raster_width = 0;  // 0 while not yet known
  std::uint32_t raster_height = 0;
  std::uint32_t dpi = 0;
  BackendIdentity backend;
  std::vector<std::string> requested_languages;  // host language codes, in request order
  std::vector<Block> blocks;
  std::vector<std::string> warnings;  // in the order they arose
  PageOutcome outcome = PageOutcome::no_text_detected;
};

}  // namespace pellora::model
