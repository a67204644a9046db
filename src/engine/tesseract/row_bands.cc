#include "engine/tesseract/row_bands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace pellora::apple {

void for_row_bands(std::size_t rows, int threads, std::size_t min_rows,
                   const std::function<void(std::size_t first, std::size_t end)>& work) {
  const std::size_t most = rows / std::max<std::size_t>(min_rows, 1);
  const std::size_t bands =
      std::max<std::size_t>(1, std::min(most, static_cast<std::size_t>(std::max(threads, 1))));
  // Band i is rows i·rows/bands up to (i + 1)·rows/bands: none shorter
  // than rows/bands, itself no shorter than min_rows.
  const auto edge = [rows, bands](std::size_t band) { return band * rows / bands; };
  std::vector<std::jthread> others;
  others.reserve(bands - 1);
  for (std::size_t band = 1; band < bands; ++band) {
    const std::size_t first = edge(band);
    const std::size_t end = edge(band + 1);
    try {
      others.emplace_back([&work, first, end] { work(first, end); });
    } catch (const std::system_error&) {
      work(first, end);  // no thread to be had: this one does it
    }
  }
  work(0, edge(1));
}

}  // namespace pellora::apple
