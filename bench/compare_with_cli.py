#!/usr/bin/env python3
"""Times the helper against the `tesseract` command line on generated pages.

Run through bench/compare_with_cli.sh, which installs what is missing and
builds the helper first. Standard library only; needs ImageMagick's `convert`,
the DejaVu fonts, the `tesseract` command line and its English data.

Two A4 pages at 300 dpi are drawn from the same known prose: a clean grey one
and a noisy colour one that looks scanned (tinted paper, noise, slight blur,
coloured headings, a highlighter band). Each round runs every contender once
on every page, in an order that rotates from round to round, and times the
whole process (start, loading the language data, recognition, output), as a
host sees it. Then it prints the median wall times (and processor times,
which a busy machine disturbs less), the ratios of the helper to the command
line run single-threaded (OMP_THREAD_LIMIT=1) and with its defaults, and the
character error rate of each against the known text (Levenshtein distance
over the reference's length, lines joined by newlines).

Contenders with the same engine settings: the helper (any number of builds,
--helper NAME=PATH), `tesseract PAGE - --oem 1 --psm 3 tsv` with
OMP_THREAD_LIMIT=1, and the same with the environment as it is.
"""

import argparse
import difflib
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import textwrap
import time

DPI = 300
PAGE_WIDTH, PAGE_HEIGHT = 2480, 3508  # A4 at 300 dpi
LEFT_MARGIN, TOP_MARGIN, BOTTOM_MARGIN = 236, 260, 200
BODY_POINTS, HEADING_POINTS, TITLE_POINTS = 11, 13, 18
WRAP_COLUMNS = 80
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
BODY_FONT = FONT_DIR + "/DejaVuSerif.ttf"
HEADING_FONT = FONT_DIR + "/DejaVuSans-Bold.ttf"

TITLE = "The Lighthouse Keeper's Ledger"

# (heading or None, paragraph). No '%' and no leading '@': ImageMagick
# would read them as escapes in -annotate text.
SECTIONS = [
    (None,
     "Every morning the keeper climbed the ninety-two steps of the tower, wound the "
     "clockwork that turned the lens, and wrote three lines in the ledger: the time, "
     "the wind and the state of the sea. The ledger was never meant to be read by "
     "anyone else, yet it outlived the keeper, the lamp and the tower itself."),
    (None,
     "When the harbour board sold the building in 1931, a clerk packed the ledgers "
     "into crates and sent them to the county archive, where they sat for forty years "
     "beside tax rolls and parish maps. A student found them while looking for "
     "something else entirely, as students often do, and spent a winter copying the "
     "entries by hand."),
    ("What the entries say",
     "What she found was a record of ordinary weather kept with unusual care. On most "
     "days the entries are brief: light airs from the west, a long swell, visibility "
     "good. On a few they grow longer, and the handwriting grows smaller, as if the "
     "keeper wanted to fit the whole storm onto a single page."),
    (None,
     "The most detailed entry describes a night in late October when a coal barge lost "
     "its mooring and drifted toward the rocks below the point. The keeper saw its "
     "lantern at half past two, fired the signal gun twice, and watched a pilot boat "
     "reach the barge before the tide turned. He noted the rescue in one line and "
     "then, as always, the wind."),
    ("Why historians read them",
     "Historians now use the ledgers to check the dates of wrecks and gales reported "
     "in the newspapers of the time. They often find that the papers were wrong by a "
     "day or two, and that the keeper, who had no reason to exaggerate, was right. "
     "His readings agree with the tide tables to the minute."),
    (None,
     "The tower was pulled down in the spring of the year the new beacon was lit on "
     "the breakwater. The beacon needs no keeper and keeps no ledger; it simply "
     "flashes twice every ten seconds, whatever the weather, and nobody writes down "
     "what it sees."),
    ("Visiting the archive",
     "Copies of the transcription are kept in the reading room on the second floor. "
     "Visitors may consult them between 9:30 and 16:00 on weekdays; the original "
     "volumes are too fragile to handle and are shown only behind glass, open at the "
     "page for 27 October."),
    (None,
     "The keeper used a few abbreviations: W. for wind, Vis. for visibility, H.W. for "
     "high water and S.G. for the signal gun. Where he wrote a number without a unit, "
     "it is almost always a reading of the barometer in inches of mercury, such as "
     "29.84 or 30.12."),
]

# Which body line of the page the highlighter marks on the colour page.
HIGHLIGHTED_LINE = 14


