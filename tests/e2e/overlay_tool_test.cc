// The pellora_ocr_overlay executable as a developer runs it: a page
// document drawn on its page image, and one error line for bad input.
#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "overlay/canvas.h"
#include "overlay/overlay_colours.h"
#include "support/helper_process.h"
#include "support/page_fixtures.h"
#include "support/png_builder.h"
#include "support/temp_folder.h"

namespace pellora::overlay {
namespace {

using testing::box_quad;
using testing::PngBuilder;
using testing::PngColor;
using testing::ProcessOutcome;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 255, 0};  // a line of confidence 1
constexpr Rgb kRed{255, 0, 0};    // a line of confidence 0

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

// An 8-bit RGBA picture decoded from PNG bytes; empty on any failure.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  [[nodiscard]] Rgb at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

Picture decode_png(const std::string& bytes) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> decoder(spng_ctx_new(0), spng_ctx_free);
  Picture picture;
  spng_ihdr header{};
  std::size_t size = 0;
  if (spng_set_png_buffer(decoder.get(), bytes.data(), bytes.size()) != 0 ||
      spng_get_ihdr(decoder.get(), &header) != 0 ||
      spng_decoded_image_size(decoder.get(), SPNG_FMT_RGBA8, &size) != 0) {
    return picture;
  }
  std::vector<std::uint8_t> rgba(size);
  if (spng_decode_image(decoder.get(), rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) return picture;
  return {header.width, header.height, std::move(rgba)};
}

class OverlayToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    png_path_ = write_file(
        "page.png", PngBuilder(kWidth, kHeight, 8, PngColor::rgb).solid({255, 255, 255}).build());
    output_path_ = folder_ + "/overlay.png";
  }

  std::string write_file(const std::string& name, std::string_view contents) {
    return temp_.write(name, contents);
  }

  static ProcessOutcome run_overlay(std::vector<std::string> arguments) {
    testing::HelperInvocation invocation;
    invocation.program = PELLORA_OVERLAY_PATH;
    invocation.arguments = std::move(arguments);
    return testing::run_helper(invocation);
  }

  // Status 1, this one line on standard error, and no overlay written.
  void expect_failure(const ProcessOutcome& outcome, const std::string& line) {
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(outcome.standard_error, line + "\n");
    EXPECT_FALSE(std::filesystem::exists(output_path_));
  }

  testing::TempFolder temp_{"pellora-overlay"};
  const std::string folder_ = temp_.path();
  std::string png_path_;
  std::string output_path_;
};

model::OcrPage page_of_size(std::uint32_t width, std::uint32_t height) {
  model::OcrPage page = testing::vision_page();
  page.raster_width = width;
  page.raster_height = height;
  return page;
}

model::Line line_with(model::Quad quad, std::optional<double> confidence) {
  model::Line line;
  line.text = "text";
  line.quad = quad;
  if (confidence) line.confidence = model::Confidence{*confidence, "vision_candidate_0_1"};
  return line;
}

// One of everything on a blank white page. Lines are drawn 4 pixels wide
// (one pixel before the edge, two after), tokens 2 (the edge and the pixel
// after), so a token on its line's edge shows with the line's colour on
// both sides.
TEST_F(OverlayToolTest, DrawsEveryQuadInItsColourAndLeavesTheRestUntouched) {
  model::OcrPage page = page_of_size(kWidth, kHeight);
  model::Block block;
  // Confidence 1, a word token inside it and a token with the line's quad.
  model::Line rated = line_with(box_quad(4, 4, 30, 20), 1.0);
  rated.tokens.push_back({"word", box_quad(8, 8, 20, 16), model::BoxPrecision::word});
  rated.tokens.push_back({"line", rated.quad, model::BoxPrecision::line});
  block.lines.push_back(rated);
  // A diamond of confidence 0 around (46, 34).
  block.lines.push_back(line_with({{{46, 24}, {56, 34}, {46, 44}, {36, 34}}}, 0.0));
  // No confidence.
  block.lines.push_back(line_with(box_quad(40.5, 4.5, 60.5, 14.5), std::nullopt));
  // A quad with a coordinate that is not finite (written as null) and a
  // token likewise: neither is drawn, not even the edges that have both ends.
  model::Line skipped = line_with(box_quad(2, 40, 20, 46), 1.0);
  skipped.quad[2].x = std::nan("");
  skipped.tokens.push_back({"gone", box_quad(24, 40, 30, 46), model::BoxPrecision::word});
  skipped.tokens[0].quad[0].y = std::nan("");
  block.lines.push_back(skipped);
  page.blocks.push_back(block);
  const std::string document_path = write_file("page.json", testing::encoded(page));

  const ProcessOutcome outcome = run_overlay({png_path_, document_path, output_path_});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.standard_output, "");

  std::ifstream file(output_path_, std::ios::binary);
  const Picture picture = decode_png(std::string(std::istreambuf_iterator<char>(file), {}));
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);

  const std::map<std::pair<std::uint32_t, std::uint32_t>, Rgb> expected = {
      // The rated line's top edge (y 4): its token's orange on rows 4 and 5,
      // its own green on rows 3 and 6; likewise the left edge (x 4).
      {{17, 3}, kGreen},
      {{17, 4}, kLineTokenColour},
      {{17, 5}, kLineTokenColour},
      {{17, 6}, kGreen},
      {{3, 12}, kGreen},
      {{4, 12}, kLineTokenColour},
      {{6, 12}, kGreen},
      {{7, 12}, kWhite},
      // The right and bottom edges (x 30, y 20).
      {{30, 12}, kLineTokenColour},
      {{32, 12}, kGreen},
      {{33, 12}, kWhite},
      {{17, 20}, kLineTokenColour},
      {{17, 22}, kGreen},
      {{17, 23}, kWhite},
      // The word token: its four edges in blue, inside and around it white.
      {{14, 8}, kWordTokenColour},
      {{14, 9}, kWordTokenColour},
      {{14, 10}, kWhite},
      {{8, 12}, kWordTokenColour},
      {{20, 12}, kWordTokenColour},
      {{21, 12}, kWordTokenColour},
      {{14, 16}, kWordTokenColour},
      {{14, 17}, kWordTokenColour},
      {{14, 18}, kWhite},
      {{14, 12}, kWhite},
      {{25, 12}, kWhite},
      {{7, 8}, kWhite},
      // The diamond: its corners and the middle of each slanted edge red,
      // its centre and the corners of its bounding box white.
      {{46, 24}, kRed},
      {{56, 34}, kRed},
      {{46, 44}, kRed},
      {{36, 34}, kRed},
      {{51, 29}, kRed},
      {{51, 39}, kRed},
      {{41, 39}, kRed},
      {{41, 29}, kRed},
      {{46, 34}, kWhite},
      {{37, 25}, kWhite},
      {{55, 25}, kWhite},
      {{55, 43}, kWhite},
      {{37, 43}, kWhite},
      // The line without confidence, its corners at half pixels.
      {{50, 4}, kUnratedLineColour},
      {{50, 3}, kUnratedLineColour},
      {{50, 7}, kWhite},
      {{60, 9}, kUnratedLineColour},
      {{50, 9}, kWhite},
  };
  for (const auto& [where, colour] : expected) {
    EXPECT_EQ(picture.at(where.first, where.second), colour)
        << "at " << where.first << "," << where.second;
  }
  // Every pixel is white or a colour of the legend, and opaque; nothing of
  // the skipped quads (x 1 to 31, y 39 to 47) was drawn.
  const std::vector<Rgb> legend = {kWhite,           kGreen,          kRed, kUnratedLineColour,
                                   kWordTokenColour, kLineTokenColour};
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const Rgb colour = picture.at(x, y);
      EXPECT_NE(std::find(legend.begin(), legend.end(), colour), legend.end())
          << "at " << x << "," << y;
      EXPECT_EQ(picture.rgba[(std::size_t{y} * kWidth + x) * 4 + 3], 255);
      if (x >= 1 && x <= 31 && y >= 39) {
        EXPECT_EQ(colour, kWhite) << "at " << x << "," << y;
      }
    }
  }
}

