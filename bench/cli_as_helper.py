#!/usr/bin/env python3
"""The plain `tesseract` command line dressed as the helper, for bench/quality.py.

Reads one recognize request on standard input (the helper's JSON, see the
README's "The request"), runs

    tesseract PNG - -l CODES --psm 3 tsv

(CODES: the request's requested_languages joined by "+"; OMP_THREAD_LIMIT=1)
and writes a page document shaped like the helper's: one block per Tesseract
block, a line per Tesseract line, a token per word with its axis-aligned box
as a quad (top-left, top-right, bottom-right, bottom-left) and box_precision
"word", the line's confidence the mean of its words' over 100. It stands for
"what the command line reads" when measured side by side with helper builds,
and it adds "command_seconds": the wall time of the `tesseract` run alone,
which bench/quality.py counts as the stand-in's time (Python's own start-up,
some 20 ms, would otherwise weigh against the command line on small images):

    bench/quality.sh ... --helper base=build-release/pellora_ocr_helper \\
        --helper cli=bench/cli_as_helper.py

Standard library only; needs Debian's `tesseract-ocr` and its language data.
Exits 1 with one line on standard error when the request or the run fails.
"""

import json
import os
import subprocess
import sys
import time

LEVEL_PAGE, LEVEL_BLOCK, LEVEL_PARAGRAPH, LEVEL_LINE, LEVEL_WORD = 1, 2, 3, 4, 5


def png_size(path):
    """Width and height from the PNG's IHDR chunk."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def quad(left, top, width, height):
    right, bottom = left + width, top + height
    return [{"x": left, "y": top}, {"x": right, "y": top},
            {"x": right, "y": bottom}, {"x": left, "y": bottom}]


def parse_tsv(tsv):
    """Blocks of lines of words from Tesseract's TSV, in its order.

    Returns [[[(text, conf, (left, top, width, height)), ...] per line] per block];
    lines without a word of text are left out, and so are blocks without lines.
    """
    blocks = {}
    rows = tsv.splitlines()
    if not rows or not rows[0].startswith("level\t"):
        raise ValueError("tesseract wrote no TSV header")
    for row in rows[1:]:
        cells = row.split("\t")
        if len(cells) < 12 or int(cells[0]) != LEVEL_WORD:
            continue
        text = cells[11].strip()
        if not text:
            continue
        block, paragraph, line = int(cells[2]), int(cells[3]), int(cells[4])
        box = tuple(int(v) for v in cells[6:10])
        lines = blocks.setdefault(block, {})
        lines.setdefault((paragraph, line), []).append((text, float(cells[10]), box))
    return [list(lines.values()) for lines in blocks.values()]


def union(boxes):
    left = min(b[0] for b in boxes)
    top = min(b[1] for b in boxes)
    right = max(b[0] + b[2] for b in boxes)
    bottom = max(b[1] + b[3] for b in boxes)
    return left, top, right - left, bottom - top


def is_cjk(character):
    """Han, kana and Hangul: scripts the engine writes without spaces between words."""
    code = ord(character)
    return (0x3040 <= code <= 0x30FF or 0x3400 <= code <= 0x9FFF or 0xAC00 <= code <= 0xD7AF
            or 0xF900 <= code <= 0xFAFF or 0xFF00 <= code <= 0xFFEF or 0x3000 <= code <= 0x303F)


def joined(texts):
    """The words of a line as the engine's text output writes them: a space
    between two words unless both sides of it are Chinese or Japanese."""
    line = ""
    for text in texts:
        if line and not (is_cjk(line[-1]) and is_cjk(text[0]) and not
                         (0xAC00 <= ord(line[-1]) <= 0xD7AF)):
            line += " "
        line += text
    return line


def page_document(request, size, blocks):
    out_blocks = []
    for block in blocks:
        out_lines = []
        for words in block:
            confidences = [conf for _, conf, _ in words if conf >= 0]
            confidence = ({"raw": sum(confidences) / len(confidences) / 100,
                           "scale": "vision_candidate_0_1"} if confidences else None)
            out_lines.append({
                "text": joined(text for text, _, _ in words),
                "quad": quad(*union([box for _, _, box in words])),
                "direction": "unknown",
                "confidence": confidence,
                "tokens": [{"text": text, "quad": quad(*box), "box_precision": "word"}
                           for text, _, box in words]})
        block_box = union([box for words in block for _, _, box in words])
        out_blocks.append({"kind": "text", "quad": quad(*block_box), "lines": out_lines})
    return {"page_index": request["page_index"], "raster_width": size[0],
            "raster_height": size[1], "dpi": request["dpi"],
            "backend": {"name": "vision", "revision": 3},
            "requested_languages": request["requested_languages"], "blocks": out_blocks,
            "warnings": [], "outcome": "complete" if out_blocks else "no_text_detected"}


def main():
    try:
        request = json.loads(sys.stdin.buffer.read())
        if request.get("operation") != "recognize":
            raise ValueError("expected a recognize request")
        path = request["png_path"]
        languages = request["requested_languages"]
        size = png_size(path)
    except (ValueError, KeyError, TypeError, OSError) as error:
        sys.exit(f"cli_as_helper: bad request: {error}")
    environment = dict(os.environ, OMP_THREAD_LIMIT="1")
    start = time.perf_counter()
    result = subprocess.run(["tesseract", path, "-", "-l", "+".join(languages), "--psm", "3",
                             "tsv"], capture_output=True, env=environment)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        message = result.stderr.decode(errors="replace").strip().splitlines()
        detail = message[-1] if message else f"status {result.returncode}"
        sys.exit(f"cli_as_helper: tesseract failed: {detail}")
    try:
        blocks = parse_tsv(result.stdout.decode("utf-8", errors="replace"))
    except ValueError as error:
        sys.exit(f"cli_as_helper: {error}")
    document = page_document(request, size, blocks)
    document["command_seconds"] = seconds
    sys.stdout.write(json.dumps(document, ensure_ascii=False, separators=(",", ":")))


if __name__ == "__main__":
    main()
