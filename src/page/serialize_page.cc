#include "page/serialize_page.h"

#include "model/page_encoding.h"
#include "page/json_buffer.h"

namespace pellora::vision {

std::expected<std::string, std::string> serialize_page(model::OcrPage page) {
  JsonBuffer buffer;
  if (model::encode_page(page, buffer)) return buffer.take();

  // All blocks or none: a page is never cut between blocks.
  page.blocks.clear();
  page.outcome = model::PageOutcome::resource_limit;
  page.warnings.emplace_back("serialize Vision page: output exceeds limit");
  buffer.reset();
  if (auto encoded = model::encode_page(page, buffer); !encoded) {
    return std::unexpected("serialize Vision resource limit: " + encoded.error());
  }
  return buffer.take();
}

}  // namespace pellora::vision
