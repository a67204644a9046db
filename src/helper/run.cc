/*
 * Takes one request from standard input or a named file and answers it with a capabilities
 * document or a recognized page. main_with prepares the process and installs the text engine
 * before calling run, then turns run's result into the exit status. run reads the request before
 * it creates any recognition object, so a bad command line or request ends it early.
 */
#include "helper/run.h"

#include <variant>
#include <vector>

#include "engine/tesseract/engine.h"
#include "helper/capabilities_answer.h"
#include "helper/detector_install.h"
#include "helper/recognize_job.h"
#include "helper/standard_output.h"
#include "io/file.h"
#include "platform/autorelease_pool.h"
#include "platform/vision.h"
#include "process/process_setup.h"
#include "protocol/read_request.h"
#include "unicode/lossy_utf8.h"

namespace pellora::helper {
namespace {

constexpr std::string_view kRequestFileOption = "--request-file";

std::expected<protocol::HelperRequest, std::string> read_request_from(
    std::span<const std::string_view> arguments) {
  if (arguments.empty()) return protocol::read_request(io::File::standard_input());
  // Only the option followed by one path passes: the option alone, or with a third argument, is
  // refused.
  if (arguments.size() != 2 || arguments[0] != kRequestFileOption) {
    return std::unexpected(std::string(
        "read OCR helper request: expected stdin JSON or --request-file <absolute path>"));
  }
  const std::string_view path = arguments[1];
  // front() needs a non-empty path, so emptiness is tested first.
  if (path.empty() || path.front() != '/') {
    return std::unexpected(std::string("read OCR helper request: path must be absolute"));
  }
  auto file = io::File::open_read_only(path);
  if (!file) {
    // A path is raw bytes and need not be valid UTF-8, so it is converted for the message; the
    // file was opened with the original bytes.
    return std::unexpected("read OCR helper request '" + unicode::lossy_utf8(path) +
                           "': " + file.error());
  }
  return protocol::read_request(std::move(*file));
}

}  // namespace

std::expected<void, std::string> run(std::span<const std::string_view> arguments) {
  auto request = read_request_from(arguments);
  if (!request) return std::unexpected(std::move(request.error()));

  apple::AutoreleasePool pool;
  // Declared after the pool, so released before it is popped.
  auto text_request = apple::VNRecognizeTextRequest::new_();
  text_request->setRecognitionLevel(apple::VNRequestTextRecognitionLevelAccurate);
  text_request->setUsesLanguageCorrection(true);

  // Any other kind of request goes to the recognize job, which takes the request over; it must not
  // be used after that move.
  if (std::holds_alternative<protocol::HelperRequest::Capabilities>(request->value)) {
    StandardOutputSink standard_output;
    return answer_capabilities(*text_request, standard_output);
  }
  return run_recognize_job(*text_request, std::move(*request));
}

int main_with(int argc, char** argv) {
  process::prepare_process();
  apple::install_text_engine(apple::make_tesseract_engine(
      apple::tesseract_data_folder(), detector_files_for(own_executable())));
  // run has returned by the time its outcome is reported, so its text request and pool are gone
  // before the engine is removed below.
  const int status = process::report_outcome(run(process::arguments_after_program(argc, argv)));
  // Ended here, not among the statics at exit: a recognizer the engine
  // started loading for a page that then failed is waited for and freed
  // while the recognizer library's own statics still live.
  apple::install_text_engine(nullptr);
  return status;
}

}  // namespace pellora::helper
