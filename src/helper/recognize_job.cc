#include "helper/recognize_job.h"

#include "io/write.h"
#include "page/recognize.h"
#include "page/serialize_page.h"

namespace pellora::helper {

std::expected<void, std::string> run_recognize_job(apple::VNRecognizeTextRequest& text_request,
                                                   protocol::HelperRequest request) {
  auto page = vision::recognize(text_request, std::move(request));
  if (!page) return std::unexpected(std::move(page.error()));
  // The outcome is not looked at: every page that came back is written.
  auto document = vision::serialize_page(std::move(*page));
  if (!document) return std::unexpected(std::move(document.error()));
  auto written = io::write_all(1, *document);
  if (!written) return std::unexpected("write Vision page: " + written.error());
  return {};
}

}  // namespace pellora::helper
