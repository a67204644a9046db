#!/usr/bin/env bash
# Recognition quality of the helper on corpus folders: word detection and
# end-to-end precision and recall, character error rate, turned pages and
# seconds per page (see bench/quality.py for what is counted and how). A
# benchmark, not a test: it prints figures and fails nothing.
#
# Without --helper it builds the helper in Release (build-release/) and
# measures that build; with --helper NAME=PATH (repeatable) it measures the
# builds named instead and builds nothing, the first being the base the others
# are compared with.
#
# Needs: Debian 12; python3 (standard library only); ImageMagick's `convert`
# (imagemagick) for --turns; and what scripts/install-deps installs to build
# the helper (the Tesseract language data included). Missing Debian packages
# are installed with apt-get (as root).
#
# Usage: bench/quality.sh [FOLDER...] [--helper NAME=PATH]... [--rounds N]
#          [--jobs N] [--turns | --turns-under DIR...] [--dpi meta|true|N]
#          [--only SUBSTRING] [--json FILE] [--self-test]
#   FOLDER defaults to ../shared/corpus beside the repository; make the
#   generated set with bench/make_pages.sh and pass its folder too.
# Example, today's build against an experiment, on the corpus and /work/gen:
#   bench/quality.sh ../shared/corpus /work/gen --turns-under ../shared/corpus/clean \
#     --helper main=build-release/pellora_ocr_helper --helper exp=../exp/build-release/pellora_ocr_helper
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps"
needed=()
command -v python3 >/dev/null || needed+=(python3)
[ -x /usr/bin/convert ] || needed+=(imagemagick)
if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "quality: missing ${needed[*]}; run as root to install them" >&2
    exit 1
  fi
  echo "installing: ${needed[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${needed[@]}" >/dev/null
fi

# The default build is made only when it is the one measured.
build_needed=true
for argument in "$@"; do
  case "$argument" in --helper|--helper=*|--self-test) build_needed=false ;; esac
done
extra=()
if $build_needed; then
  build="$root/build-release"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLORA_TESTS=OFF >/dev/null
  cmake --build "$build" --target pellora_ocr_helper -j "$(nproc)" >/dev/null
  extra=(--helper "release=$build/pellora_ocr_helper")
fi

exec python3 "$root/bench/quality.py" ${extra[@]+"${extra[@]}"} "$@"
