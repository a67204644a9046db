// ICC profiles made by the colour management library, as the bytes a PNG's
// iCCP chunk or a colour space would carry.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace pellora::testing {

// The bytes of profile, which is closed (taken over, even on failure).
// A profile that cannot be saved fails the test.
[[nodiscard]] std::vector<std::uint8_t> saved_profile(cmsHPROFILE profile);

// An sRGB profile.
[[nodiscard]] std::vector<std::uint8_t> srgb_profile();

// A grey profile with a 2.2 gamma curve.
[[nodiscard]] std::vector<std::uint8_t> grey_profile();

}  // namespace pellora::testing
