// JsonWriter: the compact JSON form shared by every document the helper
// writes.
//
// No whitespace outside strings; strings copied byte for byte except the
// quotation mark, the backslash and bytes below 0x20; unsigned integers in
// decimal; doubles in their shortest round-trip digits, null when not
// finite. The writer streams straight into its sink, in runs of at most
// kRunBytes, and stops at the first refused run: every later call is
// ignored and finish() returns the sink's error unchanged.
//
// The calls must spell one well-formed value: every begin_object() or
// begin_array() closed by the matching end call, innermost first; in an
// object, key() and then exactly one value (a scalar or a container) per
// member; key() nowhere else; one value at the top, complete before
// finish(). The writer does not check this in release builds (a misnested
// document is simply wrong, and an end call with nothing open is undefined
// behaviour); debug builds assert it. After a refusal nothing is checked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/byte_sink.h"

namespace pellora::json {

class JsonWriter {
 public:
  static constexpr std::size_t kRunBytes = 4096;

  explicit JsonWriter(ByteSink& sink) : sink_(sink) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member; its value follows with one value call.
  void key(std::string_view name);

  void string(std::string_view text);
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void null();
  void boolean(bool value);

  // Hands what is still staged to the sink. Success once the whole document
  // was accepted, else the first refusal's message.
  [[nodiscard]] std::expected<void, std::string> finish();

  // Whether the sink has refused a run; every later call is then ignored,
  // so a caller may stop walking its value early.
  [[nodiscard]] bool failed() const noexcept { return error_.has_value(); }

 private:
  void before_value();
  // The comma before every member or element but the first.
  void separate();
  void open(std::uint8_t kind);
  void close(std::uint8_t kind);
  void put(std::string_view bytes);
  void put_slow(std::string_view bytes);
  // A string value or name, quoted and escaped.
  void put_string(std::string_view text);
  void put(char byte);
  void flush();

  ByteSink& sink_;
  std::optional<std::string> error_;
  std::array<char, kRunBytes> staged_;
  std::size_t staged_size_ = 0;
  // One entry per open container, innermost last: kObject for an object,
  // and kHasValue once a member or element was written in it.
  static constexpr std::uint8_t kHasValue = 1;
  static constexpr std::uint8_t kObject = 2;
  std::vector<std::uint8_t> open_;
  bool after_key_ = false;
  // Whether the value at the top has begun.
  bool started_ = false;
};

// Appends the compact form of value to out (the number rule of JsonWriter).
void append_number(std::string& out, double value);

}  // namespace pellora::json
