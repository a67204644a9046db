// A page whose ground is shaded (from grey to white across a scan, the
// uneven light of a photograph) has no one threshold that parts its print
// from its ground: at Otsu's, the dark side's ground is taken for ink and
// its print lost in it, or the light side's print is too light. Such a
// page is evened out first, its ground brought to one shade.
#pragma once

#include "engine/leptonica/leptonica.h"

namespace pellora::apple {

// page (8 or 32 bits a pixel, without a colour map) with its ground
// evened out to one light shade by Leptonica's background normalization,
// when the ground's shade, estimated tile by tile, varies by more than 60
// levels of 255 across the page, and gradually (by 25 levels at most from
// one tile to the next). Null for a page of two shades (a bilevel scan:
// its ground is one shade wherever it shows), when the ground is even
// enough, when its shade changes abruptly (a grey picture or a shaded
// cell on a white page), when it cannot be told (a ground mostly dark,
// whose light print would be taken for it; an image too small for a tile
// of ground) and when Leptonica cannot allocate an image: the page is
// then read as it is.
// A ground shaded from dark (below mid-grey, over four tiles or more) to
// light is taken to hold light print where it is dark: those parts are
// inverted first, so that all of the page's print comes out dark.
[[nodiscard]] PixHandle evened_ground(Pix* page);

}  // namespace pellora::apple
