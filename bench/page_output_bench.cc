// Throughput of the page document: serialize_page on an ordinary page and
// on pages past the output limit (the cut-down path); the whole documents
// written without a limit, by our encoding and by two general-purpose JSON
// libraries for comparison (their number forms differ slightly, so their
// documents differ by a few bytes); and word segmentation of long lines.
#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "json/byte_sink.h"
#include "model/ocr_page.h"
#include "model/page_encoding.h"
#include "page/geometry.h"
#include "page/json_buffer.h"
#include "page/serialize_page.h"
#include "unicode/word_ranges.h"

namespace {

using namespace pellora;

// Times the writing of recognized pages as JSON, and the splitting of long lines into words, on
// synthetic input drawn from fixed seeds. The page benchmarks take an argument from 0 to 2 that
// selects a page size; shape_of and page_for both translate it and must agree. The pages are built
// once and shared by reference, so a benchmark that consumes its page first copies it with the
// timer paused. Each benchmark keeps the byte count of its last iteration, multiplies it by the
// iteration count for the throughput, and puts the input's size in the label once the loop is
// over.
constexpr std::uint32_t kWidth = 2550;
constexpr std::uint32_t kHeight = 3300;

// Words of several scripts, as recognized text mixes them.
constexpr std::string_view kWords[] = {
    "the",       "recognition", "of",     "Seite",    "naïve",   "café",     "résumé",
    "Привет",    "мир",         "日本語", "文字",     "認識",    "한국어",   "مرحبا",
    "שלום",      "नमस्ते",      "2024",   "(page)",   "\"quoted\"", "invoice", "№42",
    "São",       "Paulo",       "Ωmega",  "straße",   "hello",   "world",    "x",
};

// A quad as the helper makes it: float-precision normalized corners mapped
// onto the raster, which gives full-precision coordinates (1234.5678901...).
model::Quad make_quad(std::mt19937& random, float left, float top, float right, float bottom) {
  // In pixels this moves a corner by up to about 1.3 across (0.0005 x 2550) and 1.65 down (0.0005
  // x 3300). Every corner draws its own x and y, and braced lists evaluate left to right, so the
  // draws come in a fixed order.
  std::uniform_real_distribution<float> jitter(-0.0005f, 0.0005f);
  const auto corner = [&](float x, float y) {
    return apple::CGPoint{static_cast<double>(x + jitter(random)),
                          static_cast<double>(y + jitter(random))};
  };
  // The y given here grows upwards, while raster y grows downwards: normalized_quad maps it as (1
  // - y) x height. A top of 0.95 thus lands at 0.05 x 3300 = 165 pixels, before jitter.
  const auto quad = vision::normalized_quad(
      {corner(left, top), corner(right, top), corner(right, bottom), corner(left, bottom)},
      kWidth, kHeight);
  // Corners that normalized_quad refuses give a value-initialized quad rather than an error, so
  // the page keeps its full number of lines and words.
  return quad ? *quad : model::Quad{};
}

// All values come from one generator in a fixed order: for each line the confidence, the line's
// quad, then each word with its quad. An added or moved draw changes everything after it, and with
// it the document size, so figures from before and after such a change are not comparable.
model::OcrPage make_page(int lines, int words_per_line) {
  std::mt19937 random(42);
  // Both bounds of uniform_int_distribution are inclusive, hence the - 1 to stay inside kWords.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::uniform_real_distribution<float> confidence(0.3f, 1.0f);

  model::OcrPage page;
  page.raster_width = kWidth;
  page.raster_height = kHeight;
  // 2550 x 3300 pixels at 300 dpi make a page of 8.5 x 11 inches.
  page.dpi = 300;
  page.backend.value = model::BackendIdentity::Vision{3};
  page.requested_languages = {"eng", "rus", "jpn"};
  page.outcome = model::PageOutcome::complete;
  // The lines share the band from 0.95 down to 0.05 equally. With 50 lines the pitch is 0.018, or
  // 59.4 pixels, and a line's box takes 0.8 of it, about 47.5 pixels, which leaves a gap to the
  // next line.
  const float line_height = 0.9f / static_cast<float>(lines);
  for (int l = 0; l < lines; ++l) {
    const float top = 0.95f - line_height * static_cast<float>(l);
    const float bottom = top - line_height * 0.8f;
    model::Line line;
    line.direction = model::Direction::unknown;
    // Widening a random float to double generally gives a value with a long decimal form, so
    // number formatting gets realistic work here as it does with the coordinates.
    line.confidence = model::Confidence{static_cast<double>(confidence(random)),
                                        "vision_candidate_0_1"};
    line.quad = make_quad(random, 0.05f, top, 0.95f, bottom);
    // Every word gets an equal slot whatever its length. With 10 words a slot is 0.09 wide and the
    // box fills 0.9 of it: 0.081, or about 207 pixels.
    const float word_width = 0.9f / static_cast<float>(words_per_line);
    for (int w = 0; w < words_per_line; ++w) {
      const std::string_view word = kWords[pick(random)];
      // The space goes before every word but the first, so the line's text is exactly its tokens
      // joined by single spaces, with none at the end.
      if (w != 0) line.text.push_back(' ');
      line.text.append(word);
      const float left = 0.05f + word_width * static_cast<float>(w);
      line.tokens.push_back(model::Token{std::string(word),
                                         make_quad(random, left, top, left + word_width * 0.9f,
                                                   bottom),
                                         model::BoxPrecision::word});
    }
    model::Block block;
    // The quad must be copied before the next statement moves the line away. Each line gets a
    // block of its own, so a page has as many blocks as lines.
    block.quad = line.quad;
    block.lines.push_back(std::move(line));
    page.blocks.push_back(std::move(block));
  }
  return page;
}

// The page sizes measured: an ordinary page; one just past the output
// limit; and the most words a page may carry.
struct PageShape {
  int lines;
  int words_per_line;
};
constexpr PageShape kOrdinary{50, 10};       // 500 words, ~150 KB
constexpr PageShape kPastLimit{800, 25};     // 20,000 words, ~5.4 MB
constexpr PageShape kMostWords{4000, 25};    // 100,000 words, ~27 MB

// The label's word count is computed from this shape, so the cases must follow the order of the
// pages array in page_for.
PageShape shape_of(const benchmark::State& state) {
  switch (state.range(0)) {
    case 0: return kOrdinary;
    case 1: return kPastLimit;
    default: return kMostWords;
  }
}

// The first call builds all three pages, 120,500 words together, and they stay in memory until the
// process ends. Callers make that call before their timing loop, so the building is not measured.
// The argument is used as an index without a check and must be 0, 1 or 2.
const model::OcrPage& page_for(const benchmark::State& state) {
  static const model::OcrPage pages[] = {
      make_page(kOrdinary.lines, kOrdinary.words_per_line),
      make_page(kPastLimit.lines, kPastLimit.words_per_line),
      make_page(kMostWords.lines, kMostWords.words_per_line),
  };
  return pages[state.range(0)];
}

void label(benchmark::State& state, std::size_t document_bytes) {
  const PageShape shape = shape_of(state);
  state.SetLabel(std::to_string(shape.lines * shape.words_per_line) + " words, " +
                 std::to_string(document_bytes) + " B document");
}

// A sink without a limit, for the whole document.
class StringSink final : public json::ByteSink {
 public:
  // Accepts every run of bytes, so encode_page meets no refusal from this sink and its callers
  // here can drop the result.
  std::expected<void, std::string> append(std::string_view bytes) override {
    text.append(bytes);
    return {};
  }
  std::string text;
};

// Encodes the whole page again just to learn its length, so it belongs outside the timed loop. For
// a page past the limit this is the size of the uncut document, not of what serialize_page
// returns.
std::size_t full_document_size(const model::OcrPage& page) {
  StringSink sink;
  (void)model::encode_page(page, sink);
  return sink.text.size();
}

// serialize_page as the helper runs it: bytes counted are every byte the
// buffer accepted, the refused first attempt included.
void BM_SerializePage(benchmark::State& state) {
  const model::OcrPage& source = page_for(state);
  vision::JsonBuffer first_attempt;
  (void)model::encode_page(source, first_attempt);
  // When the page fits, the first attempt is already the document, and counting it here too would
  // double the throughput; hence 0. When the buffer refused, the bytes it had accepted by then are
  // work done in addition to the final document.
  const std::size_t first_bytes = first_attempt.exceeded() ? first_attempt.bytes().size() : 0;
  std::size_t document_bytes = 0;
  for (auto _ : state) {
    // The deep copy of a large page would otherwise drown the figure being measured.
    state.PauseTiming();
    model::OcrPage page = source;  // serialize_page takes the page over
    state.ResumeTiming();
    auto document = vision::serialize_page(std::move(page));
    // A failed call counts as 0 bytes and does not stop the benchmark.
    document_bytes = document ? document->size() : 0;
    benchmark::DoNotOptimize(document);
    state.PauseTiming();
    // Both objects are emptied while the timer is paused, because their destructors run at the end
    // of the loop body, after timing has resumed. By then they have next to nothing left to free.
    document = {};
    page = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() *
                                                    (first_bytes + document_bytes)));
  label(state, full_document_size(source));
}
BENCHMARK(BM_SerializePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What discarding a page costs; serialize_page takes the page over and
// pays this on every call, so it is part of the figures above.
void BM_DiscardPage(benchmark::State& state) {
  const model::OcrPage& source = page_for(state);
  for (auto _ : state) {
    state.PauseTiming();
    model::OcrPage page = source;
    state.ResumeTiming();
    // Assigning an empty page frees the blocks, lines, tokens and strings of the copy; this is the
    // step being timed.
    page = {};
    benchmark::DoNotOptimize(page);
  }
  label(state, full_document_size(source));
}
BENCHMARK(BM_DiscardPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The whole document with no limit: the same work the peers below do.
void BM_EncodePageUnbounded(benchmark::State& state) {
  const model::OcrPage& page = page_for(state);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A fresh sink for each iteration makes the growth of the string part of the cost. The
    // RapidJSON benchmark likewise starts each iteration with a new buffer, which keeps the two
    // comparable.
    StringSink sink;
    (void)model::encode_page(page, sink);
    bytes = sink.text.size();
    benchmark::DoNotOptimize(sink.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  label(state, bytes);
}
BENCHMARK(BM_EncodePageUnbounded)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// nlohmann/json keeps object members sorted unless told otherwise; the
// ordered flavour keeps the document's member order.
nlohmann::ordered_json nlohmann_tree(const model::OcrPage& page) {
  using json = nlohmann::ordered_json;
  const auto quad_of = [](const model::Quad& quad) {
    json points = json::array();
    // nlohmann/json turns a braced list into an object when every element is a pair that starts
    // with a string, and into an array otherwise. The same rule shapes all the nested lists below.
    for (const model::Point& point : quad) points.push_back(json{{"x", point.x}, {"y", point.y}});
    return points;
  };
  json blocks = json::array();
  for (const model::Block& block : page.blocks) {
    json lines = json::array();
    for (const model::Line& line : block.lines) {
      json tokens = json::array();
      for (const model::Token& token : line.tokens) {
        tokens.push_back(json{{"text", token.text},
                              {"quad", quad_of(token.quad)},
                              {"box_precision", model::box_precision_name(token.box_precision)}});
      }
      // Stays null when the line has no confidence, matching the Null() in the RapidJSON walk.
      json confidence = nullptr;
      if (line.confidence) {
        confidence = json{{"raw", line.confidence->raw}, {"scale", line.confidence->scale}};
      }
      lines.push_back(json{{"text", line.text},
                           {"quad", quad_of(line.quad)},
                           {"direction", model::direction_name(line.direction)},
                           {"confidence", std::move(confidence)},
                           {"tokens", std::move(tokens)}});
    }
    blocks.push_back(
        json{{"kind", "text"}, {"quad", quad_of(block.quad)}, {"lines", std::move(lines)}});
  }
  // get_if gives a null pointer when the backend holds another alternative, and the revision is
  // then written as 0. The pages made here hold Vision{3}, so it comes out as 3.
  const auto* vision = std::get_if<model::BackendIdentity::Vision>(&page.backend.value);
  return json{{"page_index", page.page_index},
              {"raster_width", page.raster_width},
              {"raster_height", page.raster_height},
              {"dpi", page.dpi},
              {"backend", json{{"name", "vision"}, {"revision", vision ? vision->revision : 0}}},
              {"requested_languages", page.requested_languages},
              {"blocks", std::move(blocks)},
              {"warnings", page.warnings},
              {"outcome", model::outcome_name(page.outcome)}};
}

// nlohmann/json dump() of the page built as its values beforehand.
void BM_NlohmannDump(benchmark::State& state) {
  // Only dump() is timed: the tree already holds its own copies of all strings and numbers,
  // whereas the other encoders walk the page itself. By default dump() throws on text that is not
  // UTF-8, so the words in kWords must stay valid.
  const nlohmann::ordered_json tree = nlohmann_tree(page_for(state));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = tree.dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  label(state, bytes);
}
BENCHMARK(BM_NlohmannDump)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

template <typename Writer>
void rapidjson_quad(Writer& writer, const model::Quad& quad) {
  writer.StartArray();
  for (const model::Point& point : quad) {
    writer.StartObject();
    // The explicit length spares RapidJSON from measuring the one-letter key, which is written
    // once for every corner of every quad.
    writer.Key("x", 1);
    writer.Double(point.x);
    writer.Key("y", 1);
    writer.Double(point.y);
    writer.EndObject();
  }
  writer.EndArray();
}

template <typename Writer>
void rapidjson_string(Writer& writer, std::string_view text) {
  // Passing the length means the view need not end in a zero byte. RapidJSON's SizeType is 32 bits
  // wide by default, so the text must be shorter than 4 GiB.
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

template <typename Writer>
void rapidjson_key(Writer& writer, std::string_view name) {
  // Inside an object each key must be followed by exactly one value before the next key or the end
  // of the object.
  writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
}

// RapidJSON's Writer<StringBuffer> walking the page, as our encoding does.
void BM_RapidJsonWriter(benchmark::State& state) {
  const model::OcrPage& page = page_for(state);
  std::size_t bytes = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    // The writer keeps a reference to the buffer, so the buffer is declared first and outlives it.
    // Members are written in the same order as in nlohmann_tree; a member added to one must be
    // added to the other, or the documents stop being comparable.
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    rapidjson_key(writer, "page_index");
    writer.Uint(page.page_index);
    rapidjson_key(writer, "raster_width");
    writer.Uint(page.raster_width);
    rapidjson_key(writer, "raster_height");
    writer.Uint(page.raster_height);
    rapidjson_key(writer, "dpi");
    writer.Uint(page.dpi);
    rapidjson_key(writer, "backend");
    writer.StartObject();
    rapidjson_key(writer, "name");
    rapidjson_string(writer, "vision");
    rapidjson_key(writer, "revision");
    // The constant repeats the revision that make_page sets, so the two must change together.
    writer.Uint64(3);
    writer.EndObject();
    rapidjson_key(writer, "requested_languages");
    writer.StartArray();
    for (const std::string& language : page.requested_languages) rapidjson_string(writer, language);
    writer.EndArray();
    rapidjson_key(writer, "blocks");
    writer.StartArray();
    for (const model::Block& block : page.blocks) {
      writer.StartObject();
      rapidjson_key(writer, "kind");
      rapidjson_string(writer, "text");
      rapidjson_key(writer, "quad");
      rapidjson_quad(writer, block.quad);
      rapidjson_key(writer, "lines");
      writer.StartArray();
      for (const model::Line& line : block.lines) {
        writer.StartObject();
        rapidjson_key(writer, "text");
        rapidjson_string(writer, line.text);
        rapidjson_key(writer, "quad");
        rapidjson_quad(writer, line.quad);
        rapidjson_key(writer, "direction");
        rapidjson_string(writer, model::direction_name(line.direction));
        rapidjson_key(writer, "confidence");
        // make_page gives every line a confidence, so these pages take the first branch; the other
        // keeps the output in step with nlohmann_tree for a line without one.
        if (line.confidence) {
          writer.StartObject();
          rapidjson_key(writer, "raw");
          writer.Double(line.confidence->raw);
          rapidjson_key(writer, "scale");
          rapidjson_string(writer, line.confidence->scale);
          writer.EndObject();
        } else {
          writer.Null();
        }
        rapidjson_key(writer, "tokens");
        writer.StartArray();
        for (const model::Token& token : line.tokens) {
          writer.StartObject();
          rapidjson_key(writer, "text");
          rapidjson_string(writer, token.text);
          rapidjson_key(writer, "quad");
          rapidjson_quad(writer, token.quad);
          rapidjson_key(writer, "box_precision");
          rapidjson_string(writer, model::box_precision_name(token.box_precision));
          writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
      }
      writer.EndArray();
      writer.EndObject();
    }
    writer.EndArray();
    rapidjson_key(writer, "warnings");
    writer.StartArray();
    for (const std::string& warning : page.warnings) rapidjson_string(writer, warning);
    writer.EndArray();
    rapidjson_key(writer, "outcome");
    rapidjson_string(writer, model::outcome_name(page.outcome));
    writer.EndObject();
    // GetSize() leaves out the terminating zero that GetString() puts behind the text, so this is
    // the length of the document alone.
    bytes = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  label(state, bytes);
}
BENCHMARK(BM_RapidJsonWriter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One line of about 64 KiB (the most a line may hold): words of several
// scripts with astral characters and the various White_Space characters,
// or plain ASCII words and spaces.
std::string long_line(bool mixed_scripts) {
  // The plain space is listed three times to be drawn in 3 of 7 cases; the four other separators
  // get 1 in 7 each.
  constexpr std::string_view kSeparators[] = {" ", " ", " ", "\t", "\u00a0", "\u3000", "\u2009"};
  constexpr std::string_view kAsciiWords[] = {"the", "recognition", "of", "page", "2024",
                                              "(page)", "invoice", "hello", "world", "x"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<std::size_t> ascii_word(0, std::size(kAsciiWords) - 1);
  std::uniform_int_distribution<std::size_t> separator(0, std::size(kSeparators) - 1);
  std::string line;
  // The size is checked before each word, so the line can overshoot by one round: at most an
  // 18-byte word, a 4-byte emoji and a 3-byte separator. The longest possible line is 64,999 + 25
  // = 65,024 bytes, still under 65,536. Longer entries in kWords would eat into that margin.
  while (line.size() < 65'000) {
    if (mixed_scripts) {
      line.append(kWords[word(random)]);
      // A second, independent draw, so about one word in 28 is followed by the emoji, whichever
      // word it is. No separator comes between them.
      if (word(random) == 0) line.append("\U0001F600");
      line.append(kSeparators[separator(random)]);
    } else {
      line.append(kAsciiWords[ascii_word(random)]);
      line.push_back(' ');
    }
  }
  return line;
}

void BM_WordRanges(benchmark::State& state) {
  const std::string line = long_line(state.range(0) == 0);
  std::size_t words = 0;
  for (auto _ : state) {
    // The result is created and destroyed within the iteration, so releasing it is part of the
    // measured time.
    const auto ranges = unicode::word_ranges(line);
    words = ranges.size();
    benchmark::DoNotOptimize(ranges.data());
  }
  // Throughput is counted in bytes of input text, which lets the mixed and ASCII lines be compared
  // although they split into different numbers of words.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
  state.SetLabel(std::string(state.range(0) == 0 ? "mixed scripts, " : "ASCII, ") +
                 std::to_string(line.size()) + " B line, " + std::to_string(words) + " words");
}
BENCHMARK(BM_WordRanges)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
