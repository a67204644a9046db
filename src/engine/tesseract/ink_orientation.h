// Which way up a page of alphabetic text is, told from its ink before the
// page is read.
//
// Lower-case Latin letters rise above the x-height far more often than
// they hang below the baseline (b d f h k l t against g p q y), so on a
// page of such text the ascenders outnumber the descenders by a wide
// margin the right way up and lose by as much upside down; looked at
// across, the page's lines show neither. Leptonica counts both with
// hit-miss patterns in a few tens of milliseconds, where reading a page
// on its side first costs several readings' time. Scripts without that
// asymmetry (Cyrillic, whose lower case hangs below the baseline about as
// often as it rises, Chinese, Japanese, Korean, Arabic, the Indic scripts)
// are left to the orientation detector (orientation.h).
#pragma once

#include <optional>

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// The clockwise quarter turns (0 to 3) that bring the text of binary (the
// page's ink, one bit a pixel, straight to within a degree or two) upright,
// for a page whose words are text_height pixels tall. Nothing when the ink
// does not tell with confidence: too few letters, a script without the
// asymmetry, lines too short to count, or an image Leptonica cannot work on.
[[nodiscard]] std::optional<int> quarter_turns_from_ink(Pix* binary, double text_height);

}  // namespace pellora::apple
