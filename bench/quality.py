#!/usr/bin/env python3
"""Measures how well builds of the helper read the pages of corpus folders.

Run through bench/quality.sh, which installs what is missing and builds the
Release helper. Standard library only; --turns needs ImageMagick's `convert`.

Usage: quality.py [FOLDER...] [--helper NAME=PATH]... [--rounds N] [--jobs N]
                  [--turns | --turns-under DIR...] [--dpi meta|true|N]
                  [--only SUBSTRING] [--json FILE] [--self-test]

A page is NAME.png in a folder given (searched recursively) with its ground
truth beside it, in the corpus format (../shared/corpus/README.md):
  NAME.words.json  words with quads: word detection precision, recall and F1,
                   end-to-end precision and recall;
  NAME.gt.txt      its transcription: character error rate (CER);
  NAME.langs       optional: host language codes, e.g. "chi_sim eng";
  NAME.meta.json   optional: "dpi" for the request (else 300, what hosts
                   send), "true_dpi" and "phys" (bench/make_pages.py writes it).

How it counts (the same rules as the held-out measurements):
  - A token matches a ground-truth word when the axis-aligned bounding boxes
    of their quads overlap at IoU >= 0.5; pairs are taken one-to-one, greedily,
    highest IoU first. End to end, only pairs with exactly the same text
    count, matched the same way among themselves. Precision is over the
    tokens, recall over the ground-truth words.
  - CER = edit distance / ground-truth length, both texts NFKC-normalised with
    white-space runs collapsed to one space; the page's text is its lines in
    document order joined by a space.
  - Totals are sums over pages (matches over counts, distances over lengths),
    never averages of ratios.
  - Seconds: wall time of the whole process, start to exit, median over rounds;
    for bench/cli_as_helper.py, the wall time of its `tesseract` run (the
    document's "command_seconds").
  - --turns: each page is also turned 90, 180 and 270 degrees clockwise (with
    ImageMagick, into a temporary folder, its ground-truth quads turned with
    it) and read again. Quad agreement: every token of a turned page is mapped
    back into the upright page's pixels and paired with the upright page's
    token of the same text whose box is nearest; it agrees when each of its
    four corners lies within 2 px of the same corner of that token (corner 0
    is the text's top-left, so on a page turned 180 degrees it lies near the
    raster's bottom-right). Reported: agreeing tokens over the turned page's
    tokens, and the median and largest corner distance of the paired ones.

Rounds run every helper on every page; the helpers' order rotates from round
to round. Figures other than time come from the first round (the helper is
deterministic; a page whose text changes between rounds is flagged). With two
or more helpers, totals are printed side by side with their differences from
the first helper, and so are the pages that got worse on any figure.
"""

import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unicodedata
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_with_cli import levenshtein  # noqa: E402

LANGUAGE_TAGS = {"eng": "en-US", "rus": "ru-RU", "jpn": "ja-JP", "kor": "ko-KR",
                 "ara": "ar-SA", "heb": "he-IL", "hin": "hi-IN", "mar": "mr-IN",
                 "guj": "gu-IN", "ben": "bn-IN", "tam": "ta-IN", "tel": "te-IN",
                 "chi_sim": "zh-Hans", "chi_tra": "zh-Hant"}
# Corpus pages whose language is not English and that carry no NAME.langs.
BUILTIN_LANGS = {"cnocr_multi-line_cn1": ["chi_sim", "eng"],
                 "cnocr_multi-line_cn2": ["chi_sim", "eng"]}
TURNS = (90, 180, 270)
IOU_THRESHOLD = 0.5
CORNER_TOLERANCE = 2.0
REQUEST_DPI = 300


# ---------------------------------------------------------------- text

def normalise(text):
    """NFKC, white-space runs to one space, no space at either end."""
    return " ".join(unicodedata.normalize("NFKC", text).split())


def cer_counts(reference, lines):
    """(edit distance, reference length) of a page's lines against its transcription."""
    truth, read = normalise(reference), normalise(" ".join(lines))
    return levenshtein(truth, read), len(truth)


# ---------------------------------------------------------------- boxes

def bounds(quad):
    """Axis-aligned bounding box (left, top, right, bottom) of a quad."""
    xs, ys = [p[0] for p in quad], [p[1] for p in quad]
    return min(xs), min(ys), max(xs), max(ys)


