/*
 * Turns the bytes of a page document into the quads, confidences and box precisions to be drawn.
 * read_page_document reads a bounded number of bytes and passes them to parse_page_document, which
 * builds a JSON tree under a depth limit and has read_page walk it from blocks to lines to tokens.
 * The walk carries a text path along, so that an error can name the spot where the document
 * departs from its form. The first error ends the walk and is handed up unchanged until
 * read_page_document puts the file's path in front of it.
 */
#include "overlay/page_document.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "io/file.h"
#include "unicode/lossy_utf8.h"

namespace pellora::overlay {
namespace {

using nlohmann::json;

// The result holds just the error, so it converts to whichever expected type the calling reader
// returns.
std::unexpected<std::string> departure(std::string_view where, std::string_view what) {
  std::string message(where);
  message.append(": ");
  message.append(what);
  return std::unexpected(std::move(message));
}

// An empty where stands for the document's root, so no dot is put in front: "" and "blocks" give
// "blocks", while "blocks[0]" and "lines" give "blocks[0].lines".
std::string member_path(std::string_view where, std::string_view name) {
  std::string path(where);
  if (!path.empty()) path.push_back('.');
  path.append(name);
  return path;
}

std::string element_path(std::string_view where, std::size_t index) {
  return std::string(where) + "[" + std::to_string(index) + "]";
}

// The member name of object (already known to be an object).
std::expected<const json*, std::string> member(const json& object, std::string_view where,
                                               std::string_view name) {
  const auto found = object.find(std::string(name));
  if (found == object.end()) return departure(member_path(where, name), "missing");
  // The pointer leads into the parsed tree, so it may be used only while the root held by
  // parse_page_document is alive and unchanged.
  return &*found;
}

std::expected<const json*, std::string> array_member(const json& object, std::string_view where,
                                                     std::string_view name) {
  auto value = member(object, where, name);
  // When the member is missing this test is skipped and the error from member is returned as it
  // is.
  if (value && !(*value)->is_array()) {
    return departure(member_path(where, name), "expected an array");
  }
  return value;
}

std::expected<std::uint32_t, std::string> unsigned_32_member(const json& object,
                                                             std::string_view name) {
  auto value = member(object, "", name);
  if (!value) return std::unexpected(std::move(value.error()));
  // The reader stores -1 as a signed integer and 3.0 as a floating-point number, so both are
  // refused. The value is fetched as 64 bits before the comparison; fetched as 32 bits, 4294967296
  // would wrap to 0 and pass.
  if (!(*value)->is_number_unsigned() ||
      (*value)->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return departure(name, "expected an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>((*value)->get<std::uint64_t>());
}

// A number, or empty for null and for a number too large to be finite.
std::expected<std::optional<double>, std::string> number_or_null(const json& value,
                                                                 std::string_view where) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_number()) return departure(where, "expected a number or null");
  const double number = value.get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Empty when any coordinate is null: such a quad cannot be drawn.
std::expected<std::optional<model::Quad>, std::string> read_quad(const json& object,
                                                                 std::string_view where) {
  const std::string path = member_path(where, "quad");
  auto value = member(object, where, "quad");
  if (!value) return std::unexpected(std::move(value.error()));
  const json& points = **value;
  if (!points.is_array() || points.size() != 4) {
    return departure(path, "expected an array of 4 points");
  }
  model::Quad quad{};
  // A null coordinate clears this flag instead of ending the loop, so the remaining corners are
  // still checked and a malformed one is still an error.
  bool drawable = true;
  for (std::size_t corner = 0; corner < quad.size(); ++corner) {
    const std::string point_path = element_path(path, corner);
    const json& point = points[corner];
    if (!point.is_object()) return departure(point_path, "expected an object with x and y");
    // Pairs each member name with the Point field it fills, so that x and y go through the same
    // checks, x first.
    for (const auto& [name, coordinate] :
         {std::pair{"x", &model::Point::x}, std::pair{"y", &model::Point::y}}) {
      auto raw = member(point, point_path, name);
      if (!raw) return std::unexpected(std::move(raw.error()));
      auto number = number_or_null(**raw, member_path(point_path, name));
      if (!number) return std::unexpected(std::move(number.error()));
      // number is an expected holding an optional: one star reaches the optional, two reach the
      // coordinate.
      if (*number) {
        quad[corner].*coordinate = **number;
      } else {
        drawable = false;
      }
    }
  }
  if (!drawable) return std::nullopt;
  return quad;
}

// A null confidence and a null raw both come back empty, but leaving out either member is an
// error.
std::expected<std::optional<double>, std::string> read_confidence(const json& line,
                                                                  std::string_view where) {
  auto value = member(line, where, "confidence");
  if (!value) return std::unexpected(std::move(value.error()));
  if ((*value)->is_null()) return std::nullopt;
  const std::string path = member_path(where, "confidence");
  if (!(*value)->is_object()) return departure(path, "expected an object or null");
  auto raw = member(**value, path, "raw");
  if (!raw) return std::unexpected(std::move(raw.error()));
  return number_or_null(**raw, member_path(path, "raw"));
}

std::expected<model::BoxPrecision, std::string> read_box_precision(const json& token,
                                                                   std::string_view where) {
  auto value = member(token, where, "box_precision");
  if (!value) return std::unexpected(std::move(value.error()));
  // A JSON value of another type compares unequal to a string, so a number or null falls through
  // to the error below without a type check of its own.
  if (**value == "word") return model::BoxPrecision::word;
  if (**value == "line") return model::BoxPrecision::line;
  return departure(member_path(where, "box_precision"), R"(expected "word" or "line")");
}

// Appends to page as it reads, so page can hold part of a line when an error comes back. read_page
// then returns the error in place of the page, and the partial content goes no further.
std::expected<void, std::string> read_line(const json& line, std::string_view where,
                                           PageDocument& page) {
  if (!line.is_object()) return departure(where, "expected a line object");
  auto quad = read_quad(line, where);
  if (!quad) return std::unexpected(std::move(quad.error()));
  auto confidence = read_confidence(line, where);
  if (!confidence) return std::unexpected(std::move(confidence.error()));
  // The line is stored even when its quad is empty; draw_page_overlay does the skipping. The same
  // holds for the tokens below.
  page.lines.push_back({*quad, *confidence});

  auto tokens = array_member(line, where, "tokens");
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  const std::string tokens_path = member_path(where, "tokens");
  for (std::size_t index = 0; index < (*tokens)->size(); ++index) {
    const std::string token_path = element_path(tokens_path, index);
    const json& token = (**tokens)[index];
    if (!token.is_object()) return departure(token_path, "expected a token object");
    auto token_quad = read_quad(token, token_path);
    if (!token_quad) return std::unexpected(std::move(token_quad.error()));
    auto precision = read_box_precision(token, token_path);
    if (!precision) return std::unexpected(std::move(precision.error()));
    page.tokens.push_back({*token_quad, *precision});
  }
  return {};
}

std::expected<PageDocument, std::string> read_page(const json& root) {
  if (!root.is_object()) return std::unexpected(std::string("expected a JSON object"));
  PageDocument page;
  auto width = unsigned_32_member(root, "raster_width");
  if (!width) return std::unexpected(std::move(width.error()));
  auto height = unsigned_32_member(root, "raster_height");
  if (!height) return std::unexpected(std::move(height.error()));
  page.raster_width = *width;
  page.raster_height = *height;

  auto blocks = array_member(root, "", "blocks");
  if (!blocks) return std::unexpected(std::move(blocks.error()));
  // Blocks are not kept in the result: their lines run on in one list and the tokens in another,
  // with no link from a token back to its line.
  for (std::size_t block_index = 0; block_index < (*blocks)->size(); ++block_index) {
    const std::string block_path = element_path("blocks", block_index);
    const json& block = (**blocks)[block_index];
    if (!block.is_object()) return departure(block_path, "expected a block object");
    auto lines = array_member(block, block_path, "lines");
    if (!lines) return std::unexpected(std::move(lines.error()));
    const std::string lines_path = member_path(block_path, "lines");
    for (std::size_t line_index = 0; line_index < (*lines)->size(); ++line_index) {
      auto line = read_line((**lines)[line_index], element_path(lines_path, line_index), page);
      if (!line) return std::unexpected(std::move(line.error()));
    }
  }
  return page;
}

// The reader's description without its "[json.exception.<kind>.<id>] " tag.
std::string reader_description(const json::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with("[json.exception.")) {
    const std::size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  // The reader can quote bytes of the input in its description, and those need not be well-formed
  // UTF-8.
  return unicode::lossy_utf8(text);
}

}  // namespace

std::expected<PageDocument, std::string> parse_page_document(std::string_view bytes) {
  // Values nested past the limit are dropped by the reader as they are
  // read, so a deeply nested document costs no memory for its contents.
  bool too_deep = false;
  const json::parser_callback_t limit_depth = [&too_deep](int depth, json::parse_event_t event,
                                                          json&) {
    // The reader gives the outermost container depth 0, so 16 nested containers are accepted and
    // the 17th, at depth 16, trips the limit.
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kPageDocumentDepthLimit) {
      // Refusing a container does not make the parse fail, so the flag has to carry the news past
      // it.
      too_deep = true;
      return false;
    }
    return true;
  };
  json root;
  try {
    root = json::parse(bytes.begin(), bytes.end(), limit_depth);
  } catch (const json::exception& error) {
    return std::unexpected(reader_description(error));
  }
  // Tested before read_page, because the tree now lacks the dropped values and the walk could
  // blame the wrong thing. A syntax error has already returned above, so it takes precedence over
  // the depth error.
  if (too_deep) {
    return std::unexpected("nested deeper than " + std::to_string(kPageDocumentDepthLimit) +
                           " levels");
  }
  return read_page(root);
}

std::expected<PageDocument, std::string> read_page_document(std::string_view path) {
  const auto failure = [&](std::string_view stage, std::string_view what) {
    return std::unexpected(std::string(stage) + " page document '" + unicode::lossy_utf8(path) +
                           "': " + std::string(what));
  };
  std::string bytes;
  {
    // The inner block ends the life of file before the parsing starts; only bytes is carried out
    // of it.
    auto file = io::File::open_read_only(path);
    if (!file) return failure("read", file.error());
    // Asks for two bytes over the limit, one for the permitted line feed and one to reveal a
    // longer file. With the limit at 4194304, a file of 4194305 bytes ending in a line feed loses
    // it and passes, while 4194306 bytes are refused whatever they end in.
    auto read = io::read_at_most(*file, kPageDocumentLimitBytes + 2);
    if (!read) return failure("read", read.error());
    bytes = std::move(*read);
  }
  // scripts/run-sample ends the document with a line feed for the terminal.
  if (bytes.size() == kPageDocumentLimitBytes + 1 && bytes.back() == '\n') bytes.pop_back();
  if (bytes.size() > kPageDocumentLimitBytes) {
    return failure("read", "larger than " + std::to_string(kPageDocumentLimitBytes) + " bytes");
  }
  auto page = parse_page_document(bytes);
  if (!page) return failure("parse", page.error());
  return page;
}

}  // namespace pellora::overlay
