#include "protocol/request_document.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>
#include <nlohmann/json.hpp>
#include <utility>

#include "json/grammar.h"
#include "protocol/json_syntax_error.h"

namespace pellora::protocol {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte iterator that records how far the parser has read, so that events
// can be placed in the document: the parser reports positions only with
// its errors.
class TrackedByte {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedByte(const char* at, const char** reached) noexcept : at_(at), reached_(reached) {}
  reference operator*() const noexcept { return *at_; }
  TrackedByte& operator++() noexcept {
    *reached_ = ++at_;
    return *this;
  }
  TrackedByte operator++(int) noexcept {
    TrackedByte before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const TrackedByte& a, const TrackedByte& b) noexcept {
    return a.at_ == b.at_;
  }

 private:
  const char* at_;
  const char** reached_;
};

// A number literal replaced by "0" and spaces before a second reading.
// The parser turns numbers with a fraction or an exponent into doubles and
// stops at one whose double overflows (1e400, a thousand digits), which
// would end reading in the middle of the document. Such numbers are never
// a valid u32, and what the request checks need of them is their text.
struct BlankedNumber {
  std::size_t start = 0;
  std::string literal;
};

// End of the JSON number starting at start, or npos where the grammar
// fails (the parser then stops there, so nothing after it matters).
std::size_t number_end(std::string_view document, std::size_t start) {
  const std::size_t size = document.size();
  std::size_t i = start;
  const auto digits = [&] {
    const std::size_t first = i;
    while (i < size && is_digit(document[i])) ++i;
    return i > first;
  };
  if (i < size && document[i] == '-') ++i;
  if (i < size && document[i] == '0') {
    ++i;
  } else if (!digits()) {
    return std::string_view::npos;
  }
  if (i < size && document[i] == '.') {
    ++i;
    if (!digits()) return std::string_view::npos;
  }
  if (i < size && (document[i] == 'e' || document[i] == 'E')) {
    ++i;
    if (i < size && (document[i] == '+' || document[i] == '-')) ++i;
    if (!digits()) return std::string_view::npos;
  }
  return i;
}

// Every number of the document (outside strings) that has a fraction, an
// exponent or more digits than 4294967295, in document order. The scan
// agrees with the parser wherever the document is valid JSON; past the
// first syntax error the parser reads nothing, so blanking there is
// harmless. Each literal is at least 3 bytes long.
std::vector<BlankedNumber> numbers_to_blank(std::string_view document) {
  std::vector<BlankedNumber> numbers;
  std::size_t i = 0;
  while (i < document.size()) {
    const char c = document[i];
    if (c == '"') {
      for (++i; i < document.size() && document[i] != '"'; ++i) {
        if (document[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    if (c != '-' && !is_digit(c)) {
      ++i;
      continue;
    }
    const std::size_t end = number_end(document, i);
    if (end == std::string_view::npos) break;
    const std::string_view literal = document.substr(i, end - i);
    const auto digit_count =
        static_cast<std::size_t>(std::count_if(literal.begin(), literal.end(), is_digit));
    if (literal.find_first_of(".eE") != std::string_view::npos || digit_count > 10) {
      numbers.push_back(BlankedNumber{i, std::string(literal)});
    }
    i = end;
  }
  return numbers;
}

// Receives the parser's events in document order and does the first
// stage's checks as it meets them.
class RequestDocumentHandler {
 public:
  RequestDocumentHandler(std::string_view input, const char* const* reached,
                         const std::vector<BlankedNumber>& blanked, bool first_reading)
      : input_(input), reached_(reached), blanked_(blanked), first_reading_(first_reading) {}

  bool null() { return on_value(JsonValueSummary::of_kind(JsonKind::null)); }
  bool boolean(bool value) { return on_value(JsonValueSummary::of_boolean(value)); }
  bool number_integer(Json::number_integer_t value) {
    if (const std::string* literal = blanked_literal())
      return on_value(JsonValueSummary::of_number_literal(*literal));
    return on_value(JsonValueSummary::of_signed(value));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (const std::string* literal = blanked_literal())
      return on_value(JsonValueSummary::of_number_literal(*literal));
    return on_value(JsonValueSummary::of_unsigned(value));
  }
  bool number_float(Json::number_float_t, const Json::string_t& literal) {
    return on_value(JsonValueSummary::of_number_literal(literal));
  }
  bool string(Json::string_t& value) {
    return on_value(JsonValueSummary::of_string(std::move(value)));
  }
  bool binary(Json::binary_t&) { return true; }  // not produced by the JSON reader
  bool start_object(std::size_t) { return start_container(JsonKind::map); }
  bool start_array(std::size_t) { return start_container(JsonKind::sequence); }
  bool end_object() { return end_container(); }
  bool end_array() { return end_container(); }

  bool key(Json::string_t& name) {
    if (depth_ != 1) return true;  // inside a kept member's value
    if (name == "operation") {
      if (operation_seen_) return fail("duplicate field `operation`");
      operation_seen_ = true;
      next_is_operation_ = true;
      return true;
    }
    members_.push_back(KeptMember{std::move(name), {}, {}, std::nullopt});
    return true;
  }

  bool parse_error(std::size_t chars_read, const std::string& last_token,
                   const Json::exception& error) {
    if (document_read_) {
      return fail("trailing characters" + position_suffix(input_, first_byte_after_document()));
    }
    constexpr int kNumberOverflow = 406;
    if (error.id == kNumberOverflow) {
      if (first_reading_) {
        met_number_overflow_ = true;
        return false;
      }
      const std::size_t end = std::min(chars_read, input_.size());
      return fail("number out of range" +
                  position_suffix(input_, end - std::min(end, last_token.size())));
    }
    return fail(describe_syntax_error(input_, chars_read, last_token, error.what()));
  }

  // After a reading that the parser accepted: the parser takes a NUL byte
  // for the end of input, so whatever follows the document must still be
  // checked to be whitespace.
  [[nodiscard]] std::expected<RequestDocument, std::string> finish() {
    const std::size_t after = first_byte_after_document();
    if (after < input_.size())
      return std::unexpected("trailing characters" + position_suffix(input_, after));
    return RequestDocument{*operation_, std::move(members_)};
  }

  [[nodiscard]] bool met_number_overflow() const { return met_number_overflow_; }
  [[nodiscard]] std::string take_error() {
    return error_.empty() ? std::string("syntax error") + position_suffix(input_, consumed())
                          : std::move(error_);
  }

 private:
  bool fail(std::string description) {
    error_ = std::move(description);
    return false;
  }

  [[nodiscard]] std::size_t consumed() const {
    return static_cast<std::size_t>(*reached_ - input_.data());
  }

  [[nodiscard]] std::size_t first_byte_after_document() const {
    std::size_t i = document_end_;
    while (i < input_.size() && json::is_json_whitespace(input_[i])) ++i;
    return i;
  }

  // The literal of a blanked number, when the number just read is one: the
  // parser has read its "0" and the space after it.
  [[nodiscard]] const std::string* blanked_literal() const {
    if (blanked_.empty() || consumed() < 2) return nullptr;
    const std::size_t start = consumed() - 2;
    const auto it =
        std::lower_bound(blanked_.begin(), blanked_.end(), start,
                         [](const BlankedNumber& n, std::size_t s) { return n.start < s; });
    return it != blanked_.end() && it->start == start ? &it->literal : nullptr;
  }

  [[nodiscard]] bool in_member_array() const {
    return depth_ == 2 && !members_.empty() && members_.back().value.kind == JsonKind::sequence;
  }

  void keep_element(JsonValueSummary element) {
    KeptMember& member = members_.back();
    if (member.first_non_string) return;
    if (element.kind == JsonKind::string) {
      member.strings.push_back(std::move(element.text));
    } else {
      member.first_non_string = std::move(element);
    }
  }

  bool take_operation(const JsonValueSummary& value) {
    next_is_operation_ = false;
    if (value.kind != JsonKind::string) {
      return fail("invalid type: " + describe_value(value) + ", expected variant identifier");
    }
    if (value.text == "capabilities") {
      operation_ = RequestOperation::capabilities;
    } else if (value.text == "recognize") {
      operation_ = RequestOperation::recognize;
    } else {
      return fail("unknown variant `" + printable(value.text) +
                  "`, expected `capabilities` or `recognize`");
    }
    return true;
  }

  bool on_value(JsonValueSummary value) {
    if (depth_ == 0) {
      return fail("invalid type: " + describe_value(value) +
                  ", expected internally tagged enum HelperRequest");
    }
    if (depth_ == 1) {
      if (next_is_operation_) return take_operation(value);
      members_.back().value = std::move(value);
    } else if (in_member_array()) {
      keep_element(std::move(value));
    }
    return true;
  }

  bool start_container(JsonKind kind) {
    if (depth_ == 0 && kind != JsonKind::map) {
      return fail("invalid type: " + describe_value(JsonValueSummary::of_kind(kind)) +
                  ", expected internally tagged enum HelperRequest");
    }
    if (depth_ == 1) {
      if (next_is_operation_) return take_operation(JsonValueSummary::of_kind(kind));
      members_.back().value = JsonValueSummary::of_kind(kind);
    } else if (in_member_array()) {
      keep_element(JsonValueSummary::of_kind(kind));
    }
    if (++depth_ > kMaxRequestNesting) {
      // The bracket just read is the one too many.
      return fail("nesting deeper than " + std::to_string(kMaxRequestNesting) + " levels" +
                  position_suffix(input_, consumed() - 1));
    }
    return true;
  }

  bool end_container() {
    if (--depth_ > 0) return true;
    if (!operation_) return fail("missing field `operation`");
    document_read_ = true;
    document_end_ = consumed();
    return true;
  }

  std::string_view input_;
  const char* const* reached_;
  const std::vector<BlankedNumber>& blanked_;
  bool first_reading_;

  std::size_t depth_ = 0;
  bool operation_seen_ = false;
  bool next_is_operation_ = false;
  std::optional<RequestOperation> operation_;
  std::vector<KeptMember> members_;
  bool document_read_ = false;
  std::size_t document_end_ = 0;
  bool met_number_overflow_ = false;
  std::string error_;
};

struct Reading {
  std::expected<RequestDocument, std::string> result;
  bool met_number_overflow = false;
};

Reading read_once(std::string_view input, const std::vector<BlankedNumber>& blanked,
                  bool first_reading) {
  const char* reached = input.data();
  RequestDocumentHandler handler(input, &reached, blanked, first_reading);
  bool accepted = false;
  try {
    accepted = Json::sax_parse(TrackedByte(input.data(), &reached),
                               TrackedByte(input.data() + input.size(), &reached), &handler,
                               Json::input_format_t::json, /*strict=*/true,
                               /*ignore_comments=*/false);
  } catch (const std::bad_alloc&) {
    return {std::unexpected(std::string("out of memory while reading the request")), false};
  } catch (const std::exception&) {
    return {std::unexpected(std::string("the JSON reader failed")), false};
  }
  if (handler.met_number_overflow()) return {std::unexpected(std::string()), true};
  if (!accepted) return {std::unexpected(handler.take_error()), false};
  return {handler.finish(), false};
}

}  // namespace

std::expected<RequestDocument, std::string> read_request_document(std::string_view document) {
  // The parser would skip a byte-order mark silently.
  if (document.starts_with(kByteOrderMark)) {
    return std::unexpected("unexpected byte order mark" + position_suffix(document, 0));
  }
  Reading first = read_once(document, {}, /*first_reading=*/true);
  if (!first.met_number_overflow) return std::move(first.result);

  // Read again with every number the parser might overflow on written as
  // "0" and spaces, each keeping its place, so that positions stay true.
  const std::vector<BlankedNumber> blanked = numbers_to_blank(document);
  std::string blanked_document(document);
  for (const BlankedNumber& number : blanked) {
    blanked_document.replace(number.start, number.literal.size(), number.literal.size(), ' ');
    blanked_document[number.start] = '0';
  }
  return read_once(blanked_document, blanked, /*first_reading=*/false).result;
}

}  // namespace pellora::protocol