TEST_F(OverlayToolTest, RefusesADocumentForAnotherRasterSize) {
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{kWidth + 1, kHeight}, {kWidth, kHeight - 1}, {0, 0}};
  for (const auto& size : sizes) {
    const std::string document_path =
        write_file("page.json", testing::encoded(page_of_size(size.width, size.height)));
    expect_failure(run_overlay({png_path_, document_path, output_path_}),
                   "page document is for a " + std::to_string(size.width) + " x " +
                       std::to_string(size.height) + " raster, the PNG is 64 x 48");
  }
}

TEST_F(OverlayToolTest, BadInputIsOneLineAndStatusOne) {
  const std::string document_path =
      write_file("page.json", testing::encoded(page_of_size(kWidth, kHeight)));
  const std::string missing = folder_ + "/missing";
  const std::string over_limit_path =
      write_file("huge.png", testing::png_header_only(5000, 5001, 8, PngColor::rgb) +
                                 testing::png_chunk("IDAT", "") + testing::png_chunk("IEND", ""));

  expect_failure(run_overlay({missing, document_path, output_path_}),
                 "read PNG '" + missing + "': read page: No such file or directory (os error 2)");
  expect_failure(run_overlay({png_path_, missing, output_path_}),
                 "read page document '" + missing + "': No such file or directory (os error 2)");
  // The helper would answer with a resource_limit page; there is nothing
  // to draw on.
  expect_failure(run_overlay({over_limit_path, document_path, output_path_}),
                 "read PNG '" + over_limit_path + "': raster exceeds pixel limit");
  expect_failure(
      run_overlay({png_path_, document_path, folder_ + "/no/such/out.png"}),
      "write overlay '" + folder_ + "/no/such/out.png': No such file or directory (os error 2)");

  // Content errors: the stage and file first, then the reader's own words.
  const std::string malformed = write_file("malformed.json", R"({"raster_width":64,)");
  const ProcessOutcome parse = run_overlay({png_path_, malformed, output_path_});
  EXPECT_EQ(parse.exit_status, 1);
  EXPECT_TRUE(parse.standard_error.starts_with("parse page document '" + malformed +
                                               "': parse error at line 1, column 20: "))
      << parse.standard_error;
  EXPECT_EQ(parse.standard_error.find('\n'), parse.standard_error.size() - 1);
  const ProcessOutcome not_png = run_overlay({document_path, document_path, output_path_});
  EXPECT_EQ(not_png.exit_status, 1);
  EXPECT_TRUE(
      not_png.standard_error.starts_with("read PNG '" + document_path + "': read PNG header: "))
      << not_png.standard_error;
  EXPECT_EQ(not_png.standard_error.find('\n'), not_png.standard_error.size() - 1);
  EXPECT_FALSE(std::filesystem::exists(output_path_));
}

TEST_F(OverlayToolTest, AnyOtherArgumentShapeIsAUsageError) {
  const std::vector<std::vector<std::string>> shapes = {
      {}, {"a.png"}, {"a.png", "a.json"}, {"a.png", "a.json", "out.png", "extra"}, {"--help"}};
  for (const auto& arguments : shapes) {
    SCOPED_TRACE(arguments.size());
    expect_failure(run_overlay(arguments), "usage: pellora_ocr_overlay PAGE.png PAGE.json OUT.png");
  }
}

}  // namespace
}  // namespace pellora::overlay