def pixels(points):
    return points * DPI / 72.0


def page_layout():
    """The page's lines in reading order: (kind, text, baseline y)."""
    lines = []
    y = TOP_MARGIN + pixels(TITLE_POINTS)
    lines.append(("title", TITLE, y))
    y += pixels(TITLE_POINTS) * 1.2
    for heading, paragraph in SECTIONS:
        y += pixels(BODY_POINTS) * 0.8
        if heading:
            y += pixels(HEADING_POINTS) * 0.6
            lines.append(("heading", heading, y))
            y += pixels(HEADING_POINTS) * 1.5
        for text in textwrap.wrap(paragraph, WRAP_COLUMNS):
            lines.append(("body", text, y))
            y += pixels(BODY_POINTS) * 1.4
    if y > PAGE_HEIGHT - BOTTOM_MARGIN:
        sys.exit(f"the prose does not fit the page (ends at y = {y:.0f})")
    return lines


def reference_text():
    return "\n".join(text for _, text, _ in page_layout())


def convert_command():
    # /usr/bin/convert is ImageMagick's own; a `convert` earlier on PATH may be
    # something else.
    return "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def draw_page(path, colour):
    paper, ink, title_ink, heading_ink = (
        ("#f2ead6", "#23232e", "#8c1c13", "#1d3f8c") if colour else
        ("white", "black", "black", "black"))
    command = [convert_command(), "-size", f"{PAGE_WIDTH}x{PAGE_HEIGHT}", f"xc:{paper}",
               "-units", "PixelsPerInch", "-density", str(DPI)]
    body_index = 0
    for kind, text, y in page_layout():
        if kind == "body":
            if colour and body_index == HIGHLIGHTED_LINE:
                top, bottom = y - pixels(BODY_POINTS) * 0.95, y + pixels(BODY_POINTS) * 0.35
                command += ["-fill", "#fbe94c", "-draw",
                            f"rectangle {LEFT_MARGIN - 12},{top:.0f} "
                            f"{PAGE_WIDTH - LEFT_MARGIN + 12},{bottom:.0f}"]
            body_index += 1
        font, points, fill = {
            "title": (HEADING_FONT, TITLE_POINTS, title_ink),
            "heading": (HEADING_FONT, HEADING_POINTS, heading_ink),
            "body": (BODY_FONT, BODY_POINTS, ink),
        }[kind]
        command += ["-font", font, "-pointsize", str(points), "-fill", fill,
                    "-annotate", f"+{LEFT_MARGIN}+{y:.0f}", text]
    if colour:
        # A scan: uneven noise over the whole sheet, softened by the optics.
        command += ["-seed", "7", "-attenuate", "0.6", "+noise", "Gaussian",
                    "-blur", "0x0.7", "-type", "TrueColor", "PNG24:" + path]
    else:
        command += ["-type", "Grayscale", "-depth", "8", "PNG:" + path]
    subprocess.run(command, check=True)
    # Every line must lie on the sheet, inside its margins.
    box = subprocess.run([convert_command(), path, "-fuzz", "25%", "-format", "%@",
                          "info:"], check=True, capture_output=True, text=True).stdout
    size, left, _ = box.split("+")
    width = int(size.split("x")[0])
    if int(left) + width > PAGE_WIDTH - LEFT_MARGIN // 2:
        sys.exit(f"{path}: a line runs into the right margin ({box})")


def levenshtein(a, b):
    """Edit distance (insertions, deletions, substitutions all cost 1)."""
    if len(a) < len(b):
        a, b = b, a
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1,
                               previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def character_error_rate(reference, text):
    return levenshtein(reference, text) / len(reference)


def helper_runner(path):
    def run(page):
        request = json.dumps({
            "operation": "recognize", "version": 2, "png_path": page, "page_index": 0,
            "requested_languages": ["eng"], "languages": ["en-US"],
            "recognition_level": "accurate", "language_correction": True, "dpi": DPI,
        })
        result = subprocess.run([path], input=request.encode(), capture_output=True)
        return result, lambda: helper_lines(result.stdout)
    return run


def helper_lines(document):
    page = json.loads(document)
    if page["outcome"] != "complete":
        print(f"  note: helper outcome {page['outcome']}", file=sys.stderr)
    return [line["text"] for block in page["blocks"] for line in block["lines"]]


