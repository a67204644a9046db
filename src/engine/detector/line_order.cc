#include "engine/detector/line_order.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace pellora::apple {
namespace {

using Ids = std::vector<std::size_t>;

int height_of(const TextBox& box) { return box.bottom - box.top; }
int width_of(const TextBox& box) { return box.right - box.left; }

// A detector's boxes reach a little past their lines, so neighbouring
// lines' boxes may overlap; across the page a line counts by its middle
// half.
int core_top(const TextBox& box) { return box.top + height_of(box) / 4; }
int core_bottom(const TextBox& box) { return box.bottom - height_of(box) / 4; }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::ranges::nth_element(values, middle);
  return *middle;
}

double median_height(std::span<const TextBox> boxes, const Ids& ids) {
  std::vector<double> heights;
  heights.reserve(ids.size());
  for (const std::size_t id : ids) heights.push_back(height_of(boxes[id]));
  return median(heights);
}

bool prose_like(std::span<const TextBox> boxes, const Ids& ids) {
  if (ids.size() < 2) return false;
  std::vector<double> aspects;
  aspects.reserve(ids.size());
  for (const std::size_t id : ids) {
    aspects.push_back(static_cast<double>(width_of(boxes[id])) /
                      std::max(1, height_of(boxes[id])));
  }
  return median(aspects) >= kProseAspect;
}

// A cut of ids into the part before a gap and the part after it.
struct Cut {
  Ids before;
  Ids after;
};

// The gaps of the projections [start(id), end(id)) of ids onto one axis,
// widest first (the earliest of equally wide ones first), as the position
// each starts at and its width; only gaps at least min_gap wide.
template <typename Start, typename End>
std::vector<std::pair<int, int>> gaps(std::span<const TextBox> boxes, Ids ids, Start start,
                                      End end, int min_gap) {
  std::ranges::sort(ids, [&](std::size_t a, std::size_t b) {
    return start(boxes[a]) != start(boxes[b]) ? start(boxes[a]) < start(boxes[b]) : a < b;
  });
  std::vector<std::pair<int, int>> found;
  int reach = end(boxes[ids.front()]);
  for (const std::size_t id : ids) {
    const int begins = start(boxes[id]);
    if (begins - reach >= std::max(1, min_gap)) found.emplace_back(reach, begins - reach);
    reach = std::max(reach, end(boxes[id]));
  }
  // Widest first; of gaps as wide, the first.
  std::ranges::sort(found, [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return found;
}

template <typename Start>
Cut cut_at(std::span<const TextBox> boxes, const Ids& ids, int position, Start start) {
  Cut cut;
  for (const std::size_t id : ids) {
    (start(boxes[id]) >= position ? cut.after : cut.before).push_back(id);
  }
  return cut;
}

// ids that lie on no common gap, row by row: a line joins the row whose
// middle band its own middle falls in.
void order_rows(std::span<const TextBox> boxes, Ids ids, bool right_to_left, Ids& out) {
  std::ranges::sort(ids, [&](std::size_t a, std::size_t b) {
    const int middle_a = boxes[a].top + boxes[a].bottom;
    const int middle_b = boxes[b].top + boxes[b].bottom;
    return middle_a != middle_b ? middle_a < middle_b : a < b;
  });
  std::vector<Ids> rows;
  std::vector<std::pair<int, int>> bands;  // twice the row's core, for whole pixels
  for (const std::size_t id : ids) {
    const int middle = boxes[id].top + boxes[id].bottom;
    const auto row = std::ranges::find_if(bands, [&](const auto& band) {
      return middle >= band.first && middle <= band.second;
    });
    if (row == bands.end()) {
      rows.push_back({id});
      bands.emplace_back(2 * core_top(boxes[id]), 2 * core_bottom(boxes[id]));
    } else {
      rows[static_cast<std::size_t>(row - bands.begin())].push_back(id);
    }
  }
  for (Ids& row : rows) {
    std::ranges::sort(row, [&](std::size_t a, std::size_t b) {
      if (boxes[a].left != boxes[b].left) {
        return right_to_left ? boxes[a].right > boxes[b].right : boxes[a].left < boxes[b].left;
      }
      return a < b;
    });
    out.insert(out.end(), row.begin(), row.end());
  }
}

void order(std::span<const TextBox> boxes, const Ids& ids, bool right_to_left, Ids& out) {
  if (ids.size() <= 1) {
    out.insert(out.end(), ids.begin(), ids.end());
    return;
  }
  const int height = static_cast<int>(median_height(boxes, ids));
  // Whitespace across the page wider than a line's height parts what
  // stands above it from what stands below: a heading from its columns,
  // a table from the prose around it.
  const auto across = gaps(boxes, ids, core_top, core_bottom, 1);
  const auto cut_across = [&](int position, int width) {
    const Cut cut = cut_at(boxes, ids, position + width, core_top);
    order(boxes, cut.before, right_to_left, out);
    order(boxes, cut.after, right_to_left, out);
  };
  if (!across.empty() && across.front().second >= kBlockGap * height) {
    cut_across(across.front().first, across.front().second);
    return;
  }
  const auto left = [](const TextBox& box) { return box.left; };
  const auto right = [](const TextBox& box) { return box.right; };
  for (const auto& [position, width] : gaps(boxes, ids, left, right, height / 2)) {
    Cut cut = cut_at(boxes, ids, position + width, left);
    if (!prose_like(boxes, cut.before) || !prose_like(boxes, cut.after)) continue;
    if (right_to_left) std::swap(cut.before, cut.after);
    order(boxes, cut.before, right_to_left, out);
    order(boxes, cut.after, right_to_left, out);
    return;
  }
  if (!across.empty()) {
    cut_across(across.front().first, across.front().second);
    return;
  }
  order_rows(boxes, ids, right_to_left, out);
}

}  // namespace

std::vector<std::size_t> reading_order(std::span<const TextBox> boxes, bool right_to_left) {
  Ids ids(boxes.size());
  std::iota(ids.begin(), ids.end(), std::size_t{0});
  Ids out;
  out.reserve(ids.size());
  order(boxes, ids, right_to_left, out);
  return out;
}

}  // namespace pellora::apple