def iou(a, b):
    width = min(a[2], b[2]) - max(a[0], b[0])
    height = min(a[3], b[3]) - max(a[1], b[1])
    if width <= 0 or height <= 0:
        return 0.0
    overlap = width * height
    union = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - overlap
    return overlap / union if union > 0 else 0.0


def match(truth, tokens, same_text=False):
    """One-to-one pairs (truth index, token index) at IoU >= 0.5, greedily by IoU.

    `truth` and `tokens` are lists of (text, quad); a token whose quad is
    missing matches nothing. With same_text only pairs of equal text qualify.
    """
    boxes = [bounds(q) for _, q in truth]
    candidates = []
    for j, (text, quad) in enumerate(tokens):
        if quad is None:
            continue
        box = bounds(quad)
        for i, ((word, _), truth_box) in enumerate(zip(truth, boxes)):
            if same_text and word != text:
                continue
            overlap = iou(truth_box, box)
            if overlap >= IOU_THRESHOLD:
                candidates.append((-overlap, i, j))
    candidates.sort()
    used_truth, used_tokens, pairs = set(), set(), []
    for _, i, j in candidates:
        if i not in used_truth and j not in used_tokens:
            used_truth.add(i)
            used_tokens.add(j)
            pairs.append((i, j))
    return pairs


def word_counts(truth, tokens):
    """Counts behind detection and end-to-end precision and recall of one page."""
    return {"truth": len(truth), "tokens": len(tokens),
            "matched": len(match(truth, tokens)),
            "exact": len(match(truth, tokens, same_text=True))}


def word_figures(counts):
    """Precision, recall, F1 and end-to-end precision and recall from summed counts."""
    def ratio(a, b):
        return a / b if b else None
    precision = ratio(counts["matched"], counts["tokens"])
    recall = ratio(counts["matched"], counts["truth"])
    f1 = (2 * precision * recall / (precision + recall)
          if precision is not None and recall is not None and precision + recall > 0
          else (0.0 if precision is not None and recall is not None else None))
    return {"precision": precision, "recall": recall, "f1": f1,
            "e2e_precision": ratio(counts["exact"], counts["tokens"]),
            "e2e_recall": ratio(counts["exact"], counts["truth"])}


# ---------------------------------------------------------------- turning pages

def turn_point(point, turn, width, height):
    """A point of an upright width x height raster on the raster turned clockwise."""
    x, y = point
    if turn == 90:
        return height - y, x
    if turn == 180:
        return width - x, height - y
    if turn == 270:
        return y, width - x
    return x, y


def unturn_point(point, turn, width, height):
    """A point of the turned raster back on the upright width x height raster."""
    u, v = point
    if turn == 90:
        return v, height - u
    if turn == 180:
        return width - u, height - v
    if turn == 270:
        return width - v, u
    return u, v


