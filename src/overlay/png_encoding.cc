/*
 * Encodes a canvas as a PNG in memory with libspng. encode_png checks the buffer's size, sets up
 * the encoder, encodes in one call and copies the result into a string, while the two deleters
 * release the library's memory on every return.
 */
#include "overlay/png_encoding.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace pellora::overlay {
namespace {

struct EncoderFree {
  void operator()(spng_ctx* encoder) const noexcept { spng_ctx_free(encoder); }
};
struct BufferFree {
  void operator()(void* buffer) const noexcept { std::free(buffer); }
};

std::unexpected<std::string> failure(int status) {
  return std::unexpected(std::string("encode PNG: ") + spng_strerror(status));
}

}  // namespace

std::expected<std::string, std::string> encode_png(const Canvas& canvas) {
  // With a 64-bit size_t, the widened first factor keeps 65536 x 65536 from wrapping to 0.
  if (canvas.rgba.size() != std::size_t{canvas.width} * canvas.height * 4) {
    return failure(SPNG_EBUFSIZ);
  }
  std::unique_ptr<spng_ctx, EncoderFree> encoder(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!encoder) return failure(SPNG_EMEM);
  // Must come before the encoding, since spng_get_png_buffer works only in this mode.
  if (int status = spng_set_option(encoder.get(), SPNG_ENCODE_TO_BUFFER, 1)) {
    return failure(status);
  }
  spng_ihdr header{};
  header.width = canvas.width;
  header.height = canvas.height;
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int status = spng_set_ihdr(encoder.get(), &header)) return failure(status);
  if (int status = spng_encode_image(encoder.get(), canvas.rgba.data(), canvas.rgba.size(),
                                     SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
    return failure(status);
  }
  std::size_t length = 0;
  int status = 0;
  // The buffer is the caller's from here on, freed with free().
  std::unique_ptr<void, BufferFree> buffer(spng_get_png_buffer(encoder.get(), &length, &status));
  // A status of 0 means success to the library, so a null buffer without a status is reported as
  // an internal error.
  if (!buffer) return failure(status != 0 ? status : SPNG_EINTERNAL);
  return std::string(static_cast<const char*>(buffer.get()), length);
}

}  // namespace pellora::overlay
