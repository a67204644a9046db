// Writes a document built from the input with the compact JSON writer and
// parses it back with nlohmann/json: the same structure, strings byte for
// byte, integers exactly, doubles bit for bit (null when not finite), and
// no whitespace outside strings. A sink that refuses past a byte budget
// must be handed an exact prefix of the full document in runs of at most
// kRunBytes, nothing after its refusal, and finish() must return that
// refusal.
//
// The writer copies string bytes as they are, so a string need not be
// UTF-8. Every document is therefore read as Latin-1: each byte from 0x80
// on, which can only stand inside a string, is re-encoded as the character
// of the same number, and each string is compared with its input
// re-encoded the same way. When every string is UTF-8 the document is also
// parsed as it stands and compared byte for byte.
//
// Input: one flags byte (bit 0: a budgeted sink, whose budget follows in 3
// bytes, little endian), then values up to the end, each led by an op byte
// (taken modulo 8): 0 string (2-byte length, then its bytes), 1 double (8
// bytes), 2 unsigned integer (8 bytes), 3 boolean, 4 null, 5 array (values
// up to op 6 or the end), 7 an object of one member (a string key, then its
// value). Operands cut short by the end of the input read as zeros.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/byte_sink.h"
#include "json/json_writer.h"
#include "valid_utf8.h"

namespace {

using nlohmann::json;
using pellora::json::JsonWriter;

constexpr int kMaxDepth = 64;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t peek() const { return at_ < size_ ? data_[at_] : 0; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  void take(void* out, std::size_t n) {
    std::memset(out, 0, n);
    const std::size_t available = std::min(n, size_ - at_);
    std::memcpy(out, data_ + at_, available);
    at_ += available;
  }
  std::string_view text(std::size_t n) {
    n = std::min(n, size_ - at_);
    std::string_view out(reinterpret_cast<const char*>(data_) + at_, n);
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

// What reading the document back must give, in both readings.
struct Expected {
  json raw;     // strings as their input bytes
  json latin1;  // strings as their bytes read as Latin-1
};

// Writes the values of the input and returns what they must read back as.
class DocumentWriter {
 public:
  DocumentWriter(Input input, JsonWriter& writer) : input_(input), writer_(writer) {}

  Expected write_document() {
    writer_.begin_array();
    Expected document{json::array(), json::array()};
    while (!input_.empty()) append(document, value(1));
    writer_.end_array();
    return document;
  }

  bool all_utf8() const { return all_utf8_; }

 private:
  static void append(Expected& array, Expected element) {
    array.raw.push_back(std::move(element.raw));
    array.latin1.push_back(std::move(element.latin1));
  }

  std::string_view string_operand() {
    std::uint16_t length = 0;
    input_.take(&length, 2);
    const std::string_view text = input_.text(length);
    all_utf8_ = all_utf8_ && pellora::fuzzing::is_valid_utf8(text);
    return text;
  }

  Expected value(int depth) {
    switch (input_.byte() % 8) {
      case 0: {
        const std::string_view text = string_operand();
        writer_.string(text);
        return {json(std::string(text)), json(latin1_to_utf8(text))};
      }
      case 1: {
        double number = 0;
        input_.take(&number, 8);
        writer_.number(number);
        const json expected = std::isfinite(number) ? json(number) : json(nullptr);
        return {expected, expected};
      }
      case 2: {
        std::uint64_t number = 0;
        input_.take(&number, 8);
        writer_.unsigned_integer(number);
        return {json(number), json(number)};
      }
      case 3: {
        const bool flag = input_.byte() & 1;
        writer_.boolean(flag);
        return {json(flag), json(flag)};
      }
      case 5: {
        if (depth >= kMaxDepth) break;
        writer_.begin_array();
        Expected array{json::array(), json::array()};
        while (!input_.empty()) {
          if (input_.peek() % 8 == 6) {
            input_.byte();
            break;
          }
          append(array, value(depth + 1));
        }
        writer_.end_array();
        return array;
      }
      case 7: {
        if (depth >= kMaxDepth) break;
        const std::string_view name = string_operand();
        writer_.begin_object();
        writer_.key(name);
        Expected member = value(depth + 1);
        writer_.end_object();
        Expected object{json::object(), json::object()};
        object.raw[std::string(name)] = std::move(member.raw);
        object.latin1[latin1_to_utf8(name)] = std::move(member.latin1);
        return object;
      }
      default:
        break;
    }
    writer_.null();
    return {json(nullptr), json(nullptr)};
  }

  Input input_;
  JsonWriter& writer_;
  bool all_utf8_ = true;
};

// Equal trees, with doubles compared bit for bit (so -0.0 is not 0.0).
bool same(const json& a, const json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::number_float:
      return std::bit_cast<std::uint64_t>(a.get<double>()) ==
             std::bit_cast<std::uint64_t>(b.get<double>());
    case json::value_t::array:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
      }
      return true;
    case json::value_t::object:
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt) {
        if (it.key() != jt.key() || !same(it.value(), jt.value())) return false;
      }
      return true;
    default:
      return a == b;
  }
}

bool whitespace_outside_strings(std::string_view document) {
  bool in_string = false;
  for (std::size_t i = 0; i < document.size(); ++i) {
    const char c = document[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      return true;
    }
  }
  return false;
}

// Parses without exceptions; discarded on a syntax error or bad UTF-8.
json parse(std::string_view document) {
  return json::parse(document, nullptr, /*allow_exceptions=*/false);
}

class BudgetSink final : public pellora::json::ByteSink {
 public:
  explicit BudgetSink(std::size_t budget) : budget_(budget) {}
  std::expected<void, std::string> append(std::string_view bytes) override {
    if (refused_ || bytes.size() > JsonWriter::kRunBytes) __builtin_trap();
    if (bytes.size() > budget_ - text_.size()) {
      refused_ = true;
      return std::unexpected(std::string("budget spent"));
    }
    text_.append(bytes);
    return {};
  }
  const std::string& text() const { return text_; }
  bool refused() const { return refused_; }

 private:
  std::size_t budget_;
  std::string text_;
  bool refused_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::uint8_t flags = input.byte();
  std::uint32_t budget = 0;
  if (flags & 1) input.take(&budget, 3);

  BudgetSink full(SIZE_MAX);
  JsonWriter writer(full);
  DocumentWriter document_writer(input, writer);
  const Expected expected = document_writer.write_document();
  if (!writer.finish()) __builtin_trap();
  const std::string& document = full.text();
  if (whitespace_outside_strings(document)) __builtin_trap();

  const json latin1 = parse(latin1_to_utf8(document));
  if (latin1.is_discarded() || !same(latin1, expected.latin1)) __builtin_trap();
  if (document_writer.all_utf8()) {
    const json raw = parse(document);
    if (raw.is_discarded() || !same(raw, expected.raw)) __builtin_trap();
  }

  if (flags & 1) {
    BudgetSink limited(budget);
    JsonWriter limited_writer(limited);
    DocumentWriter(input, limited_writer).write_document();
    const auto finished = limited_writer.finish();
    if (limited.refused() != (document.size() > budget)) __builtin_trap();
    if (limited.refused() ? finished.has_value() || finished.error() != "budget spent"
                          : !finished.has_value()) {
      __builtin_trap();
    }
    if (!document.starts_with(limited.text())) __builtin_trap();
    if (!limited.refused() && limited.text() != document) __builtin_trap();
  }
  return 0;
}
