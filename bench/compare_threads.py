#!/usr/bin/env python3
"""Times the helper reading one page on all the cores it may use against the
same helper built to work on one thread, and two helpers started together.

Run through bench/compare_threads.sh, which installs what is missing and
builds both helpers first. Standard library only; draws its pages with
bench/compare_with_cli.py (ImageMagick, the DejaVu fonts) and needs the
`tesseract` command line.

Each round runs every case once, in an order that rotates from round to
round, and times whole processes (start, loading the language data,
recognition, output) as a host sees them:

  one page      the helper as it runs (it decides how many threads read the
                page's lines), the same helper built to work on one thread
                (-DPELLORA_MAX_PAGE_THREADS=1),
                OMP_THREAD_LIMIT=1 tesseract PAGE - --oem 1 --psm 3 tsv, and
                with --earlier an earlier build of the helper as it runs;
                on an A4 page of prose at 300 dpi, grey and colour, and on a
                line image of about 600 x 60 pixels;
  two at once   two helpers started together on the grey and the colour
                page, as they run, against two helpers built to work on one
                thread: the wall time until both are done.

It prints median wall times, the ratios the goals are set on, each
helper's peak resident memory (from wait4) on each page, the load average
before and after, and whether the helper's document was the same in every
case (it must be: the bytes do not depend on the number of threads).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_with_cli as pages  # noqa: E402

LINE_TEXT = "Parcels ship early today"


def request_for(png):
    return ('{"operation":"recognize","version":2,"png_path":"%s","page_index":0,'
            '"requested_languages":["eng"],"languages":["en-US"],'
            '"recognition_level":"accurate","language_correction":true,"dpi":300}' % png)


def start(command, stdin_text, env=None):
    """Starts a process, hands it its whole input (a request fits in the pipe)
    and sends its output to a temporary file, so that processes running at
    once never wait for their reader."""
    output = tempfile.TemporaryFile()
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=output,
                               stderr=subprocess.DEVNULL, env=env)
    if stdin_text is not None:
        process.stdin.write(stdin_text.encode())
    process.stdin.close()
    return process, output


def finish(process, output):
    """Waits for a started process: its output, peak memory in KiB, status."""
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    output.seek(0)
    return output.read(), usage.ru_maxrss, process.returncode


def run_together(commands, env=None):
    """Runs commands (command, stdin) at once; wall time until all are done."""
    begun = time.perf_counter()
    started = [start(command, text, env) for command, text in commands]
    results = [finish(process, output) for process, output in started]
    return time.perf_counter() - begun, results


def draw_line(path):
    """A line image: one line of 11-point text at 300 dpi, 60 pixels high."""
    subprocess.run([pages.convert_command(), "-size", "620x60", "xc:white", "-units",
                    "PixelsPerInch", "-density", "300", "-font", pages.BODY_FONT,
                    "-pointsize", "11", "-fill", "black", "-annotate", "+8+40", LINE_TEXT,
                    "-type", "Grayscale", "PNG:" + path], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--helper", required=True, help="the helper executable")
    parser.add_argument("--single", required=True,
                        help="the same helper built to work on one thread "
                             "(-DPELLORA_MAX_PAGE_THREADS=1)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--tessdata", default="/usr/share/tesseract-ocr/5/tessdata")
    parser.add_argument("--earlier", metavar="PATH",
                        help="an earlier build of the helper, timed on every page beside")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="compare-threads-")
    grey, colour, line = (os.path.join(work, name)
                          for name in ("grey.png", "colour.png", "line.png"))
    pages.draw_page(grey, False)
    pages.draw_page(colour, True)
    draw_line(line)

    helper = [args.helper]
    single = [args.single]
    cli_env = dict(os.environ, OMP_THREAD_LIMIT="1")
    cli = lambda png: (["tesseract", png, "-", "--oem", "1", "--psm", "3", "--tessdata-dir",
                        args.tessdata, "tsv"], None)

    cases = {}
    for name, png in (("grey", grey), ("colour", colour), ("line", line)):
        cases[f"{name}: helper"] = [(helper, request_for(png))]
        cases[f"{name}: helper on one thread"] = [(single, request_for(png))]
        cases[f"{name}: tesseract, 1 thread"] = [cli(png)]
        if args.earlier:
            cases[f"{name}: earlier helper"] = [([args.earlier], request_for(png))]
    cases["two at once: helpers"] = [(helper, request_for(grey)), (helper, request_for(colour))]
    cases["two at once: helpers on one thread each"] = [
        (single, request_for(grey)), (single, request_for(colour))]

    load_before = open("/proc/loadavg").read().split()[:3]
    times = {name: [] for name in cases}
    memory = {name: [] for name in cases}
    documents = {}
    names = list(cases)
    for round_number in range(args.rounds):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            commands = cases[name]
            env = cli_env if "tesseract" in name else None
            wall, results = run_together(commands, env)
            times[name].append(wall)
            memory[name].append(max(kib for _, kib, _ in results))
            for (command, text), (output, _, status) in zip(commands, results):
                if status != 0:
                    sys.exit(f"{name}: exit status {status}")
                if "helper" in name and "earlier" not in name:
                    documents.setdefault(text, set()).add(output)
        print(f"  round {round_number + 1} of {args.rounds} done", file=sys.stderr)
    load_after = open("/proc/loadavg").read().split()[:3]

    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"{args.rounds} rounds; load average before {' '.join(load_before)}, "
          f"after {' '.join(load_after)}; {os.cpu_count()} cores\n")
    print(f"  {'case':42s} {'median s':>9s} {'min s':>7s} {'max s':>7s} {'peak MiB':>9s}")
    for name in names:
        values = times[name]
        print(f"  {name:42s} {median[name]:9.3f} {min(values):7.3f} {max(values):7.3f} "
              f"{max(memory[name]) / 1024:9.1f}")
    print()
    for page in ("grey", "colour", "line"):
        print(f"{page}: helper {median[page + ': helper']:.3f} s = "
              f"{median[page + ': helper'] / median[page + ': helper on one thread']:.3f}x "
              f"the helper on one thread, "
              f"{median[page + ': helper'] / median[page + ': tesseract, 1 thread']:.3f}x "
              f"tesseract on 1 thread")
    if args.earlier:
        for page in ("grey", "colour", "line"):
            print(f"{page}: helper {median[page + ': helper'] / median[page + ': earlier helper']:.3f}x"
                  f" the earlier helper")
    print(f"two at once: {median['two at once: helpers']:.3f} s = "
          f"{median['two at once: helpers'] / median['two at once: helpers on one thread each']:.3f}x"
          f" two helpers on one thread each")
    varied = [text for text, outputs in documents.items() if len(outputs) != 1]
    print("documents: " + ("the same in every case and round" if not varied
                           else f"{len(varied)} page(s) gave different bytes"))


if __name__ == "__main__":
    main()