def quad_agreement(upright, turned, turn, width, height):
    """How well the turned page's token quads land on the upright page's.

    Each turned token is mapped back and paired with the upright token of the
    same text whose box centre is nearest; its distance is the largest of the
    four distances between corresponding corners.
    """
    by_text = {}
    for text, quad in upright:
        if quad is not None:
            by_text.setdefault(text, []).append(quad)
    distances, agree, considered = [], 0, 0
    for text, quad in turned:
        considered += 1
        if quad is None or text not in by_text:
            continue
        back = [unturn_point(p, turn, width, height) for p in quad]
        cx, cy = centre(back)
        partner = min(by_text[text], key=lambda q: (centre(q)[0] - cx) ** 2 +
                      (centre(q)[1] - cy) ** 2)
        distance = max(((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2) ** 0.5
                       for a, b in zip(back, partner))
        distances.append(distance)
        agree += distance <= CORNER_TOLERANCE
    return {"tokens": considered, "paired": len(distances), "agree": agree,
            "distances": distances}


def centre(quad):
    left, top, right, bottom = bounds(quad)
    return (left + right) / 2, (top + bottom) / 2


def png_size(path):
    """Width and height from the PNG's IHDR chunk."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError(f"{path} is not a PNG")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def convert_command():
    """ImageMagick's own convert: a `convert` earlier on PATH may be a stand-in."""
    return "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


# ---------------------------------------------------------------- pages

class Page:
    """One image to read: a corpus page upright, or turned, with its ground truth."""

    def __init__(self, page_id, group, png, words, transcription, langs, dpi, meta, turn=0,
                 upright=None):
        self.id, self.group, self.png = page_id, group, png
        self.words, self.transcription = words, transcription
        self.langs, self.dpi, self.meta = langs, dpi, meta
        self.turn, self.upright = turn, upright

    @property
    def key(self):
        return self.id if not self.turn else f"{self.id} @{self.turn}"

    def turned(self, turn, folder):
        """The page turned clockwise, written into folder, its word quads turned with it."""
        width, height = png_size(self.png)
        path = os.path.join(folder, f"{self.id.replace('/', '__')}@{turn}.png")
        subprocess.run([convert_command(), self.png, "-rotate", str(turn), path], check=True)
        words = None
        if self.words is not None:
            words = [(text, [turn_point(p, turn, width, height) for p in quad])
                     for text, quad in self.words]
        return Page(self.id, f"{self.group} @{turn}", path, words, self.transcription,
                    self.langs, self.dpi, self.meta, turn, self)


def load_pages(roots, dpi_mode):
    """Every PNG under the folders that has a words.json or a gt.txt beside it."""
    pages = []
    for root in roots:
        root = os.path.abspath(root)
        label = os.path.basename(root.rstrip("/"))
        for folder, subfolders, files in os.walk(root):
            subfolders.sort()
            for file in sorted(files):
                if not file.endswith(".png"):
                    continue
                base = os.path.join(folder, file[:-4])
                words = read_words(base + ".words.json")
                transcription = read_text(base + ".gt.txt")
                if words is None and transcription is None:
                    continue
                relative = os.path.relpath(base, root)
                top = relative.split(os.sep)[0] if os.sep in relative else ""
                meta = json.loads(read_text(base + ".meta.json") or "{}")
                langs = (read_text(base + ".langs") or "").split() or BUILTIN_LANGS.get(
                    file[:-4], ["eng"])
                unknown = [code for code in langs if code not in LANGUAGE_TAGS]
                if unknown:
                    sys.exit(f"{base}.langs: unknown language codes {unknown}")
                pages.append(Page(f"{label}/{relative}", f"{label}/{top}".rstrip("/"),
                                  base + ".png", words, transcription, langs,
                                  request_dpi(meta, dpi_mode), meta))
    return pages


def request_dpi(meta, mode):
    if mode == "meta":
        return meta.get("dpi", REQUEST_DPI)
    if mode == "true":
        return round(meta.get("true_dpi", REQUEST_DPI))
    return int(mode)


def read_text(path):
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_words(path):
    text = read_text(path)
    if text is None:
        return None
    return [(w["text"], [tuple(p) for p in w["quad"]]) for w in json.loads(text)["words"]]


# ---------------------------------------------------------------- running the helper

def run_helper(path, page):
    """Runs one helper on one page: (wall seconds, lines, tokens, outcome, error)."""
    request = json.dumps({
        "operation": "recognize", "version": 2, "png_path": os.path.abspath(page.png),
        "page_index": 0, "requested_languages": page.langs,
        "languages": [LANGUAGE_TAGS[c] for c in page.langs],
        "recognition_level": "accurate", "language_correction": True, "dpi": page.dpi})
    start = time.perf_counter()
    result = subprocess.run([path], input=request.encode(), capture_output=True, timeout=900)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        return seconds, [], [], None, result.stderr.decode(errors="replace").strip()
    document = json.loads(result.stdout)
    seconds = document.get("command_seconds", seconds)
    lines, tokens = [], []
    for block in document["blocks"]:
        for line in block["lines"]:
            lines.append(line["text"])
            for token in line["tokens"]:
                quad = [(p["x"], p["y"]) for p in token["quad"]]
                if any(v is None for p in quad for v in p):
                    quad = None
                tokens.append((token["text"], quad))
    return seconds, lines, tokens, document["outcome"], None


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def run_all(pages, helpers, rounds, jobs):
    """Every helper on every page, round after round; returns results[(page key, helper)].

    Within a round the helpers' order rotates, so that none always runs
    first on a page (a warm file cache) or last.
    """
    tasks = []
    for number in range(rounds):
        shift = number % len(helpers)
        order = helpers[shift:] + helpers[:shift]
        tasks += [(number, page, name, path) for page in pages for name, path in order]
    results = {}

    def run(task):
        number, page, name, path = task
        return task, run_helper(path, page)

    done = 0
    with ThreadPoolExecutor(max(1, jobs)) as pool:
        for (number, page, name, _), (seconds, lines, tokens, outcome, error) in pool.map(
                run, tasks):
            entry = results.setdefault((page.key, name), {
                "times": [], "lines": lines, "tokens": tokens, "outcome": outcome,
                "error": error, "varied": False})
            entry["times"].append(seconds)
            if (lines, tokens) != (entry["lines"], entry["tokens"]):
                entry["varied"] = True
            done += 1
            if done % 20 == 0 or done == len(tasks):
                print(f"  {done}/{len(tasks)} runs", file=sys.stderr)
    return results


# ---------------------------------------------------------------- figures

def page_figures(page, entry, upright_entry):
    """All figures of one page under one helper, with the counts behind them."""
    figures = {"seconds": statistics.median(entry["times"]), "times": entry["times"],
               "outcome": entry["outcome"], "error": entry["error"],
               "varied": entry["varied"], "lines": len(entry["lines"]),
               "tokens": len(entry["tokens"])}
    if page.words is not None:
        counts = word_counts(page.words, entry["tokens"])
        figures["words"] = {**counts, **word_figures(counts)}
    if page.transcription is not None:
        distance, length = cer_counts(page.transcription, entry["lines"])
        figures["cer"] = {"distance": distance, "length": length,
                          "cer": distance / length if length else None}
    if page.turn and upright_entry is not None:
        width, height = png_size(page.upright.png)
        agreement = quad_agreement(upright_entry["tokens"], entry["tokens"], page.turn,
                                   width, height)
        figures["agreement"] = summarise_agreement(agreement)
    return figures


def summarise_agreement(agreement):
    distances = agreement["distances"]
    return {"tokens": agreement["tokens"], "paired": agreement["paired"],
            "agree": agreement["agree"],
            "share": agreement["agree"] / agreement["tokens"] if agreement["tokens"] else None,
            "median_px": statistics.median(distances) if distances else None,
            "max_px": max(distances) if distances else None,
            "distances": [round(d, 3) for d in distances]}


def total_figures(entries):
    """Sums of counts over pages (micro averages) and the time."""
    total = {"pages": len(entries), "seconds": sum(e["seconds"] for e in entries)}
    total["seconds_per_page"] = total["seconds"] / len(entries) if entries else None
    with_words = [e["words"] for e in entries if "words" in e]
    if with_words:
        counts = {k: sum(w[k] for w in with_words) for k in ("truth", "tokens", "matched",
                                                             "exact")}
        total["words"] = {"pages": len(with_words), **counts, **word_figures(counts)}
    with_text = [e["cer"] for e in entries if "cer" in e]
    if with_text:
        distance = sum(c["distance"] for c in with_text)
        length = sum(c["length"] for c in with_text)
        total["cer"] = {"pages": len(with_text), "distance": distance, "length": length,
                        "cer": distance / length if length else None}
    with_agreement = [e["agreement"] for e in entries if "agreement" in e]
    if with_agreement:
        distances = [d for a in with_agreement for d in a["distances"]]
        tokens = sum(a["tokens"] for a in with_agreement)
        agree = sum(a["agree"] for a in with_agreement)
        total["agreement"] = {"tokens": tokens, "paired": len(distances), "agree": agree,
                              "share": agree / tokens if tokens else None,
                              "median_px": statistics.median(distances) if distances else None,
                              "max_px": max(distances) if distances else None}
    return total


def groups_of(page):
    """The totals a page counts in: everything, its folder, and its pHYs kind."""
    turn = f" @{page.turn}" if page.turn else ""
    groups = ["all" + turn, page.group]
    if "phys" in page.meta:
        groups.append(f"pHYs {page.meta['phys']}{turn}")
    return groups


def group_order(group):
    """'all' first, then by name; each name upright, then turned 90, 180, 270."""
    name, _, turn = group.partition(" @")
    return name != "all", name, int(turn or 0)


# Figures compared between helpers: (name, how to get it, True when higher is better).
COMPARED = [
    ("P", lambda f: f.get("words", {}).get("precision"), True),
    ("R", lambda f: f.get("words", {}).get("recall"), True),
    ("F1", lambda f: f.get("words", {}).get("f1"), True),
    ("e2eP", lambda f: f.get("words", {}).get("e2e_precision"), True),
    ("e2eR", lambda f: f.get("words", {}).get("e2e_recall"), True),
    ("CER", lambda f: f.get("cer", {}).get("cer"), False),
    ("agree", lambda f: f.get("agreement", {}).get("share"), True),
]


def worse(base, other):
    """The figures on which `other` is worse than `base`, as 'name a -> b'."""
    changes = []
    for name, get, higher_is_better in COMPARED:
        a, b = get(base), get(other)
        if a is None or b is None or abs(a - b) < 1e-9:
            continue
        if (b < a) == higher_is_better:
            changes.append(f"{name} {a:.3f} -> {b:.3f}")
    return changes


# ---------------------------------------------------------------- printing

def cell(value, width=7, digits=3):
    return f"{value:>{width}.{digits}f}" if value is not None else f"{'-':>{width}}"


HEADER = (f"{'':<44}{'s':>7}{'words':>7}{'tokens':>7}{'P':>7}{'R':>7}{'F1':>7}"
          f"{'e2eP':>7}{'e2eR':>7}{'CER':>7}{'agree':>7}{'med px':>7}")


def figure_row(label, figures):
    words = figures.get("words", {})
    agreement = figures.get("agreement", {})
    return (f"{label:<44}{cell(figures.get('seconds_per_page', figures.get('seconds')), 7, 2)}"
            f"{words.get('truth', ''):>7}{words.get('tokens', figures.get('tokens', '')):>7}"
            f"{cell(words.get('precision'))}{cell(words.get('recall'))}{cell(words.get('f1'))}"
            f"{cell(words.get('e2e_precision'))}{cell(words.get('e2e_recall'))}"
            f"{cell(figures.get('cer', {}).get('cer'))}{cell(agreement.get('share'))}"
            f"{cell(agreement.get('median_px'), 7, 1)}")


def print_report(pages, helpers, figures, totals):
    names = [name for name, _ in helpers]
    print("\nper page (s = median seconds; agree = share of tokens whose corners land within"
          f" {CORNER_TOLERANCE:g} px when turned back)")
    print(HEADER)
    for page in pages:
        for name in names:
            f = figures[page.key][name]
            label = page.key if len(names) == 1 else f"{page.key} [{name}]"
            note = ""
            if f["error"]:
                note = f"  ERROR: {f['error']}"
            elif f["outcome"] != "complete":
                note = f"  outcome {f['outcome']}"
            if f["varied"]:
                note += "  (output varied between rounds)"
            print(figure_row(label[-44:], f) + note)

    print("\ntotals (sums over pages; s = seconds per page)")
    print(HEADER)
    for group in totals:
        for name in names:
            label = group if len(names) == 1 else f"{group} [{name}]"
            print(figure_row(label[-44:], totals[group][name]))
            total = totals[group][name]
            if len(names) > 1 and name != names[0]:
                base = totals[group][names[0]]
                deltas = []
                for figure, get, _ in COMPARED:
                    a, b = get(base), get(total)
                    if a is not None and b is not None:
                        deltas.append(f"{figure} {b - a:+.3f}")
                deltas.append(f"s/page {total['seconds_per_page'] / base['seconds_per_page']:.2f}x")
                print(f"{'':<6}{name} - {names[0]}: " + ", ".join(deltas))

    for name in names[1:]:
        print(f"\npages worse under {name} than under {names[0]}:")
        count = 0
        for page in pages:
            changes = worse(figures[page.key][names[0]], figures[page.key][name])
            if changes:
                count += 1
                print(f"  {page.key}: " + "; ".join(changes))
        if not count:
            print("  none")


# ---------------------------------------------------------------- self-test

def self_test():
    """Checks the counting on hand-made cases; exits non-zero on a failure."""
    def box(x0, y0, x1, y1):
        return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]

    checks = []

    def check(name, got, expected):
        ok = got == expected if not isinstance(expected, float) else abs(got - expected) < 1e-9
        checks.append(ok)
        print(f"  {'ok  ' if ok else 'FAIL'} {name}: {got!r}" + ("" if ok else f" != {expected!r}"))

    check("levenshtein kitten/sitting", levenshtein("kitten", "sitting"), 3)
    check("levenshtein empty", levenshtein("", "abc"), 3)
    check("normalise NFKC and white space", normalise(" ｆｕｌｌ，  width\n\ttext "),
          "full, width text")
    check("CER joins lines with a space", cer_counts("ab  cd\n", ["ab", "cd"]), (0, 5))
    check("CER of nothing read", cer_counts("abcd", []), (4, 4))
    check("CER one substitution", cer_counts("abcd", ["abed"]), (1, 4))
    check("IoU half overlap", iou((0, 0, 10, 10), (5, 0, 15, 10)), 50 / 150)
    check("IoU apart", iou((0, 0, 10, 10), (10, 0, 20, 10)), 0.0)

    truth = [("Date:", box(0, 0, 10, 10)), ("2024", box(20, 0, 30, 10)),
             ("Total", box(0, 20, 10, 30))]
    tokens = [("Date:", box(1, 0, 11, 10)),       # IoU 90/110: a match, same text
              ("2O24", box(20, 0, 30, 10)),       # a match, wrong text
              ("Total", box(0, 20, 4, 30)),       # IoU 0.4: no match
              ("noise", box(50, 50, 60, 60)),     # nothing there
              ("line", None)]                     # no quad: matches nothing
    counts = word_counts(truth, tokens)
    check("counts", counts, {"truth": 3, "tokens": 5, "matched": 2, "exact": 1})
    figures = word_figures(counts)
    check("precision", figures["precision"], 2 / 5)
    check("recall", figures["recall"], 2 / 3)
    check("F1", figures["f1"], 2 * (2 / 5) * (2 / 3) / (2 / 5 + 2 / 3))
    check("end-to-end recall", figures["e2e_recall"], 1 / 3)
    # Two tokens over one word: one-to-one, the better overlap wins.
    check("one-to-one, best IoU first",
          match([("a", box(0, 0, 10, 10))], [("a", box(0, 0, 12, 10)), ("a", box(0, 0, 10, 10))]),
          [(0, 1)])
    # End to end, a wrong-text token with the higher IoU does not hide the right one.
    check("end to end matched among equal texts",
          match([("a", box(0, 0, 10, 10))], [("b", box(0, 0, 10, 10)), ("a", box(0, 0, 12, 10))],
                same_text=True), [(0, 1)])
    check("totals are micro averages",
          total_figures([{"seconds": 1, "words": {"truth": 1, "tokens": 1, "matched": 1,
                                                  "exact": 1}},
                         {"seconds": 3, "words": {"truth": 9, "tokens": 1, "matched": 0,
                                                  "exact": 0}}])["words"]["recall"], 0.1)

    width, height = 200, 100
    quad = box(10, 20, 50, 30)
    for turn in TURNS:
        turned = [turn_point(p, turn, width, height) for p in quad]
        check(f"turn {turn} and back", [unturn_point(p, turn, width, height) for p in turned],
              quad)
    turned = [turn_point(p, 180, width, height) for p in quad]
    check("turned 180: the text's top-left lies near the raster's bottom-right", turned[0],
          (190, 80))
    check("turned 90: size swaps", turn_point((width, height), 90, width, height), (0, width))
    if shutil.which(convert_command()):
        # ImageMagick turns clockwise as turn_point does: follow one black pixel.
        for turn in TURNS:
            found = subprocess.run(
                [convert_command(), "-size", "7x4", "xc:white", "-fill", "black", "-draw",
                 "point 1,2", "-rotate", str(turn), "-depth", "8", "gray:-"],
                check=True, capture_output=True).stdout
            turned_width = 4 if turn in (90, 270) else 7
            index = found.index(0)
            pixel = (index % turned_width, index // turned_width)
            corners = [turn_point(p, turn, 7, 4) for p in box(1, 2, 2, 3)]
            check(f"ImageMagick -rotate {turn} moves a pixel as turn_point does",
                  bounds(corners)[:2], pixel)
    # A helper that returns corners in the text's order agrees; one that
    # returns them in the raster's order (top-left of the box first) does not.
    upright = [("word", quad)]
    good = [("word", turned)]
    raster_order = [("word", box(150, 70, 190, 80))]
    check("agreement, corners in the text's order",
          quad_agreement(upright, good, 180, width, height)["agree"], 1)
    result = quad_agreement(upright, raster_order, 180, width, height)
    check("agreement, corners in the raster's order", (result["agree"], result["paired"]), (0, 1))
    check("agreement, unknown text is unpaired",
          quad_agreement(upright, [("other", turned)], 180, width, height)["paired"], 0)
    check("worse lists a lower recall and a higher CER",
          worse({"words": {"recall": 0.5}, "cer": {"cer": 0.1}},
                {"words": {"recall": 0.4}, "cer": {"cer": 0.2}}),
          ["R 0.500 -> 0.400", "CER 0.100 -> 0.200"])
    failed = checks.count(False)
    print(f"{len(checks) - failed} passed, {failed} failed")
    return failed == 0


# ---------------------------------------------------------------- main

def main():
    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="*",
                        help="corpus folders (default: ../shared/corpus beside the repository)")
    parser.add_argument("--helper", action="append", metavar="NAME=PATH",
                        help="a helper build to run; repeat to compare (the first is the base)")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=1,
                        help="helper processes at once (default 1: timings matter)")
    parser.add_argument("--turns", action="store_true",
                        help="also read every page turned 90, 180 and 270 degrees")
    parser.add_argument("--turns-under", action="append", default=[], metavar="DIR",
                        help="turn only the pages under DIR (repeatable)")
    parser.add_argument("--dpi", default="meta",
                        help="request dpi: meta (NAME.meta.json's dpi, else 300), true "
                             "(the page's true resolution where known) or a number")
    parser.add_argument("--only", help="only the pages whose name contains this")
    parser.add_argument("--json", help="write every figure to this file")
    parser.add_argument("--self-test", action="store_true",
                        help="check the counting on hand-made cases and exit")
    args = parser.parse_args()
    if args.self_test:
        sys.exit(0 if self_test() else 1)
    if args.dpi not in ("meta", "true") and not args.dpi.isdigit():
        parser.error("--dpi: meta, true or a number")

    helpers = []
    for entry in args.helper or [f"release={repository}/build-release/pellora_ocr_helper"]:
        name, _, path = entry.partition("=")
        if not path or not os.access(path, os.X_OK):
            parser.error(f"--helper {entry}: expected NAME=PATH of an executable")
        helpers.append((name, os.path.abspath(path)))
    if len({name for name, _ in helpers}) != len(helpers):
        parser.error("--helper names must differ")
    folders = args.folders or [os.path.join(os.path.dirname(repository), "shared", "corpus")]
    pages = load_pages(folders, args.dpi)
    if args.only:
        pages = [p for p in pages if args.only in p.id]
    if not pages:
        sys.exit("no pages with ground truth in " + ", ".join(folders))

    with tempfile.TemporaryDirectory() as scratch:
        turn_roots = [os.path.abspath(d) + os.sep for d in args.turns_under]
        to_turn = [p for p in pages if args.turns or any(
            os.path.abspath(p.png).startswith(root) for root in turn_roots)]
        if to_turn and not shutil.which(convert_command()):
            sys.exit("turning pages needs ImageMagick's convert")
        runs = list(pages)
        for page in to_turn:
            runs += [page.turned(turn, scratch) for turn in TURNS]

        before = load_average()
        print(f"{len(runs)} images ({len(pages)} pages, {len(to_turn)} of them also turned), "
              f"{len(helpers)} helper(s), {args.rounds} round(s), {args.jobs} at once; "
              f"load average {before} on {os.cpu_count()} cores", file=sys.stderr)
        results = run_all(runs, helpers, args.rounds, args.jobs)
        after = load_average()

    figures, totals = {}, {}
    for page in runs:
        figures[page.key] = {}
        for name, _ in helpers:
            upright = results.get((page.upright.key, name)) if page.turn else None
            figures[page.key][name] = page_figures(page, results[(page.key, name)], upright)
    grouped = {}
    for page in runs:
        for group in groups_of(page):
            grouped.setdefault(group, []).append(page)
    for group in sorted(grouped, key=group_order):
        totals[group] = {name: total_figures([figures[p.key][name] for p in grouped[group]])
                         for name, _ in helpers}

    print_report(runs, helpers, figures, totals)
    print(f"\nload average before {before}, after {after} ({os.cpu_count()} cores)")
    if args.json:
        report = {
            "created": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
            "helpers": [{"name": n, "path": p, "sha256": sha256(p)} for n, p in helpers],
            "rounds": args.rounds, "jobs": args.jobs, "dpi": args.dpi,
            "folders": [os.path.abspath(f) for f in folders],
            "load_average": {"before": before, "after": after, "cores": os.cpu_count()},
            "pages": [{"page": p.id, "turn": p.turn, "group": p.group, "png": p.png
                       if not p.turn else None, "langs": p.langs, "dpi": p.dpi,
                       "meta": p.meta, "results": figures[p.key]} for p in runs],
            "totals": totals}
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1, ensure_ascii=False)
        print(f"figures written to {args.json}")


if __name__ == "__main__":
    main()
