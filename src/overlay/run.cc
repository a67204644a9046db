/*
 * Takes the tool from its arguments to the written file. run loads the PNG, reads the page
 * document, compares their sizes, draws, encodes and writes; the first step to fail ends it, and
 * that step's error becomes the result. main_with wraps run for the process and turns its outcome
 * into the exit status.
 */
#include "overlay/run.h"

#include <vector>

#include "io/write.h"
#include "overlay/page_document.h"
#include "overlay/page_image.h"
#include "overlay/page_overlay.h"
#include "overlay/png_encoding.h"
#include "process/process_setup.h"
#include "unicode/lossy_utf8.h"

namespace pellora::overlay {
namespace {

std::expected<void, std::string> write_overlay(std::string_view path, std::string_view bytes) {
  auto written = io::write_file(path, bytes);
  if (!written) {
    return std::unexpected("write overlay '" + unicode::lossy_utf8(path) +
                           "': " + written.error());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> run(std::span<const std::string_view> arguments) {
  if (arguments.size() != 3) return std::unexpected(std::string(kUsage));
  const std::string_view png_path = arguments[0];
  const std::string_view document_path = arguments[1];
  const std::string_view output_path = arguments[2];

  auto canvas = load_page_image(png_path);
  if (!canvas) return std::unexpected(std::move(canvas.error()));
  auto page = read_page_document(document_path);
  if (!page) return std::unexpected(std::move(page.error()));
  // Quads are in raster pixels, so a document made for another size would be drawn in the wrong
  // places, and draw_page_overlay does not check this.
  if (page->raster_width != canvas->width || page->raster_height != canvas->height) {
    return std::unexpected("page document is for a " + std::to_string(page->raster_width) + " x " +
                           std::to_string(page->raster_height) + " raster, the PNG is " +
                           std::to_string(canvas->width) + " x " + std::to_string(canvas->height));
  }
  draw_page_overlay(*canvas, *page);
  auto png = encode_png(*canvas);
  if (!png) return std::unexpected(std::move(png.error()));
  return write_overlay(output_path, *png);
}

int main_with(int argc, char** argv) {
  // Comes before run, so that the process is set up before the first file is opened.
  process::prepare_process();
  return process::report_outcome(run(process::arguments_after_program(argc, argv)));
}

}  // namespace pellora::overlay
