/*
 * Turns a sequence of writer calls into compact JSON text and hands it to a byte sink in runs.
 * Keys and values take their commas from the stack of open containers, then stage their text in
 * one fixed buffer, which goes to the sink when it is full and more bytes come, or at the end.
 * Once the sink has refused a run, the stored error turns later calls into no-ops. Number
 * formatting lives in free functions, so append_number() and the writer give the same text.
 */
#include "json/json_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "json/grammar.h"

namespace pellora::json {
namespace {

// The pairs 00 to 99 in order, so the two digits of n stand at offset 2n and one division by 100
// yields both.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes value in decimal so that it ends just before end; returns where it
// starts.
char* write_decimal_backwards(std::uint64_t value, char* end) {
  // Digits come from the right, two a round: 12345 places 45, then 23, and the 1 is left for the
  // code below. Zero skips the loop and still gives one digit.
  while (value >= 100) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + pair, 2);
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + value * 2, 2);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// Bytes that a string cannot hold as they are.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  // Bytes from 0x80 up stay false, so UTF-8 sequences pass through unchanged.
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

// Writes value (finite, nonzero, positive) as its shortest round-trip
// digits, plain for decimal exponents -5..15, else as d.ddde[+-]x.
std::size_t format_positive(double value, char* out) {
  // to_chars in scientific form gives the shortest round-trip digits as
  // "d[.ddd]e[+-]xx"; only the layout is ours.
  char scientific[32];
  const char* const scientific_end =
      std::to_chars(scientific, scientific + sizeof scientific, value,
                    std::chars_format::scientific)
          .ptr;
  // A double needs at most 17 significant digits to round-trip, so they fit here without the
  // point.
  char digits[20];
  std::size_t digit_count = 0;
  const char* p_in = scientific;
  for (; *p_in != 'e'; ++p_in) {
    if (*p_in != '.') digits[digit_count++] = *p_in;
  }
  // The decimal exponent of the first digit.
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(p_in + (p_in[1] == '+' ? 2 : 1), scientific_end, exponent);

  char* p = out;
  // The exponent alone picks the layout: 1e16 becomes 1e+16, while 1e15 is written out with its
  // zeros and a final .0.
  if (exponent >= 16 || exponent <= -6) {
    *p++ = digits[0];
    if (digit_count > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, digit_count - 1);
      p += digit_count - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    // Three digits are the most a double's decimal exponent can have, as in 5e-324.
    char exponent_buffer[4];
    char* const exponent_end = exponent_buffer + sizeof exponent_buffer;
    const char* const exponent_digits = write_decimal_backwards(
        static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), exponent_end);
    std::memcpy(p, exponent_digits, static_cast<std::size_t>(exponent_end - exponent_digits));
    p += exponent_end - exponent_digits;
  } else if (exponent < 0) {
    *p++ = '0';
    *p++ = '.';
    // For 0.00012 the digits are 12 and the exponent is -4, so three zeros follow the point.
    for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
    std::memcpy(p, digits, digit_count);
    p += digit_count;
  } else {
    // Digits before the point. 123.45 has exponent 2, so three of its five digits go first; 1200
    // has only the digits 12 for four places, so it is padded to 1200.0.
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digit_count > whole) {
      std::memcpy(p, digits, whole);
      p += whole;
      *p++ = '.';
      std::memcpy(p, digits + whole, digit_count - whole);
      p += digit_count - whole;
    } else {
      std::memcpy(p, digits, digit_count);
      p += digit_count;
      for (std::size_t i = digit_count; i < whole; ++i) *p++ = '0';
      *p++ = '.';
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
  // The sign bit is tested rather than value < 0, so negative zero keeps its sign and becomes
  // -0.0.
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
  // Emptied whether or not the run was accepted: put() stores its byte right after a flush and
  // relies on there being room.
  staged_size_ = 0;
  if (!accepted) error_ = std::move(accepted.error());
}

inline void JsonWriter::put(char byte) {
  if (staged_size_ == staged_.size()) flush();
  staged_[staged_size_++] = byte;
}

// Runs are filled to exactly kRunBytes before they are handed over.
inline void JsonWriter::put(std::string_view bytes) {
  if (bytes.size() <= staged_.size() - staged_size_) {
    std::memcpy(staged_.data() + staged_size_, bytes.data(), bytes.size());
    staged_size_ += bytes.size();
    return;
  }
  put_slow(bytes);
}

// Splits bytes across runs. With 4090 bytes staged, ten more fill the run with six, flush it and
// stage the other four. A run that ends up exactly full waits for the next byte or for finish().
void JsonWriter::put_slow(std::string_view bytes) {
  while (!bytes.empty() && !error_) {
    if (staged_size_ == staged_.size()) flush();
    const std::size_t n = std::min(bytes.size(), staged_.size() - staged_size_);
    std::memcpy(staged_.data() + staged_size_, bytes.data(), n);
    staged_size_ += n;
    bytes.remove_prefix(n);
  }
}

// The first member or element only sets the flag; each later one finds it set and puts a comma
// first.
inline void JsonWriter::separate() {
  if (open_.empty()) return;
  if (open_.back() & kHasValue) put(',');
  open_.back() |= kHasValue;
}

// Settles what precedes a value. After a key the comma was already written ahead of the name, so
// only the flag is cleared; in an array the comma is written here.
inline void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) {
    assert(!started_ && "one value at the top");
    started_ = true;
    return;
  }
  assert(!(open_.back() & kObject) && "a member's value follows its key");
  separate();
}

