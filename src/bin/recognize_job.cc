/*
 * Answers every call with the same error, using neither the recognizer request nor the helper
 * request.
 */
#include "bin/recognize_job.h"

namespace pellora::helper {

std::expected<void, std::string> run_recognize_job(apple::VNRecognizeTextRequest&,
                                                   protocol::HelperRequest) {
  return std::unexpected(std::string("recognize Vision page: not available yet"));
}

}  // namespace pellora::helper
