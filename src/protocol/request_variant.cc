/*
 * Matches the kept members against the field table of the chosen operation and builds the typed
 * request. match_fields walks the members in document order, converts each through field_value
 * into the slot at its table index, then looks for slots left empty. take empties those slots by
 * the same index, so the tables, the index numbers and the types asked for must agree.
 */
#include "protocol/request_variant.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "protocol/json_value_summary.h"

namespace pellora::protocol {
namespace {

enum class FieldType { u32, path, string, string_list, boolean };

struct Field {
  std::string_view name;
  FieldType type;
};

// Members of each variant in declared order: the order of "missing field".
constexpr Field kCapabilitiesFields[] = {{"version", FieldType::u32}};
// A field's position is also its index into FieldValues, so inserting or moving an entry means
// renumbering the take calls in match_request_variant.
constexpr Field kRecognizeFields[] = {
    {"version", FieldType::u32},
    {"png_path", FieldType::path},
    {"page_index", FieldType::u32},
    {"requested_languages", FieldType::string_list},
    {"languages", FieldType::string_list},
    {"recognition_level", FieldType::string},
    {"language_correction", FieldType::boolean},
    {"dpi", FieldType::u32},
};

using FieldValue = std::variant<std::uint32_t, std::string, std::vector<std::string>, bool>;
using FieldValues = std::vector<std::optional<FieldValue>>;

std::string_view expectation(FieldType type) {
  switch (type) {
    case FieldType::u32:
      return "u32";
    case FieldType::path:
      return "path string";
    case FieldType::string:
      return "a string";
    case FieldType::string_list:
      return "a sequence";
    case FieldType::boolean:
      return "a boolean";
  }
  return "a value";
}

std::unexpected<std::string> invalid_type(const JsonValueSummary& found,
                                          std::string_view expected) {
  return std::unexpected("invalid type: " + describe_value(found) + ", expected " +
                         std::string(expected));
}

// The member is not const because its text or strings are moved into the result. A case breaks out
// when the JSON kind is wrong, which leads to the shared invalid type error at the end; null gets
// there for every field type.
std::expected<FieldValue, std::string> field_value(FieldType type, KeptMember& member) {
  JsonValueSummary& value = member.value;
  switch (type) {
    case FieldType::u32:
      if (value.kind != JsonKind::integer) break;
      // The kind is right here but the range is not: -1 and 4294967296 give an invalid value,
      // whereas 2.0 is floating point and has already left as an invalid type.
      if (!value.u32)
        return std::unexpected("invalid value: " + describe_value(value) + ", expected u32");
      return *value.u32;
    case FieldType::path:
    case FieldType::string:
      if (value.kind != JsonKind::string) break;
      return std::move(value.text);
    case FieldType::string_list:
      if (value.kind != JsonKind::sequence) break;
      // The blame goes to the element, not the array: ["en", 3] gives "invalid type: integer `3`,
      // expected a string". An empty array has no such element and yields an empty list.
      if (member.first_non_string) return invalid_type(*member.first_non_string, "a string");
      return std::move(member.strings);
    case FieldType::boolean:
      if (value.kind != JsonKind::boolean) break;
      return value.boolean;
  }
  return invalid_type(value, expectation(type));
}

std::string unknown_field(std::string_view name, std::span<const Field> fields) {
  std::string text = "unknown field `" + printable(name) + "`, expected ";
  // One field reads "expected `version`"; several read "expected one of `version`, `png_path`" and
  // so on.
  if (fields.size() != 1) text += "one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ", ";
    text += '`';
    text += fields[i].name;
    text += '`';
  }
  return text;
}

std::expected<FieldValues, std::string> match_fields(std::span<const Field> fields,
                                                     std::vector<KeptMember>& members) {
  FieldValues values(fields.size());
  for (KeptMember& member : members) {
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& f) { return f.name == member.name; });
    if (field == fields.end()) return std::unexpected(unknown_field(member.name, fields));
    std::optional<FieldValue>& slot = values[static_cast<std::size_t>(field - fields.begin())];
    // Tested before the value is converted, so a repeated field is reported as a duplicate even
    // when its second value has the wrong type. The name equals a table entry at this point and
    // needs no escaping.
    if (slot) return std::unexpected("duplicate field `" + member.name + "`");
    std::expected<FieldValue, std::string> value = field_value(field->type, member);
    if (!value) return std::unexpected(std::move(value.error()));
    slot = std::move(*value);
  }
  // Reached only when every member present was accepted, so an unknown or badly typed member is
  // reported ahead of a missing one.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!values[i]) return std::unexpected("missing field `" + std::string(fields[i].name) + "`");
  }
  return values;
}

// The slot must be filled, which a successful match_fields guarantees, and T must be the
// alternative that field_value stored, or std::get throws. Paths are stored as std::string. The
// value is moved out, so each index is to be taken once.
template <typename T>
T take(FieldValues& values, std::size_t index) {
  return std::get<T>(std::move(*values[index]));
}

}  // namespace

std::expected<HelperRequest, std::string> match_request_variant(RequestDocument document) {
  if (document.operation == RequestOperation::capabilities) {
    auto values = match_fields(kCapabilitiesFields, document.members);
    if (!values) return std::unexpected(std::move(values.error()));
    // Built in place: moving a HelperRequest that holds Capabilities makes
    // GCC 12 warn, wrongly, about the inactive alternative's strings.
    return std::expected<HelperRequest, std::string>(
        std::in_place, HelperRequest::Capabilities{take<std::uint32_t>(*values, 0)});
  }
  auto values = match_fields(kRecognizeFields, document.members);
  if (!values) return std::unexpected(std::move(values.error()));
  HelperRequest request{HelperRequest::Recognize{}};
  auto& recognize = std::get<HelperRequest::Recognize>(request.value);
  recognize.version = take<std::uint32_t>(*values, 0);
  recognize.png_path = take<std::string>(*values, 1);
  recognize.page_index = take<std::uint32_t>(*values, 2);
  recognize.requested_languages = take<std::vector<std::string>>(*values, 3);
  recognize.languages = take<std::vector<std::string>>(*values, 4);
  recognize.recognition_level = take<std::string>(*values, 5);
  recognize.language_correction = take<bool>(*values, 6);
  recognize.dpi = take<std::uint32_t>(*values, 7);
  return request;
}

}  // namespace pellora::protocol
