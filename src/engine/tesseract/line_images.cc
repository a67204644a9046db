#include "engine/tesseract/line_images.h"

#include <tesseract/pageiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "engine/tesseract/headline_ink.h"
#include "engine/tesseract/layout_binary.h"
#include "engine/tesseract/split_lines.h"
#include "engine/tesseract/thresholding.h"
#include "system/cores.h"

namespace pellora::apple {
namespace {

// Whether most of the crop is darker than the rest: the ground of a line
// is most of its crop, whatever its shade.
bool has_dark_ground(Pix* crop) {
  const PixHandle dark = dark_of(crop);
  return dark && mostly_set(dark.get());
}

// Whether a and b have the same width and height, whatever their depths
// (pixSizesEqual also compares depths: a page's ink never matches it).
bool same_extent(Pix* a, Pix* b) {
  return pixGetWidth(a) == pixGetWidth(b) && pixGetHeight(a) == pixGetHeight(b);
}

// Sets the fourth byte of every pixel of a 32-bit image to 255. The
// recognizer's thresholding takes that byte for a fourth colour channel:
// where painting or inverting leaves it varying across a crop, the
// recognizer finds its ink there (the shape of what was painted) and not
// in the colours.
void make_opaque(Pix* image) {
  if (pixGetDepth(image) == 32) pixSetComponentArbitrary(image, L_ALPHA_CHANNEL, 255);
}

// The shade most of image is, opaque: what its ground is painted with.
// White when Leptonica cannot tell.
l_uint32 ground_of(Pix* image) {
  const bool grey = pixGetDepth(image) == 8;
  l_uint32 ground = grey ? 255u : 0xffffff00u;
  (void)pixGetRankValue(image, 1, 0.5f, &ground);
  return grey ? ground : ground | 0xffu;
}

}  // namespace

PixelBox crop_on_page(const LineImage& line) {
  return {line.left, line.top, line.left + pixGetWidth(line.image.get()),
          line.top + pixGetHeight(line.image.get())};
}

LineImage crop_line(Pix* page, PixelBox box) {
  // A line's box may leave out a mark at either end (a comma, a full
  // stop) that the analysis did not count among its characters.
  const int side = std::max(kLinePadding, (box.bottom - box.top) / 2);
  const BoxHandle padded(boxCreate(box.left - side, box.top - kLinePadding,
                                   box.right - box.left + 2 * side,
                                   box.bottom - box.top + 2 * kLinePadding));
  Box* clipped_box = nullptr;
  LineImage line;
  if (padded) line.image.reset(pixClipRectangle(page, padded.get(), &clipped_box));
  const BoxHandle clipped(clipped_box);
  if (!line.image || !clipped) return {};
  line.box = box;
  boxGetGeometry(clipped.get(), &line.left, &line.top, nullptr, nullptr);
  line.inverted = has_dark_ground(line.image.get());
  if (line.inverted) pixInvert(line.image.get(), line.image.get());
  make_opaque(line.image.get());
  return line;
}

void keep_only_ink(LineImage& line_image, Pix* ink) {
  Pix* line = line_image.image.get();
  const int width = pixGetWidth(line);
  const int height = pixGetHeight(line);
  const PixHandle mask(pixCreate(width, height, 1));
  if (!mask) return;
  line_image.cleaned = true;
  pixRasterop(mask.get(), 0, 0, width, height, PIX_SRC, ink, line_image.left, line_image.top);
  PixHandle without_specks;
  if (line_image.box.bottom - line_image.box.top >= kMinLineHeightForSpecks) {
    without_specks.reset(pixSelectBySize(mask.get(), kMaxGrainSpeck, kMaxGrainSpeck, 8,
                                         L_SELECT_IF_EITHER, L_SELECT_IF_GT, nullptr));
  }
  const PixHandle near_ink(
      pixDilateBrick(nullptr, without_specks ? without_specks.get() : mask.get(), 3, 3));
  if (!near_ink) return;
  pixInvert(near_ink.get(), near_ink.get());
  pixSetMasked(line, near_ink.get(), pixGetDepth(line) == 8 ? 255u : 0xffffffffu);
}

LineImage cut_as_it_lies(Pix* page, PixelBox crop, PixelBox box, Pix* rules) {
  LineImage line{nullptr, crop.left, crop.top, false, box};
  const BoxHandle region(
      boxCreate(crop.left, crop.top, crop.right - crop.left, crop.bottom - crop.top));
  if (!region) return line;
  line.image.reset(pixClipRectangle(page, region.get(), nullptr));
  if (!line.image) return line;
  make_opaque(line.image.get());
  if (!rules) return line;
  const PixHandle ruled(pixClipRectangle(rules, region.get(), nullptr));
  if (!ruled || pixGetWidth(ruled.get()) != pixGetWidth(line.image.get()) ||
      pixGetHeight(ruled.get()) != pixGetHeight(line.image.get())) {
    return line;
  }
  l_int32 empty = 1;
  pixZero(ruled.get(), &empty);
  if (empty) return line;
  const PixHandle around(pixDilateBrick(nullptr, ruled.get(), 3, 3));
  if (around) pixSetMasked(line.image.get(), around.get(), ground_of(line.image.get()));
  return line;
}

LineImage crop_detected_line(Pix* page, PixelBox box, Pix* ink) {
  LineImage line = crop_line(page, box);
  if (!line.image) return line;
  if (!line.inverted && ink != nullptr) keep_only_ink(line, ink);
  // Around the box, the crop takes its own ground's shade (most of the
  // crop is ground): pure white around a shaded cell would read as a
  // frame of ink to the recognizer's thresholding.
  Pix* crop = line.image.get();
  const PixHandle kept(pixCreateTemplate(crop));
  if (!kept) return line;
  pixSetAllArbitrary(kept.get(), ground_of(crop));
  pixRasterop(kept.get(), box.left - line.left, box.top - line.top, box.right - box.left,
              box.bottom - box.top, PIX_SRC, crop, box.left - line.left, box.top - line.top);
  line.image.reset(pixClone(kept.get()));
  return line;
}

LineImage as_read(const LineImage& line) {
  LineImage read{PixHandle(pixClone(line.image.get())),
                 line.left,
                 line.top,
                 line.inverted,
                 line.box,
                 line.whole_image,
                 line.cleaned,
                 line.read_inverted_too};
  if (!line.image) return read;
  if (pixGetDepth(read.image.get()) == 32) {
    if (PixHandle grey{pixConvertRGBToLuminance(read.image.get())}) read.image = std::move(grey);
  }
  if (line.whole_image) return read;
  const int rows = static_cast<int>(
      std::lround(kReadingMargin * std::max(0, line.box.bottom - line.box.top)));
  if (rows == 0) return read;
  PixHandle margined(
      pixAddBorderGeneral(read.image.get(), 0, 0, rows, rows, ground_of(read.image.get())));
  if (!margined) return read;
  read.image = std::move(margined);
  read.top -= rows;
  return read;
}

std::vector<LineImage> find_text_lines(tesseract::TessBaseAPI& api, Pix* page, int resolution) {
  std::vector<LineImage> lines;
  // Given the page thresholded ahead, the analysis finds the same lines
  // without copying and thresholding the page itself (layout_binary.h).
  const PixHandle binary = layout_binary(page, system::page_threads());
  // The boxes of the analysis's text lines in the given mode, in its
  // reading order; nothing when it finds no layout. (The image is set
  // anew each time: the analysis of an image is kept for the next.)
  const auto analysed_lines = [&api, image = binary ? binary.get() : page,
                               resolution](tesseract::PageSegMode mode) {
    api.SetImage(image);
    if (resolution > 0) api.SetSourceResolution(resolution);
    api.SetPageSegMode(mode);
    const std::unique_ptr<tesseract::PageIterator> layout(api.AnalyseLayout());
    std::optional<std::vector<PixelBox>> boxes;
    if (!layout) return boxes;
    boxes.emplace();
    do {
      if (!PTIsTextType(layout->BlockType())) continue;
      PixelBox box;
      if (layout->BoundingBox(tesseract::RIL_TEXTLINE, &box.left, &box.top, &box.right,
                              &box.bottom)) {
        boxes->push_back(box);
      }
    } while (layout->Next(tesseract::RIL_TEXTLINE));
    return boxes;
  };
  std::optional<std::vector<PixelBox>> boxes = analysed_lines(tesseract::PSM_AUTO);
  if (!boxes) return lines;
  // Where the analysis took aligned word spaces for the edges of columns
  // so narrow that it set their characters one under another, the page is
  // analysed again as one column: its rows are then lines again.
  if (stands_columns_of_characters(*boxes)) {
    if (auto column = analysed_lines(tesseract::PSM_SINGLE_COLUMN)) boxes = std::move(column);
  }
  // The analysis's ink of the whole page, its long ruled lines taken out,
  // the headlines of words it took for rules given back.
  PixHandle analysed(api.GetThresholdedImage());
  if (!boxes->empty()) {
    if (PixHandle with = with_headlines(binary.get(), analysed.get(), usual_line_height(*boxes))) {
      analysed = std::move(with);
    }
  }
  for (const PixelBox& box : join_split_lines(std::move(*boxes))) {
    LineImage line = crop_line(page, box);
    if (!line.image) continue;
    // The analysis's ink of a line of light text on a dark ground is its
    // ground, and the inverted crop needs no cleaning; the ink matches the
    // page unless the analysis worked on a rescaled page.
    if (analysed && !line.inverted && same_extent(analysed.get(), page)) {
      keep_only_ink(line, analysed.get());
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pellora::apple
