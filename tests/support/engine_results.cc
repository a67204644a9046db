/*
 * Turns Leptonica pictures into CGImage objects, and engine results into plain lines, texts and
 * corners that tests can compare. Pictures are read by load_image or fixture_pix, and dot_printed
 * makes a dotted version of one; image_of copies the pixels, so its result does not depend on the
 * source picture. lines_of keeps the recognized text object in each ReadLine, so box_for can be
 * asked about it later.
 */
#include "support/engine_results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "platform/autorelease_pool.h"
#include "support/test_data.h"

namespace pellora::testing {

using namespace apple;

Ref<CGImage> image_of(Pix* pix) {
  // pixClone only adds a reference, so pixDestroy below gives up this function's own reference in
  // either case and the caller's pix stays valid.
  PIX* rgba = pixGetDepth(pix) == 32 ? pixClone(pix) : pixConvertTo32(pix);
  const bool has_alpha = pixGetSpp(rgba) == 4;
  const std::size_t width = pixGetWidth(rgba);
  const std::size_t height = pixGetHeight(rgba);
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(width * height * 4));
  for (std::size_t y = 0; y < height; ++y) {
    // Leptonica counts its row length in 32-bit words, while the output rows are packed at width *
    // 4 bytes.
    const l_uint32* row = pixGetData(rgba) + y * pixGetWpl(rgba);
    for (std::size_t x = 0; x < width; ++x) {
      l_int32 r, g, b, a;
      extractRGBAValues(row[x], &r, &g, &b, &a);
      std::uint8_t* pixel = bytes + (y * width + x) * 4;
      pixel[0] = static_cast<std::uint8_t>(r);
      pixel[1] = static_cast<std::uint8_t>(g);
      pixel[2] = static_cast<std::uint8_t>(b);
      pixel[3] = has_alpha ? static_cast<std::uint8_t>(a) : 255;
    }
  }
  pixDestroy(&rgba);
  // The free function travels with the buffer and must match the malloc above.
  auto data = make_object<NSData>(bytes, width * height * 4,
                                  [](void* owned, std::size_t) { std::free(owned); });
  return make_object<CGImage>(width, height, make_object<CGDataProvider>(std::move(data)),
                              make_object<CGColorSpace>(kCGColorSpaceModelRGB,
                                                        std::vector<std::uint8_t>{}));
}

Ref<CGImage> load_image(const std::string& path) {
  PIX* pix = pixRead(path.c_str());
  if (pix == nullptr) return {};
  Ref<CGImage> image = image_of(pix);
  pixDestroy(&pix);
  return image;
}

PixHandle fixture_pix(std::string_view name) {
  // Unlike in load_image, a picture that cannot be read is recorded as a test failure, and the
  // null handle is still returned.
  PixHandle pix(pixRead(test_data_path(name).c_str()));
  EXPECT_TRUE(pix) << name;
  return pix;
}

PixHandle dot_printed(Pix* binary, int pitch, int dot) {
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  PixHandle dots(pixCreate(width, height, 1));
  if (!dots) return dots;
  for (int y = 0; y < height; y += pitch) {
    for (int x = 0; x < width; x += pitch) {
      l_uint32 inked = 0;
      // The middle of the dot decides: with pitch 4 and dot 2, the cell at x = 8 samples x = 9.
      // pitch must be above zero, or the loops would not advance.
      pixGetPixel(binary, x + dot / 2, y + dot / 2, &inked);
      if (inked != 0) pixRasterop(dots.get(), x, y, dot, dot, PIX_SET, nullptr, 0, 0);
    }
  }
  return dots;
}

std::vector<ReadLine> lines_of(const EnginePerformResult& run) {
  std::vector<ReadLine> lines;
  EXPECT_TRUE(run.succeeded) << run.error.value_or("(no description)");
  if (!run.succeeded || !run.results) {
    ADD_FAILURE() << "no results array";
    return lines;
  }
  for (const auto& observation : *run.results) {
    auto candidates = objc_retainAutoreleasedReturnValue(observation->topCandidates(1));
    auto candidate =
        Ref<VNRecognizedText>::retain(object_cast<VNRecognizedText>(candidates->firstObject()));
    if (!candidate) {
      ADD_FAILURE() << "observation without a candidate";
      continue;
    }
    // Braced initializers run left to right, so candidate may be moved from only in the last
    // place, after its text and confidence are read.
    lines.push_back({std::string(candidate->string()->view()),
                     {observation->topLeft(), observation->topRight(),
                      observation->bottomRight(), observation->bottomLeft()},
                     candidate->confidence(),
                     std::move(candidate)});
  }
  return lines;
}

std::vector<std::string> texts_of(const std::vector<ReadLine>& lines) {
  std::vector<std::string> texts;
  for (const ReadLine& line : lines) texts.push_back(line.text);
  return texts;
}

// boundingBoxForRange:error: as a value: the corners, or the error's
// description.
std::expected<Corners, std::string> box_for(const VNRecognizedText& candidate, NSRange range) {
  // The call fills error_out, so it is taken into error only afterwards. A null box, not the
  // error, decides that the call failed.
  NSError* error_out = nullptr;
  auto box = objc_retainAutoreleasedReturnValue(candidate.boundingBoxForRange(range, &error_out));
  auto error = objc_retainAutoreleasedReturnValue(error_out);
  if (!box) {
    if (!error) return std::unexpected(std::string("(no error object)"));
    return std::unexpected(std::string(error->localizedDescription()->view()));
  }
  EXPECT_FALSE(error);
  return Corners{box->topLeft(), box->topRight(), box->bottomRight(), box->bottomLeft()};
}

}  // namespace pellora::testing
