#!/usr/bin/env bash
# Makes the generated page set of the quality benchmark: forms, low-resolution
# letters and receipts, coloured backgrounds, single lines, till and dot-matrix
# receipts, tiny scans, hollow type, magazine columns and tables, each with its
# word boxes known by construction (see bench/make_pages.py), and a page and a
# line in every language the helper maps (bench/language_pages.py).
#
# Needs: Debian 12; python3 (standard library only); ImageMagick's `convert`
# (imagemagick); text2image (tesseract-ocr); the DejaVu, Liberation, FreeFont
# and Nanum fonts, and for the languages the Noto, Lohit, WenQuanYi and IPA
# fonts. Missing
# Debian packages are installed with apt-get (as root).
#
# Usage: bench/make_pages.sh OUTPUT_FOLDER [--only SUBSTRING] [--jobs N]
# Keep OUTPUT_FOLDER out of the repository (e.g. /work/gen). The same pages
# come out on every run, byte for byte; three to four minutes on two busy cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

needed=()
command -v python3 >/dev/null || needed+=(python3)
[ -x /usr/bin/convert ] || needed+=(imagemagick)
fonts=/usr/share/fonts/truetype
[ -f $fonts/dejavu/DejaVuSans.ttf ] || needed+=(fonts-dejavu-core)
[ -f $fonts/dejavu/DejaVuSansCondensed.ttf ] || needed+=(fonts-dejavu-extra)
[ -f $fonts/liberation/LiberationSansNarrow-Regular.ttf ] || needed+=(fonts-liberation)
[ -f $fonts/freefont/FreeSans.ttf ] || needed+=(fonts-freefont-ttf)
[ -f $fonts/nanum/NanumGothic.ttf ] || needed+=(fonts-nanum)
command -v text2image >/dev/null || needed+=(tesseract-ocr)
[ -f $fonts/noto/NotoNaskhArabic-Regular.ttf ] || needed+=(fonts-noto-core)
[ -f $fonts/wqy/wqy-zenhei.ttc ] || needed+=(fonts-wqy-zenhei)
[ -f /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf ] || needed+=(fonts-ipafont-gothic)
[ -f $fonts/lohit-devanagari/Lohit-Devanagari.ttf ] || needed+=(fonts-lohit-deva)
[ -f $fonts/lohit-gujarati/Lohit-Gujarati.ttf ] || needed+=(fonts-lohit-gujr)
[ -f $fonts/lohit-bengali/Lohit-Bengali.ttf ] || needed+=(fonts-lohit-beng-bengali)
[ -f $fonts/lohit-tamil/Lohit-Tamil.ttf ] || needed+=(fonts-lohit-taml)
[ -f $fonts/lohit-telugu/Lohit-Telugu.ttf ] || needed+=(fonts-lohit-telu)
if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "make_pages: missing ${needed[*]}; run as root to install them" >&2
    exit 1
  fi
  echo "installing: ${needed[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${needed[@]}" >/dev/null
fi

exec python3 "$root/bench/make_pages.py" "$@"
