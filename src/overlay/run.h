// The overlay tool's entry: pellora_ocr_overlay PAGE.png PAGE.json OUT.png
// draws the quads of a page document onto its page image.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace pellora::overlay {

inline constexpr std::string_view kUsage = "usage: pellora_ocr_overlay PAGE.png PAGE.json OUT.png";

// Takes the arguments after the program name: loads the PNG (the helper's
// limits apply), reads the page document, checks that it was made for a
// raster of the PNG's size, draws the overlay and writes it to OUT.png.
// Nothing is written unless every step before the writing succeeded.
// Errors are one line:
//   kUsage                                   any other number of arguments
//   load_page_image's and read_page_document's messages
//   "page document is for a W x H raster, the PNG is W2 x H2"
//   "encode PNG: <encoder text>"
//   "write overlay '<OUT.png>': <system error text>"
[[nodiscard]] std::expected<void, std::string> run(std::span<const std::string_view> arguments);

// The process: settles the standard descriptors, calls run, prints its
// message (one line on standard error) and returns the exit status, 0 or 1.
[[nodiscard]] int main_with(int argc, char** argv);

}  // namespace pellora::overlay
