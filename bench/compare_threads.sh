#!/usr/bin/env bash
# Speed of the helper on all the cores it may use against the same helper
# working on one thread, and of two helpers started together: a benchmark,
# not a test.
#
# Builds the helper in Release (build-release/) and the same helper built to
# work on one thread (build-release-1/, -DPELLORA_MAX_PAGE_THREADS=1), draws
# an A4 page of prose at 300 dpi in grey and in colour and a line image,
# then runs interleaved rounds (bench/compare_threads.py says which) and
# prints median wall times, their ratios and peak memory. Run it on a quiet
# machine: it prints the load average before and after.
#
# Needs what bench/compare_with_cli.sh needs.
# Usage: bench/compare_threads.sh [--rounds N] [--earlier PATH]
#   --earlier PATH  an earlier build of the helper, timed beside it on every page
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps"
needed=()
command -v tesseract >/dev/null || needed+=(tesseract-ocr)
[ -x /usr/bin/convert ] || needed+=(imagemagick)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf ] || needed+=(fonts-dejavu-core)
if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "compare_threads: missing ${needed[*]}; run as root to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${needed[@]}" >/dev/null
fi

rounds=5
earlier=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --earlier) earlier=(--earlier "$2"); shift 2 ;;
    *) echo "compare_threads: unknown argument $1" >&2; exit 2 ;;
  esac
done
for recognizers in 4 1; do
  build="$root/build-release"
  [ "$recognizers" = 1 ] && build="$root/build-release-1"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLORA_TESTS=OFF \
    -DPELLORA_MAX_PAGE_THREADS="$recognizers" >/dev/null
  cmake --build "$build" --target pellora_ocr_helper -j "$(nproc)" >/dev/null
done
python3 "$root/bench/compare_threads.py" --helper "$root/build-release/pellora_ocr_helper" \
  --single "$root/build-release-1/pellora_ocr_helper" --rounds "$rounds" \
  ${earlier[@]+"${earlier[@]}"}
