// The overlay's colour legend: what each kind of quad is drawn in.
#pragma once

#include <optional>

#include "model/ocr_page.h"
#include "overlay/canvas.h"

namespace pellora::overlay {

inline constexpr Rgb kWordTokenColour{0, 0, 255};        // blue
inline constexpr Rgb kLineTokenColour{255, 140, 0};      // orange
inline constexpr Rgb kUnratedLineColour{128, 128, 128};  // grey: no confidence

// Blue for a token whose quad bounds the word, orange for one that only
// has its line's quad.
[[nodiscard]] Rgb token_colour(model::BoxPrecision precision) noexcept;

// A line's tint: red at confidence 0, green at 1, mixed linearly between
// (a confidence outside 0 to 1 takes the nearer end); grey without one.
[[nodiscard]] Rgb line_colour(std::optional<double> confidence) noexcept;

}  // namespace pellora::overlay