def cli_runner(tessdata, single_thread):
    environment = dict(os.environ)
    if single_thread:
        environment["OMP_THREAD_LIMIT"] = "1"
    else:
        environment.pop("OMP_THREAD_LIMIT", None)

    def run(page):
        result = subprocess.run(
            ["tesseract", page, "-", "--tessdata-dir", tessdata, "-l", "eng", "--oem", "1",
             "--psm", "3", "tsv"],
            capture_output=True, env=environment)
        return result, lambda: tsv_lines(result.stdout.decode())
    return run


def tsv_lines(tsv):
    """The words of level-5 rows, grouped into their lines in output order."""
    lines, keys = {}, []
    for row in tsv.splitlines()[1:]:
        fields = row.split("\t")
        if len(fields) < 12 or fields[0] != "5" or not fields[11].strip():
            continue
        key = tuple(fields[1:5])  # page, block, paragraph, line
        if key not in lines:
            lines[key] = []
            keys.append(key)
        lines[key].append(fields[11])
    return [" ".join(lines[key]) for key in keys]


def child_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--helper", action="append", required=True, metavar="NAME=PATH",
                        help="a helper executable to time; the first is the one judged")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--pages", required=True, help="folder for the generated pages")
    parser.add_argument("--tessdata", default="/usr/share/tesseract-ocr/5/tessdata")
    parser.add_argument("--show-text", action="store_true",
                        help="print every contender's text of every page")
    parser.add_argument("--turns", action="store_true",
                        help="also time the helpers on the grey page turned 90, 180 and 270 "
                             "degrees, against the same page upright")
    parser.add_argument("--beside-niced-job", action="store_true",
                        help="time every run beside a busy process at the lowest priority "
                             "(nice -n 19), as a batch job on the same machine would be")
    args = parser.parse_args()

    helpers = []
    for entry in args.helper:
        name, _, path = entry.partition("=")
        if not path:
            parser.error(f"--helper {entry}: expected NAME=PATH")
        helpers.append((name, os.path.abspath(path)))
    for tool in ("tesseract", convert_command()):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    for font in (BODY_FONT, HEADING_FONT):
        if not os.path.exists(font):
            sys.exit(f"{font} is missing (Debian package fonts-dejavu-core)")

    os.makedirs(args.pages, exist_ok=True)
    pages = [("grey", os.path.join(os.path.abspath(args.pages), "grey.png"), False),
             ("colour", os.path.join(os.path.abspath(args.pages), "colour.png"), True)]
    for _, path, colour in pages:
        draw_page(path, colour)
    turned_pages = []
    if args.turns:
        for degrees in (90, 180, 270):
            path = os.path.join(os.path.abspath(args.pages), f"grey-{degrees}.png")
            subprocess.run([convert_command(), pages[0][1], "-rotate", str(degrees), path],
                           check=True)
            turned_pages.append((f"grey-{degrees}", path, False))
    reference = reference_text()

    contenders = [(name, helper_runner(path)) for name, path in helpers]
    contenders += [("cli-1-thread", cli_runner(args.tessdata, True)),
                   ("cli-default", cli_runner(args.tessdata, False))]
    helper_contenders = contenders[:len(helpers)]
    times = {(page, name): [] for page, _, _ in pages for name, _ in contenders}
    times.update({(page, name): [] for page, _, _ in turned_pages for name, _ in helper_contenders})
    cpu_times = {key: [] for key in times}  # user + system, all threads
    texts = {}  # (page, contender) -> lines of the first round
    unstable = set()

    niced_job = None
    if args.beside_niced_job:
        # One core's worth of work that wants the processor all the time.
        niced_job = subprocess.Popen(["nice", "-n", "19", sys.executable, "-c",
                                      "while True: pass"])
        time.sleep(1)  # until the load shows in /proc/stat
        print("beside a busy process at nice 19")
    print(f"load average before: {load_average()}  ({os.cpu_count()} cores)")
    print(f"{args.rounds} rounds, {len(pages)} pages of {PAGE_WIDTH} x {PAGE_HEIGHT} pixels, "
          f"{len(reference)} characters of known text")
    runs = [(page, path, name, run) for page, path, _ in pages for name, run in contenders]
    # The command line reads a turned page as it comes: only helpers read those.
    runs += [(page, path, name, run) for page, path, _ in turned_pages
             for name, run in helper_contenders]
    for round_number in range(args.rounds):
        shift = round_number % len(runs)
        for page, path, name, run in runs[shift:] + runs[:shift]:
            cpu_before = child_cpu_seconds()
            start = time.perf_counter()
            result, read_lines = run(path)
            elapsed = time.perf_counter() - start
            if result.returncode != 0:
                sys.exit(f"{name} failed on {page}: {result.stderr.decode(errors='replace')}")
            times[(page, name)].append(elapsed)
            cpu_times[(page, name)].append(child_cpu_seconds() - cpu_before)
            lines = read_lines()
            if (page, name) not in texts:
                texts[(page, name)] = lines
            elif texts[(page, name)] != lines:
                unstable.add((page, name))
        print(f"  round {round_number + 1} done", file=sys.stderr)
    print(f"load average after:  {load_average()}")
    if niced_job is not None:
        niced_job.kill()
        niced_job.wait()

    cer_cache = {}

    def cer(lines):
        joined = "\n".join(lines)
        if joined not in cer_cache:
            cer_cache[joined] = character_error_rate(reference, joined)
        return cer_cache[joined]

    judged = helpers[0][0]
    for page, _, _ in pages:
        print(f"\n{page} page")
        print(f"  {'contender':<16}{'median s':>10}{'min s':>9}{'max s':>9}{'cpu s':>9}"
              f"{'lines':>7}{'CER':>9}")
        for name, _ in contenders:
            samples = times[(page, name)]
            marker = "  (text varied between rounds)" if (page, name) in unstable else ""
            print(f"  {name:<16}{statistics.median(samples):>10.3f}{min(samples):>9.3f}"
                  f"{max(samples):>9.3f}{statistics.median(cpu_times[(page, name)]):>9.3f}"
                  f"{len(texts[(page, name)]):>7}{100 * cer(texts[(page, name)]):>8.2f}%{marker}")
        single = statistics.median(times[(page, "cli-1-thread")])
        default = statistics.median(times[(page, "cli-default")])
        single_cpu = statistics.median(cpu_times[(page, "cli-1-thread")])
        for name, _ in helpers:
            median = statistics.median(times[(page, name)])
            cpu = statistics.median(cpu_times[(page, name)])
            print(f"  {name}: wall {median / single:.3f}x cli-1-thread, "
                  f"{median / default:.3f}x cli-default; cpu {cpu / single_cpu:.3f}x cli-1-thread")
        for name, _ in helpers[1:]:
            ours, theirs = texts[(page, judged)], texts[(page, name)]
            changes = difflib.SequenceMatcher(a=ours, b=theirs, autojunk=False).get_opcodes()
            dropped = sum(i2 - i1 for tag, i1, i2, _, _ in changes if tag != "equal")
            added = sum(j2 - j1 for tag, _, _, j1, j2 in changes if tag != "equal")
            speed = statistics.median(times[(page, name)]) / statistics.median(
                times[(page, judged)])
            verdict = ("identical" if ours == theirs else
                       f"differs ({dropped} of our lines replaced by {added})")
            print(f"  {name} vs {judged}: text {verdict}, time {speed:.3f}x")

    for page, _, _ in turned_pages:
        print(f"\n{page} page")
        for name, _ in helpers:
            samples = times[(page, name)]
            upright = statistics.median(times[("grey", name)])
            same = texts[(page, name)] == texts[("grey", name)]
            marker = "  (text varied between rounds)" if (page, name) in unstable else ""
            print(f"  {name:<16} median {statistics.median(samples):.3f} s, "
                  f"{statistics.median(samples) / upright:.3f}x the upright page "
                  f"(goal <= 1.3); text {'the same as' if same else 'DIFFERENT from'} "
                  f"upright{marker}")

    print("\ngoals for", judged)
    goals = {"grey": 1.0, "colour": 0.9}
    for page, _, _ in pages:
        median = statistics.median(times[(page, judged)])
        single = median / statistics.median(times[(page, "cli-1-thread")])
        default = median / statistics.median(times[(page, "cli-default")])
        text_ok = cer(texts[(page, judged)]) <= min(cer(texts[(page, "cli-1-thread")]),
                                                     cer(texts[(page, "cli-default")]))
        print(f"  {page}: {single:.3f}x cli-1-thread (goal <= {goals[page]}) "
              f"{'met' if single <= goals[page] else 'MISSED'}; "
              f"{default:.3f}x cli-default (goal <= 0.15) "
              f"{'met' if default <= 0.15 else 'MISSED'}; "
              f"text {'no worse' if text_ok else 'WORSE'} than the command line")

    if args.show_text:
        for (page, name), lines in texts.items():
            print(f"\n--- {page} / {name}")
            print("\n".join(lines))


if __name__ == "__main__":
    main()
