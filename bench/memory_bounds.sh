#!/usr/bin/env bash
# Peak resident memory of the helper on hostile and on the largest pages.
#
# Generates its inputs in a temporary folder, runs the built helper once on
# each under /usr/bin/time -v and prints a table: encoded file size, raster
# size, what came back (page outcome or error), peak resident memory and
# wall time. What a page may cost is the 8-bit raster (width x height x 4),
# the encoded file and what the recognizer needs for the page; a bomb in an
# ancillary chunk should cost about what the same page without it costs.
#
# Needs python3 (with zlib) and ImageMagick's convert with the DejaVu fonts
# (fonts-dejavu-core) for the text pages,
# and GNU time at /usr/bin/time. Build the helper first (scripts/build).
# Usage: bench/memory_bounds.sh [HELPER]   (default: build/pellora_ocr_helper)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
helper=$(realpath "${1:-$root/build/pellora_ocr_helper}")
[ -x "$helper" ] || { echo "memory_bounds: no helper at $helper (run scripts/build)" >&2; exit 1; }
command -v convert >/dev/null || { echo "memory_bounds: needs ImageMagick's convert" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "memory_bounds: needs GNU time at /usr/bin/time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------------------
# Bombs and floods, written byte by byte.
python3 - "$work" <<'EOF'
import struct, sys, zlib

out = sys.argv[1]

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def png(width, height, depth, color, image_data, before=b'', after=b''):
    ihdr = struct.pack('>IIBBBBB', width, height, depth, color, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + before + chunk(b'IDAT', image_data)
            + after + chunk(b'IEND', b''))

def zeros_stream(count):
    """A zlib stream of count zero bytes, compressed at once (small counts)."""
    c = zlib.compressobj(9)
    step = bytes(1 << 20)
    parts = []
    while count > 0:
        n = min(count, len(step))
        parts.append(c.compress(step[:n]))
        count -= n
    parts.append(c.flush())
    return b''.join(parts)

def zero_bomb(mebibytes):
    """A zlib stream of that many MiB of zeros: one flushed block of 1 MiB
    repeated, since it only copies from a window of zeros, then an empty
    final block and the Adler-32 of N zeros (a = 1, b = N mod 65521)."""
    c = zlib.compressobj(9)
    first = c.compress(bytes(1 << 20)) + c.flush(zlib.Z_SYNC_FLUSH)
    repeat = c.compress(bytes(1 << 20)) + c.flush(zlib.Z_SYNC_FLUSH)
    total = mebibytes << 20
    adler = ((total % 65521) << 16) | 1
    return first + repeat * (mebibytes - 1) + b'\x03\x00' + struct.pack('>I', adler)

assert zlib.decompress(zero_bomb(3)) == bytes(3 << 20)

def white_rows(width, height, channels):
    raw = (b'\x00' + b'\xff' * (width * channels)) * height
    return zlib.compress(raw, 9)

def write(name, data):
    with open(f'{out}/{name}', 'wb') as f:
        f.write(data)

# A small white page that every ancillary bomb rides on.
small = lambda before=b'', after=b'': png(640, 480, 8, 2, white_rows(640, 480, 3), before, after)
write('small_page.png', small())

bomb = zero_bomb(4096)  # 4 GiB
write('iccp_bomb.png', small(before=chunk(b'iCCP', b'profile\x00\x00' + bomb)))
write('ztxt_bomb.png', small(before=chunk(b'zTXt', b'Comment\x00\x00' + bomb)))
write('itxt_bomb.png', small(before=chunk(b'iTXt', b'Comment\x00\x01\x00\x00\x00' + bomb)))
write('ztxt_bomb_after_idat.png', small(after=chunk(b'zTXt', b'Comment\x00\x00' + bomb)))
write('many_ztxt_bombs.png', small(before=b''.join(
    chunk(b'zTXt', b'k%d\x00\x00' % i + zero_bomb(64)) for i in range(1000))))  # 64 GiB
write('text_chunk_flood.png', small(before=b''.join(
    chunk(b'tEXt', b'Comment\x00%d' % i) for i in range(200000))))

# The largest raster the pixel limit allows, its image data a bomb:
# 5,000 rows of zeros inflate to the whole raster (transparent black).
side = 5000
write('image_data_bomb_rgba8.png', png(side, side, 8, 6, zeros_stream(side * (1 + side * 4))))
write('image_data_bomb_rgba16.png', png(side, side, 16, 6, zeros_stream(side * (1 + side * 8))))
# Image data that goes on inflating for 4 GiB after the last scanline.
write('image_data_past_the_end.png', png(640, 480, 8, 0, bomb))
# One pixel over the limit: stops at the header.
write('over_pixel_limit.png', png(side, side + 1, 16, 6, zeros_stream(1 << 10)))
EOF

# ---------------------------------------------------------------------------
# Text pages: an A4 page at 300 dpi and the largest pages the limit allows.
# Prose of varied lines, as many as fit: 36 on A4 at 11 points, 36 on
# the 5,000-pixel square.
sentences=(
  "The helper reads one page at a time and writes its document."
  "Every line comes back as a block with its words,"
  "and each word has a quad in raster pixels with a confidence."
  "Hostile files and requests end in a page or in one error line;"
  "nothing anyone sends may crash it, hang it or outgrow its bounds."
  "A bomb in an ancillary chunk costs almost nothing at all."
)
text=$(for i in $(seq 0 35); do echo "${sentences[i % 6]}"; done)
# DejaVu Sans, named by its file: ImageMagick's default font is not installed.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
convert -size 2480x3508 xc:white -font "$font" -fill black -pointsize 44 -interline-spacing 30 \
  -annotate +200+300 "$text" -type TrueColor "PNG24:$work/a4_300dpi_rgb8.png"
for depth in 8 16; do
  format=PNG32
  [ "$depth" = 16 ] && format=PNG64
  convert -size 5000x5000 xc:white -font "$font" -fill black -pointsize 64 -interline-spacing 40 \
    -annotate +300+400 "$text" -alpha on -depth "$depth" \
    "$format:$work/largest_rgba${depth}_text.png"
done

# ---------------------------------------------------------------------------
mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

run() {  # run NAME PNG_PATH
  local name=$1 path=$2 request out err timing status rss elapsed size result
  request='{"operation":"recognize","version":2,"png_path":"'"$path"'","page_index":0,'
  request+='"requested_languages":["eng"],"languages":["en-US"],'
  request+='"recognition_level":"accurate","language_correction":true,"dpi":300}'
  out="$work/out" err="$work/err" timing="$work/time"
  status=0
  printf '%s' "$request" | /usr/bin/time -v -o "$timing" "$helper" >"$out" 2>"$err" || status=$?
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$timing")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$timing")
  size=-
  [ -f "$path" ] && size=$(stat -c %s "$path")
  if [ "$status" = 0 ]; then
    result=$(grep -o '"outcome":"[a-z_]*"' "$out" | cut -d'"' -f4)
    result+=" $(grep -o '"raster_width":[0-9]*,"raster_height":[0-9]*' "$out" |
                sed 's/"raster_width":\([0-9]*\),"raster_height":\([0-9]*\)/\1x\2/')"
    result+=", $(grep -o '"direction"' "$out" | wc -l || true) lines"
  else
    result="error: $(sed "s|$work/||" "$err" | cut -c1-60)"
  fi
  printf '%-28s %13s %10s %8s  %s\n' "$name" "$size" "$(mib "$rss")" "$elapsed" "$result"
}

printf '%-28s %13s %10s %8s  %s\n' "input" "encoded bytes" "peak MiB" "wall" "result"
status=0
printf '{"operation":"capabilities","version":2}' |
  /usr/bin/time -v -o "$work/time" "$helper" >/dev/null 2>&1 || status=$?
printf '%-28s %13s %10s %8s  %s\n' "(capabilities request)" - \
  "$(mib "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")")" \
  "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")" "status $status"
for name in small_page iccp_bomb ztxt_bomb itxt_bomb ztxt_bomb_after_idat many_ztxt_bombs \
            text_chunk_flood image_data_past_the_end over_pixel_limit image_data_bomb_rgba8 \
            image_data_bomb_rgba16 a4_300dpi_rgb8 largest_rgba8_text largest_rgba16_text; do
  run "$name" "$work/$name.png"
done
run "/dev/zero" /dev/zero
