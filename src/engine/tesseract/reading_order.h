// Where lines found after the layout analysis's own go in its reading
// order.
#pragma once

#include <vector>

#include "engine/tesseract/result_lines.h"

namespace pellora::apple {

// Inserts each of extra (in the order given) into lines (in reading order)
// just before the first line that starts below the middle of the extra
// one and shares some of its width, as the next line of its column would;
// failing that, before the first line that starts below its middle; else
// at the end. Extra lines side by side, given left to right, stay so.
void insert_in_reading_order(std::vector<RecognizedLine>& lines,
                             std::vector<RecognizedLine> extra);

}  // namespace pellora::apple
