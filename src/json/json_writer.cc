#include "json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pellora::json {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes value (finite, nonzero, positive) as its shortest round-trip
// digits, plain for decimal exponents -5..15, else as d.ddde[+-]x.
std::size_t format_positive(double value, char* out) {
  char scientific[32];
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific);
  // scientific is "d[.ddd]e[+-]xx".
  const char* e = static_cast<const char*>(std::memchr(scientific, 'e', result.ptr - scientific));
  char digits[20];
  std::size_t digit_count = 0;
  for (const char* p = scientific; p < e; ++p) {
    if (*p != '.') digits[digit_count++] = *p;
  }
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);

  char* p = out;
  if (exponent >= 16 || exponent <= -6) {
    *p++ = digits[0];
    if (digit_count > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, digit_count - 1);
      p += digit_count - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    p = std::to_chars(p, p + 8, exponent < 0 ? -exponent : exponent).ptr;
  } else if (exponent < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
    std::memcpy(p, digits, digit_count);
    p += digit_count;
  } else {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t i = 0; i < whole; ++i) *p++ = i < digit_count ? digits[i] : '0';
    *p++ = '.';
    if (digit_count > whole) {
      std::memcpy(p, digits + whole, digit_count - whole);
      p += digit_count - whole;
    } else {
      *p++ = '0';
    }
  }
  return static_cast<std::size_t>(p - out);
}

// The longest form: "-", 17 digits, "0." and 4 zeros or an exponent.
constexpr std::size_t kMaxNumberBytes = 32;

std::size_t format_number(double value, char* out) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return 4;
  }
  std::size_t length = 0;
  if (std::signbit(value)) {
    out[length++] = '-';
    value = -value;
  }
  if (value == 0) {
    std::memcpy(out + length, "0.0", 3);
    return length + 3;
  }
  return length + format_positive(value, out + length);
}

}  // namespace

void append_number(std::string& out, double value) {
  char text[kMaxNumberBytes];
  out.append(text, format_number(value, text));
}

void JsonWriter::flush() {
  if (error_) {  // nothing reaches the sink after a refusal
    staged_size_ = 0;
    return;
  }
  if (staged_size_ == 0) return;
  auto accepted = sink_.append(std::string_view(staged_.data(), staged_size_));
  staged_size_ = 0;
  if (!accepted) error_ = std::move(accepted.error());
}

void JsonWriter::put(char byte) {
  if (staged_size_ == staged_.size()) flush();
  staged_[staged_size_++] = byte;
}

void JsonWriter::put(std::string_view bytes) {
  while (!bytes.empty() && !error_) {
    if (staged_size_ == staged_.size()) flush();
    const std::size_t n = std::min(bytes.size(), staged_.size() - staged_size_);
    std::memcpy(staged_.data() + staged_size_, bytes.data(), n);
    staged_size_ += n;
    bytes.remove_prefix(n);
  }
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_value_.empty()) {
    if (has_value_.back()) put(',');
    has_value_.back() = true;
  }
}

void JsonWriter::begin_object() {
  before_value();
  put('{');
  has_value_.push_back(false);
}

void JsonWriter::end_object() {
  has_value_.pop_back();
  put('}');
}

void JsonWriter::begin_array() {
  before_value();
  put('[');
  has_value_.push_back(false);
}

void JsonWriter::end_array() {
  has_value_.pop_back();
  put(']');
}

void JsonWriter::key(std::string_view name) {
  string(name);
  put(':');
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  put('"');
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    put(text.substr(plain_start, i - plain_start));
    plain_start = i + 1;
    switch (byte) {
      case '"': put("\\\""); break;
      case '\\': put("\\\\"); break;
      case '\b': put("\\b"); break;
      case '\t': put("\\t"); break;
      case '\n': put("\\n"); break;
      case '\f': put("\\f"); break;
      case '\r': put("\\r"); break;
      default: {
        const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        put(std::string_view(escape, 6));
      }
    }
  }
  put(text.substr(plain_start));
  put('"');
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  char text[20];
  put(std::string_view(text, std::to_chars(text, text + sizeof text, value).ptr - text));
}

void JsonWriter::number(double value) {
  before_value();
  char text[kMaxNumberBytes];
  put(std::string_view(text, format_number(value, text)));
}

void JsonWriter::null() {
  before_value();
  put("null");
}

void JsonWriter::boolean(bool value) {
  before_value();
  put(value ? std::string_view("true") : std::string_view("false"));
}

std::expected<void, std::string> JsonWriter::finish() {
  flush();
  if (error_) return std::unexpected(*error_);
  return {};
}

}  // namespace pellora::json
