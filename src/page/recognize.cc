/*
 * Turns one recognition request into a page of text blocks. The request is checked first, then its
 * PNG is loaded, the recognizer runs over the image, and each observation with usable text becomes
 * a block holding one line and its word tokens. The languages must be set on the text request
 * before the handler performs it, and the results are read back from that same request. A failure
 * that leaves no reliable page returns an error at once, whereas limits and dropped lines become
 * warnings on the page. Borrowed platform results are retained on receipt, so their lifetime does
 * not depend on a pool.
 */
#include "page/recognize.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/vision_language.h"
#include "page/geometry.h"
#include "platform/autorelease_pool.h"
#include "png/raster_loading.h"
#include "unicode/word_ranges.h"

namespace pellora::vision {
namespace {

using apple::Ref;

constexpr std::size_t kMaxRequestedLanguages = 14;
constexpr std::uint32_t kMaxDpi = 2400;
// Stored with each line's confidence; it matches the 0 to 1 range check in recognize, so the two
// must change together.
constexpr std::string_view kConfidenceScale = "vision_candidate_0_1";

std::string prefixed(std::string_view png_path, std::string_view message) {
  std::string text = "recognize Vision PNG '";
  text.append(png_path).append("': ").append(message);
  return text;
}

// Recognition level and language correction are only compared here; recognize does not set them on
// the text request. The page records requested_languages while the recognizer receives languages,
// so the two lists must agree position by position, not merely hold the same entries.
bool honours(const protocol::HelperRequest::Recognize& request) {
  if (request.png_path.empty() || request.png_path.front() != '/') return false;
  if (request.recognition_level != "accurate" || !request.language_correction) return false;
  if (request.dpi < 1 || request.dpi > kMaxDpi) return false;
  const std::size_t count = request.requested_languages.size();
  // Equal counts keep languages[i] in range for the whole loop below.
  if (count < 1 || count > kMaxRequestedLanguages || request.languages.size() != count) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto tag = model::vision_language(request.requested_languages[i]);
    if (!tag || *tag != request.languages[i]) return false;
  }
  return true;
}

// The explicit byte length ends the copy, so text with an embedded zero byte is kept whole.
std::string utf8_text(const apple::NSString& string) {
  return std::string(string.UTF8String(),
                     string.lengthOfBytesUsingEncoding(apple::NSUTF8StringEncoding));
}

// A call can fail without supplying an error object; the substitute then completes the message.
std::string description_of(const apple::NSError* error, std::string_view substitute) {
  return error != nullptr ? utf8_text(*error->localizedDescription()) : std::string(substitute);
}

// Compares b with the distance to the maximum, because the sum itself could wrap and drop a total
// back under its limit. With a two below the maximum and b = 5, the test 5 > 2 holds and the
// result is the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// The recognition languages, as the request names them.
void set_recognition_languages(apple::VNRecognizeTextRequest& text_request,
                               const std::vector<std::string>& tags) {
  // strings owns the objects while elements only points at them. Growing strings moves the
  // references, not the objects, so the pointers stay valid until the function returns.
  std::vector<Ref<apple::NSString>> strings;
  std::vector<apple::Object*> elements;
  for (const std::string& tag : tags) {
    strings.push_back(
        apple::NSString::initWithBytes(tag.data(), tag.size(), apple::NSUTF8StringEncoding));
    elements.push_back(strings.back().get());
  }
  Ref<apple::NSArray> languages = apple::NSArray::initWithObjects(elements.data(), elements.size());
  text_request.setRecognitionLanguages(languages.get());
}

// The handler's options: the image's resolution, when its PNG states one
// (the recognizer then sizes its expectations by it), else none.
Ref<apple::NSDictionary> handler_options(const std::optional<PngResolution>& resolution) {
  // The resolution comes from the PNG alone; the request's dpi is recorded on the page but not
  // passed to the recognizer.
  if (!resolution) return apple::NSDictionary::new_();
  const Ref<apple::NSNumber> across = apple::NSNumber::numberWithDouble(resolution->across);
  const Ref<apple::NSNumber> down = apple::NSNumber::numberWithDouble(resolution->down);
  apple::Object* values[] = {across.get(), down.get()};
  const std::string_view keys[] = {apple::kCGImagePropertyDPIWidth,
                                   apple::kCGImagePropertyDPIHeight};
  // Values and keys pair up by position. A 300 by 300 image gives an inner dictionary with 300
  // under both resolution keys, and that dictionary becomes the single value under
  // VNImageOptionProperties below.
  const Ref<apple::NSDictionary> properties =
      apple::NSDictionary::dictionaryWithObjects(values, keys, 2);
  apple::Object* option_values[] = {properties.get()};
  const std::string_view option_keys[] = {apple::VNImageOptionProperties};
  return apple::NSDictionary::dictionaryWithObjects(option_values, option_keys, 1);
}

// A token per word: its own quad when the recognizer has a convertible box
// for the word's range, else the line's.
std::vector<model::Token> tokens_of(const apple::VNRecognizedText& candidate,
                                    const std::vector<unicode::Word>& words,
                                    const model::Quad& line_quad, std::uint32_t width,
                                    std::uint32_t height) {
  std::vector<model::Token> tokens;
  tokens.reserve(words.size());
  for (const unicode::Word& word : words) {
    apple::NSError* error_out = nullptr;
    apple::VNRectangleObservation* box_out = candidate.boundingBoxForRange(
        apple::NSRange{word.range.location, word.range.length}, &error_out);
    // The error is held only so that its reference is released. A word without a box is no failure
    // of the page, so its token keeps the line's quad.
    const auto error = apple::objc_retainAutoreleasedReturnValue(error_out);
    const auto box = apple::objc_retainAutoreleasedReturnValue(box_out);
    model::Token token{std::string(word.text), line_quad, model::BoxPrecision::line};
    if (box) {
      if (auto quad = rectangle_quad(*box, width, height)) {
        // Quad and precision change together, so a token marked word never carries the line's
        // fallback quad.
        token.quad = *quad;
        token.box_precision = model::BoxPrecision::word;
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Serves only runs that got through all observations; pages cut short by a limit set their outcome
// themselves. Warnings then stand for lines dropped for geometry: one dropped out of three gives
// partial, while one dropped out of one gives engine_failure, since text was found but could not
// be placed.
model::PageOutcome finished_outcome(const model::OcrPage& page) {
  if (!page.blocks.empty()) {
    return page.warnings.empty() ? model::PageOutcome::complete : model::PageOutcome::partial;
  }
  return page.warnings.empty() ? model::PageOutcome::no_text_detected
                               : model::PageOutcome::engine_failure;
}

}  // namespace

std::expected<model::OcrPage, std::string> recognize(apple::VNRecognizeTextRequest& text_request,
                                                     protocol::HelperRequest helper_request) {
  auto* found = std::get_if<protocol::HelperRequest::Recognize>(&helper_request.value);
  if (found == nullptr) {
    return std::unexpected(std::string("recognize Vision page: expected recognition request"));
  }
  protocol::HelperRequest::Recognize request = std::move(*found);
  const std::string& png_path = request.png_path;
  if (!honours(request)) {
    return std::unexpected(
        prefixed(png_path, "invalid path, recognition settings or language mapping"));
  }

  model::OcrPage page;
  page.page_index = request.page_index;
  page.dpi = request.dpi;
  page.backend.value = model::BackendIdentity::Vision{text_request.revision()};
  // Moved only after honours has compared it. The languages and png_path members are still needed
  // below and must stay in place.
  page.requested_languages = std::move(request.requested_languages);

  // The languages are set as soon as the page is known to be worth
  // decoding: the recognizer may then prepare them while it is decoded.
  auto loaded = load_page_raster(
      png_path, [&] { set_recognition_languages(text_request, request.languages); });
  if (!loaded) return std::unexpected(prefixed(png_path, loaded.error()));
  // A raster limit is a result, not an error: the page carries the image's size and a warning, and
  // the recognizer is not run.
  if (auto* limit = std::get_if<RasterLimit>(&*loaded)) {
    page.raster_width = limit->width;
    page.raster_height = limit->height;
    page.outcome = model::PageOutcome::resource_limit;
    page.warnings.push_back(prefixed(png_path, limit->warning));
    return page;
  }
  auto& raster = std::get<LoadedRaster>(*loaded);
  const std::uint32_t width = raster.width;
  const std::uint32_t height = raster.height;
  page.raster_width = width;
  page.raster_height = height;
  // Declared before the handler, so released after it.
  Ref<apple::CGImage> image = std::move(raster.image);

  Ref<apple::VNImageRequestHandler> handler;
  {
    Ref<apple::NSDictionary> options = handler_options(raster.resolution);
    handler = apple::VNImageRequestHandler::initWithCGImage(image.get(), options.get());
  }
  bool performed;
  Ref<apple::NSError> perform_error;
  {
    apple::Object* requests[] = {&text_request};
    Ref<apple::NSArray> request_array = apple::NSArray::initWithObjects(requests, 1);
    apple::NSError* error_out = nullptr;
    // The returned flag alone decides failure; the error object only supplies the description.
    performed = handler->performRequests(request_array.get(), &error_out);
    perform_error = apple::objc_retainAutoreleasedReturnValue(error_out);
  }
  if (!performed) {
    return std::unexpected(prefixed(
        png_path, "perform accurate text request: " +
                      description_of(perform_error.get(), "the recognizer gave no reason")));
  }
  // The array is borrowed from the text request, so a reference is held for the loop. A null array
  // is an error, whereas an empty one yields a page with no_text_detected.
  const auto results = Ref<apple::NSArray>::retain(text_request.results());
  if (!results) {
    return std::unexpected(prefixed(png_path, "text request returned no results array"));
  }

  std::uint64_t page_text_bytes = 0;
  std::uint64_t page_words = 0;
  for (apple::Object* element : results->elements()) {
    const auto observation =
        Ref<apple::VNRecognizedTextObservation>::retain(
            apple::object_cast<apple::VNRecognizedTextObservation>(element));
    if (!observation) continue;
    const auto candidates = apple::objc_retainAutoreleasedReturnValue(observation->topCandidates(1));
    const auto candidate = Ref<apple::VNRecognizedText>::retain(
        candidates ? apple::object_cast<apple::VNRecognizedText>(candidates->firstObject())
                   : nullptr);
    if (!candidate || candidate->string() == nullptr) continue;

    std::string text = utf8_text(*candidate->string());
    // Tested before the geometry, so a blank line with a bad box adds no warning and cannot turn
    // the outcome into partial.
    if (unicode::is_blank(text)) continue;

    auto line_quad = rectangle_quad(*observation, width, height);
    // A bad box costs only its own line, whose text then does not count towards the page totals.
    if (!line_quad) {
      page.warnings.push_back(prefixed(png_path, line_quad.error()));
      continue;
    }

    page_text_bytes = saturating_add(page_text_bytes, text.size());
    std::vector<unicode::Word> words;
    // Byte limits are tested before the text is split, so oversized text never reaches
    // word_ranges. A line of 65,536 bytes passes; one of 65,537 trips the limit even when it is
    // the first on the page.
    bool over_limit = page_text_bytes > kPageTextLimitBytes || text.size() > kLineTextLimitBytes;
    if (!over_limit) {
      words = unicode::word_ranges(text);
      page_words = saturating_add(page_words, words.size());
      over_limit = page_words > kPageWordLimit;
    }
    if (over_limit) {
      // Blocks already built are discarded, so a limited page never looks like a complete one;
      // earlier warnings stay.
      page.blocks.clear();
      page.outcome = model::PageOutcome::resource_limit;
      page.warnings.push_back(prefixed(png_path, "recognized text exceeds limit"));
      return page;
    }

    // Runs after the word limit check, which bounds the number of box queries per page. The words
    // were cut from text, so the tokens copy their strings before text is moved into the line.
    std::vector<model::Token> tokens = tokens_of(*candidate, words, *line_quad, width, height);

    const double confidence = candidate->confidence();
    // NaN makes both range comparisons false, so it would pass without the isfinite test. Unlike
    // bad geometry, one invalid confidence abandons the whole page; exactly 0 and 1 are accepted.
    if (!std::isfinite(confidence) || confidence < 0 || confidence > 1) {
      return std::unexpected(prefixed(png_path, "text candidate returned invalid confidence"));
    }

    model::Line line;
    line.text = std::move(text);
    line.quad = *line_quad;
    line.direction = model::Direction::unknown;
    line.confidence = model::Confidence{confidence, std::string(kConfidenceScale)};
    line.tokens = std::move(tokens);
    model::Block block;
    block.quad = *line_quad;
    block.lines.push_back(std::move(line));
    page.blocks.push_back(std::move(block));
  }

  page.outcome = finished_outcome(page);
  return page;
}

}  // namespace pellora::vision