void JsonWriter::open(std::uint8_t kind) {
  // Must run before the push: the comma and the kHasValue flag belong to the enclosing container,
  // not to the new one.
  before_value();
  put(kind == kObject ? '{' : '[');
  open_.push_back(kind);
}

void JsonWriter::close(std::uint8_t kind) {
  // The mask drops kHasValue, so an array compares as 0 whether or not it is empty.
  assert(!open_.empty() && (open_.back() & kObject) == kind && !after_key_ &&
         "an end call closes the innermost open container of its kind");
  open_.pop_back();
  put(kind == kObject ? '}' : ']');
}

// After a refusal every call returns at once: nothing more can reach the
// sink, so there is nothing left worth formatting.

void JsonWriter::begin_object() {
  if (error_) return;
  open(kObject);
}

void JsonWriter::end_object() {
  if (error_) return;
  close(kObject);
}

void JsonWriter::begin_array() {
  if (error_) return;
  open(0);
}

void JsonWriter::end_array() {
  if (error_) return;
  close(0);
}

void JsonWriter::key(std::string_view name) {
  if (error_) return;
  assert(!open_.empty() && (open_.back() & kObject) && !after_key_ &&
         "a key stands directly in an object, before its value");
  // Done before after_key_ is set, so that the value that follows adds no second comma.
  separate();
  after_key_ = true;
  // Names are short and plain: quoted, with the colon, in one go.
  if (name.size() + 3 <= staged_.size() - staged_size_ &&
      std::none_of(name.begin(), name.end(),
                   [](char byte) { return kNeedsEscape[static_cast<unsigned char>(byte)]; })) {
    char* out = staged_.data() + staged_size_;
    *out = '"';
    std::memcpy(out + 1, name.data(), name.size());
    out[name.size() + 1] = '"';
    out[name.size() + 2] = ':';
    staged_size_ += name.size() + 3;
    return;
  }
  // A name that needs escaping or does not fit in the current run takes the general way, which may
  // split it between runs.
  put_string(name);
  put(':');
}

void JsonWriter::string(std::string_view text) {
  if (error_) return;
  before_value();
  put_string(text);
}

void JsonWriter::put_string(std::string_view text) {
  std::size_t plain_end = 0;
  while (plain_end < text.size() && !kNeedsEscape[static_cast<unsigned char>(text[plain_end])]) {
    ++plain_end;
  }
  if (plain_end == text.size() && text.size() + 2 <= staged_.size() - staged_size_) {
    // The common case: nothing to escape and room in the run.
    char* out = staged_.data() + staged_size_;
    *out = '"';
    std::memcpy(out + 1, text.data(), text.size());
    out[text.size() + 1] = '"';
    staged_size_ += text.size() + 2;
    return;
  }
  put('"');
  std::size_t plain_start = 0;
  // Everything before plain_end is known to be plain, so the scan resumes there, while plain_start
  // stays at 0 to include that part. For a"b it puts a, then the escaped quotation mark, and the b
  // after the loop.
  for (std::size_t i = plain_end; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!kNeedsEscape[byte]) continue;
    put(text.substr(plain_start, i - plain_start));
    plain_start = i + 1;
    // The view points into a temporary that lives until the end of this statement; put() has
    // copied the bytes by then.
    put(string_escape(byte).view());
  }
  put(text.substr(plain_start));
  put('"');
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  if (error_) return;
  before_value();
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
  char text[20];
  char* const end = text + sizeof text;
  const char* const start = write_decimal_backwards(value, end);
  put(std::string_view(start, static_cast<std::size_t>(end - start)));
}

void JsonWriter::number(double value) {
  if (error_) return;
  before_value();
  // format_number() does not check for room, so it may write into the run only when its longest
  // result fits. Otherwise the text is built aside and put() splits it.
  if (staged_.size() - staged_size_ >= kMaxNumberBytes) {  // straight into the run
    staged_size_ += format_number(value, staged_.data() + staged_size_);
    return;
  }
  char text[kMaxNumberBytes];
  put(std::string_view(text, format_number(value, text)));
}

void JsonWriter::null() {
  if (error_) return;
  before_value();
  put("null");
}

void JsonWriter::boolean(bool value) {
  if (error_) return;
  before_value();
  put(value ? std::string_view("true") : std::string_view("false"));
}

std::expected<void, std::string> JsonWriter::finish() {
  assert((error_ || (started_ && open_.empty() && !after_key_)) &&
         "finish() ends one complete value");
  // Comes before the error check because this last run can itself be refused.
  flush();
  if (error_) return std::unexpected(*error_);
  return {};
}

}  // namespace pellora::json
