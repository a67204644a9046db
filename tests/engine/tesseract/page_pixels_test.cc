/*
 * Checks what tesseract_page_pixels hands the recognizer for an RGBA image. Pixels that are not
 * opaque are laid over white, and a page that is then grey throughout shrinks to one byte per
 * pixel. An opaque colour image is passed on in place, so its bytes belong to the image, which has
 * to outlive the pixels. Empty, oversized or short images come back as an error text instead.
 */
#include "engine/tesseract/page_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellora::apple {
namespace {

// An image over a copy of rgba, whatever its size.
Ref<CGImage> image_of(std::size_t width, std::size_t height, std::vector<std::uint8_t> rgba) {
  // The bytes move to the heap so that they outlast this call, and the callback given to NSData
  // with their pointer deletes them. Nothing here compares their number with width x height x 4,
  // which lets tests build images with spare or lacking bytes.
  auto* owned = new std::vector<std::uint8_t>(std::move(rgba));
  auto data = make_object<NSData>(owned->data(), owned->size(),
                                  [owned](void*, std::size_t) { delete owned; });
  return make_object<CGImage>(width, height, make_object<CGDataProvider>(std::move(data)),
                              Ref<CGColorSpace>());
}

std::vector<std::uint8_t> bytes_of(const TesseractPagePixels& pixels) {
  return {pixels.bytes().begin(), pixels.bytes().end()};
}

TEST(TesseractPagePixels, LaysWhatIsNotOpaqueOverWhite) {
  // Counted before the inner scope opens and again after it closes, when image and pixels are both
  // gone, so an object either of them leaked would show.
  const std::size_t live = Object::live_objects();
  {
    // Each channel becomes c x a/255 + 255 x (1 - a/255). At alpha 51, a fifth, 200 gives 40 + 204
    // = 244; black at alpha 128 gives 127. With alpha 0 the stored colour drops out and white
    // remains.
    const auto image = image_of(3, 2, {
                                          0,   0,   0,   0,    // transparent black
                                          0,   0,   0,   255,  // black
                                          200, 100, 50,  255,  // opaque colour stays
                                          0,   0,   0,   128,  // half-transparent black
                                          200, 100, 50,  51,   // a fifth of the colour
                                          10,  20,  30,  0,    // transparent colour
                                      });
    const auto pixels = tesseract_page_pixels(*image);
    ASSERT_TRUE(pixels.has_value()) << pixels.error();
    EXPECT_EQ(pixels->width(), 3);
    EXPECT_EQ(pixels->height(), 2);
    EXPECT_EQ(pixels->bytes_per_pixel(), 4);
    EXPECT_EQ(pixels->bytes_per_line(), 12);
    EXPECT_EQ(bytes_of(*pixels), (std::vector<std::uint8_t>{
                                     255, 255, 255, 255,  //
                                     0,   0,   0,   255,  //
                                     200, 100, 50,  255,  //
                                     127, 127, 127, 255,  //
                                     244, 224, 214, 255,  //
                                     255, 255, 255, 255,  //
                                 }));
    EXPECT_NE(pixels->bytes().data(), image->rgba().data()) << "a composited copy";
  }
  EXPECT_EQ(Object::live_objects(), live);
}

TEST(TesseractPagePixels, HandsAnOpaqueImageOverWithoutACopy) {
  // Two spare bytes past the image, which the recognizer must not be given.
  const auto image = image_of(2, 1, {1, 2, 3, 255, 4, 5, 6, 255, 0, 0});
  // The pixels hold colour, so this stays at four bytes each; a grey image would have to be
  // rewritten as one byte each and could not share the image's memory.
  const auto pixels = tesseract_page_pixels(*image);
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(pixels->bytes().data(), image->rgba().data());
  // Ten bytes went in, but 2 x 1 pixels of four bytes make eight, and the view ends there.
  EXPECT_EQ(bytes_of(*pixels), (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(TesseractPagePixels, HandsAGreyPageOverAsOneBytePerPixel) {
  // Greyness is judged on the colours after they are laid over white. Hence (10, 20, 30) at alpha
  // 0 counts as white and the page stays grey, while (200, 100, 50) at alpha 51 still shows as
  // (244, 224, 214) and keeps the whole page at four bytes. The colour cases put the odd pixel
  // last in a row or in the last row, so a check that stops early would miss it.
  const struct {
    const char* what;
    std::size_t width, height;
    std::vector<std::uint8_t> rgba;
    int bytes_per_pixel;
    std::vector<std::uint8_t> handed;
  } cases[] = {
      {"opaque grey", 3, 1, {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}, 1,
       {0, 128, 255}},
      {"colour in the last pixel of the first row", 3, 1,
       {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 10, 255}, 4,
       {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 10, 255}},
      {"colour in a later row", 1, 3, {5, 5, 5, 255, 6, 6, 6, 255, 7, 8, 7, 255}, 4,
       {5, 5, 5, 255, 6, 6, 6, 255, 7, 8, 7, 255}},
      {"grey once laid over white", 3, 1, {0, 0, 0, 128, 0, 0, 0, 0, 50, 50, 50, 255}, 1,
       {127, 255, 50}},
      {"transparent only in a later row", 1, 2, {3, 3, 3, 255, 0, 0, 0, 128}, 1, {3, 127}},
      {"colour only where transparent", 3, 1, {10, 20, 30, 0, 7, 7, 7, 255, 1, 2, 3, 0}, 1,
       {255, 7, 255}},
      {"colour that shows through", 3, 1, {200, 100, 50, 51, 7, 7, 7, 255, 0, 0, 0, 0}, 4,
       {244, 224, 214, 255, 7, 7, 7, 255, 255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = image_of(c.width, c.height, c.rgba);
    const auto pixels = tesseract_page_pixels(*image);
    ASSERT_TRUE(pixels.has_value()) << pixels.error();
    EXPECT_EQ(pixels->bytes_per_pixel(), c.bytes_per_pixel);
    // Rows follow each other without padding: three grey pixels take 3 bytes, three coloured ones
    // 12.
    EXPECT_EQ(pixels->bytes_per_line(), static_cast<int>(c.width) * c.bytes_per_pixel);
    EXPECT_EQ(bytes_of(*pixels), c.handed);
  }
}

TEST(TesseractPagePixels, RefusesImagesTheRecognizerCannotTake) {
  // The oversized images carry all the bytes they need, so only their side of 32768 can refuse
  // them. The short one lacks a single byte of 3 x 2 x 4 = 24.
  const struct {
    std::size_t width, height, bytes;
    const char* error;  // empty: accepted
  } cases[] = {
      {0, 5, 0, "page image of 0 x 5 pixels is empty"},
      {5, 0, 0, "page image of 5 x 0 pixels is empty"},
      {32767, 1, 32767 * 4, ""},
      {1, 32767, 32767 * 4, ""},
      {32768, 1, 32768 * 4,
       "page image of 32768 x 1 pixels is larger than the recognizer reads (32767 pixels a side)"},
      {1, 32768, 32768 * 4,
       "page image of 1 x 32768 pixels is larger than the recognizer reads (32767 pixels a side)"},
      {3, 2, 23, "page image of 3 x 2 pixels holds only 23 bytes"},
      {3, 2, 24, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    // Filling with 255 makes every pixel opaque white, so an accepted image always comes out in
    // its grey form.
    const auto image = image_of(c.width, c.height, std::vector<std::uint8_t>(c.bytes, 255));
    const auto pixels = tesseract_page_pixels(*image);
    if (*c.error == '\0') {
      ASSERT_TRUE(pixels.has_value()) << pixels.error();
      EXPECT_EQ(pixels->bytes().size(), c.width * c.height) << "white: one byte a pixel";
    } else {
      ASSERT_FALSE(pixels.has_value());
      EXPECT_EQ(pixels.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace pellora::apple
