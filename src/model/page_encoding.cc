/*
 * Encodes a recognized page as one JSON object by walking its tree from blocks through lines to
 * tokens. encode_page() owns the writer and passes it down by reference, so all helpers add to the
 * same document, and each one writes exactly one complete value unless the sink has refused a run.
 * The order of the calls is the order of the members in the output. Sink errors are not returned
 * by the helpers; they stay in the writer until finish() reports them.
 */
#include "model/page_encoding.h"

#include <type_traits>
#include <variant>

#include "json/json_writer.h"

namespace pellora::model {
namespace {

// The corners keep their order in the array, since nothing in the output names them. A quad that
// was never set comes out as four points at 0.0, not as null.
void write_quad(json::JsonWriter& writer, const Quad& quad) {
  writer.begin_array();
  for (const Point& point : quad) {
    writer.begin_object();
    writer.key("x");
    writer.number(point.x);
    writer.key("y");
    writer.number(point.y);
    writer.end_object();
  }
  writer.end_array();
}

// Writes the engine's name, then the one member that belongs to that engine: a version text for
// Tesseract, a revision number for Vision, nothing further for None.
void write_backend(json::JsonWriter& writer, const BackendIdentity& backend) {
  writer.begin_object();
  writer.key("name");
  std::visit(
      [&writer](const auto& variant) {
        using Variant = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<Variant, BackendIdentity::None>) {
          writer.string("none");
        } else if constexpr (std::is_same_v<Variant, BackendIdentity::Tesseract>) {
          writer.string("tesseract");
          writer.key("version");
          writer.string(variant.version);
        } else {
          // A new alternative in the variant stops the build here until it gets a branch of its
          // own, instead of being written as Vision.
          static_assert(std::is_same_v<Variant, BackendIdentity::Vision>);
          writer.string("vision");
          writer.key("revision");
          writer.unsigned_integer(variant.revision);
        }
      },
      backend.value);
  writer.end_object();
}

void write_token(json::JsonWriter& writer, const Token& token) {
  writer.begin_object();
  writer.key("text");
  writer.string(token.text);
  writer.key("quad");
  write_quad(writer, token.quad);
  // Tells the reader whether the quad above is the token's own or was taken from its line.
  writer.key("box_precision");
  writer.string(box_precision_name(token.box_precision));
  writer.end_object();
}

void write_line(json::JsonWriter& writer, const Line& line) {
  writer.begin_object();
  writer.key("text");
  writer.string(line.text);
  writer.key("quad");
  write_quad(writer, line.quad);
  writer.key("direction");
  writer.string(direction_name(line.direction));
  writer.key("confidence");
  // Absent and zero stay distinct: no confidence gives null, a raw value of 0 gives an object with
  // raw 0.0 and its scale.
  if (line.confidence) {
    writer.begin_object();
    writer.key("raw");
    writer.number(line.confidence->raw);
    writer.key("scale");
    writer.string(line.confidence->scale);
    writer.end_object();
  } else {
    writer.null();
  }
  writer.key("tokens");
  writer.begin_array();
  for (const Token& token : line.tokens) write_token(writer, token);
  writer.end_array();
  writer.end_object();
}

void write_block(json::JsonWriter& writer, const Block& block) {
  writer.begin_object();
  writer.key("kind");
  writer.string("text");
  writer.key("quad");
  write_quad(writer, block.quad);
  writer.key("lines");
  writer.begin_array();
  for (const Line& line : block.lines) {
    // Returning with the array and object still open is fine only because the writer has failed:
    // it ignores the missing end calls and no longer checks nesting.
    if (writer.failed()) return;  // nothing more would reach the sink
    write_line(writer, line);
  }
  writer.end_array();
  writer.end_object();
}

void write_strings(json::JsonWriter& writer, const std::vector<std::string>& texts) {
  writer.begin_array();
  // Needs no failure check of its own, as each call returns at once after a refusal.
  for (const std::string& text : texts) writer.string(text);
  writer.end_array();
}

}  // namespace

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// missing one. The return after it serves values outside the enumeration and gives the same name
// as the default of Token::box_precision.
std::string_view box_precision_name(BoxPrecision value) noexcept {
  switch (value) {
    case BoxPrecision::word: return "word";
    case BoxPrecision::line: return "line";
  }
  return "word";
}

std::string_view direction_name(Direction value) noexcept {
  switch (value) {
    case Direction::unknown: return "unknown";
    case Direction::left_to_right: return "left_to_right";
    case Direction::right_to_left: return "right_to_left";
    case Direction::top_to_bottom: return "top_to_bottom";
  }
  // Also the name of a line's default direction.
  return "unknown";
}

std::string_view outcome_name(PageOutcome value) noexcept {
  switch (value) {
    case PageOutcome::complete: return "complete";
    case PageOutcome::partial: return "partial";
    case PageOutcome::no_text_detected: return "no_text_detected";
    case PageOutcome::missing_language_pack: return "missing_language_pack";
    case PageOutcome::unsupported_language: return "unsupported_language";
    case PageOutcome::resource_limit: return "resource_limit";
    case PageOutcome::cancelled: return "cancelled";
    case PageOutcome::invalid_input: return "invalid_input";
    case PageOutcome::initialization_failure: return "initialization_failure";
    case PageOutcome::engine_failure: return "engine_failure";
  }
  // Matches the outcome a page starts with.
  return "no_text_detected";
}

std::expected<void, std::string> encode_page(const OcrPage& page, json::ByteSink& sink) {
  json::JsonWriter writer(sink);
  writer.begin_object();
  writer.key("page_index");
  writer.unsigned_integer(page.page_index);
  writer.key("raster_width");
  writer.unsigned_integer(page.raster_width);
  writer.key("raster_height");
  writer.unsigned_integer(page.raster_height);
  writer.key("dpi");
  writer.unsigned_integer(page.dpi);
  writer.key("backend");
  write_backend(writer, page.backend);
  writer.key("requested_languages");
  write_strings(writer, page.requested_languages);
  writer.key("blocks");
  writer.begin_array();
  for (const Block& block : page.blocks) {
    // The calls after the loop still run but do nothing, and finish() then returns the sink's
    // message.
    if (writer.failed()) break;  // nothing more would reach the sink
    write_block(writer, block);
  }
  writer.end_array();
  writer.key("warnings");
  write_strings(writer, page.warnings);
  writer.key("outcome");
  writer.string(outcome_name(page.outcome));
  writer.end_object();
  return writer.finish();
}

}  // namespace pellora::model
