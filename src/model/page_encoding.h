// The JSON document of an OcrPage.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/byte_sink.h"
#include "model/ocr_page.h"

namespace pellora::model {

// The longest page document the helper writes; one of exactly this many
// bytes is written. A page whose document would be longer is cut down
// first (page/serialize_page.h).
inline constexpr std::size_t kPageDocumentLimitBytes = 4'194'304;

// Writes the page as one compact JSON object to sink, and nothing after its
// closing brace. Members come in their fixed order and every member is
// always written: empty lists as [], an absent confidence as null, a block's
// "kind":"text" first, enumerations as their names, a non-finite number as
// null. The page is only read. Fails only when the sink refuses a run; the
// error is the sink's, unchanged, and the sink keeps what it accepted
// before.
[[nodiscard]] std::expected<void, std::string> encode_page(const OcrPage& page,
                                                           json::ByteSink& sink);

// The JSON names of the enumeration values.
[[nodiscard]] std::string_view box_precision_name(BoxPrecision value) noexcept;
[[nodiscard]] std::string_view direction_name(Direction value) noexcept;
[[nodiscard]] std::string_view outcome_name(PageOutcome value) noexcept;

}  // namespace pellora::model
