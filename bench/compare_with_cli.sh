#!/usr/bin/env bash
# Speed of the helper against the `tesseract` command line: a benchmark, not
# a test (it passes or fails nothing; it prints figures).
#
# Builds the helper in Release (build-release/), draws two A4 pages at
# 300 dpi from known prose (a clean grey one and a noisy colour one that
# looks scanned), then runs interleaved rounds of
#   the helper (one recognize request, English),
#   OMP_THREAD_LIMIT=1 tesseract PAGE - -l eng --oem 1 --psm 3 tsv,
#   the same command with the environment as it is (OpenMP's defaults),
# all with the language data of /usr/share/tesseract-ocr/5/tessdata, and
# prints median wall times, the helper's ratios to both command lines, and
# each one's character error rate against the known text. Every run counts
# from process start to exit, loading the language data included.
#
# Needs: Debian 12; python3 (standard library only); ImageMagick's `convert`
# (imagemagick); the DejaVu fonts (fonts-dejavu-core); the `tesseract` command
# (tesseract-ocr) with English data; and what scripts/install-deps installs
# to build the helper. Missing Debian packages are installed with apt-get
# (as root).
#
# Usage: bench/compare_with_cli.sh [--rounds N] [--helper NAME=PATH]... [--show-text]
#                                  [--turns] [--beside-niced-job]
#   --rounds N            rounds of every contender on every page (default 5)
#   --helper NAME=PATH    time another build of the helper alongside this one
#                         (e.g. an experiment); its text is compared with ours
#   --show-text           print what every contender read
#   --turns               also time the helpers on the grey page turned 90, 180
#                         and 270 degrees, against the same page upright
#   --beside-niced-job    time every run beside a busy process at nice 19
# Run it on a quiet machine: it prints the load average before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps"
needed=()
command -v python3 >/dev/null || needed+=(python3)
command -v tesseract >/dev/null || needed+=(tesseract-ocr)
[ -x /usr/bin/convert ] || needed+=(imagemagick)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf ] || needed+=(fonts-dejavu-core)
if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "compare_with_cli: missing ${needed[*]}; run as root to install them" >&2
    exit 1
  fi
  echo "installing: ${needed[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${needed[@]}" >/dev/null
fi

build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLORA_TESTS=OFF >/dev/null
cmake --build "$build" --target pellora_ocr_helper -j "$(nproc)" >/dev/null

rounds=5
helpers=(--helper "helper=$build/pellora_ocr_helper")
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --helper) helpers+=(--helper "$2"); shift 2 ;;
    --show-text) extra+=(--show-text); shift ;;
    --beside-niced-job) extra+=(--beside-niced-job); shift ;;
    --turns) extra+=(--turns); shift ;;
    *) echo "compare_with_cli: unknown argument $1" >&2; exit 2 ;;
  esac
done

pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
python3 "$root/bench/compare_with_cli.py" --pages "$pages" --rounds "$rounds" \
  "${helpers[@]}" ${extra[@]+"${extra[@]}"}
