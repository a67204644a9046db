// Word boxes shrunk to the ink they hold. The recognizer's boxes now and
// then take in a line's full depth or a scrap of the line below, and not
// the same way on a page and on the same page turned; the ink is the same
// either way.
#pragma once

#include "engine/leptonica/leptonica.h"
#include "engine/tesseract/page_frame.h"

namespace pellora::apple {

// box shrunk to the ink of ink (image thresholded for the whole page: one
// bit a pixel, the text's ink set) inside it. Where that holds less than
// half of box's height or width, the page's threshold may have lost the
// word (faint, thin or grey print beside black rules): box is then shrunk
// to the ink of image (8 or 32 bits a pixel, the same size as ink)
// thresholded within box alone, its lesser part taken as the ink. box
// itself when neither holds any ink, or Leptonica cannot allocate.
[[nodiscard]] PixelBox ink_box(Pix* ink, Pix* image, PixelBox box);

}  // namespace pellora::apple
