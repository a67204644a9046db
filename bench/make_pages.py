#!/usr/bin/env python3
"""Makes the generated page set of the quality benchmark (bench/quality.py).

Run through bench/make_pages.sh, which installs what is missing. Standard
library only; needs ImageMagick's `convert` and the DejaVu, Liberation,
FreeFont and Nanum fonts; the languages folder also needs `text2image` and
the fonts of bench/language_pages.py.

Usage: make_pages.py OUTPUT_FOLDER [--only SUBSTRING] [--jobs N]

Every page is drawn at 300 dpi and then, for most, scaled down to the
resolution it imitates. Its folders:
  forms/        US-letter business forms at ~100, ~89 (754 px wide) and 72 dpi:
                labels and values in ruled boxes, table grids, underlined and
                isolated fields, check boxes, a header, a coloured stamp
                (turned or boxed), small print, mixed fonts; some noisy,
                blurred, JPEG-soft, tinted or thresholded like a fax; most
                fed a little askew (up to 1.5 degrees).
  lowres/       letters at 72 to 150 dpi and narrow monospace receipts, each
                written three times, identical but for pHYs: the true
                resolution (NAME_phys-true), none (_phys-none) or a misleading
                300 dpi (_phys-300).
  skew/         letters at 150 dpi turned 1.5, -3 and 5 degrees.
  backgrounds/  light text on dark, grey on grey, coloured paper, coloured
                text on colour, a gradient.
  lines/        single-line images at 300 dpi with pHYs, English and Korean.
  receipts/     till receipts at 150 to 300 dpi, 80 and 58 mm wide: prices in a
                right-aligned column beside their items (with a tax letter), quantity
                lines, dashed separators, and mostly a barcode drawn as bars (no
                words; the number under it is).
  dotmatrix/    the same receipts as printed by a dot-matrix head with a worn
                ribbon: strokes broken into dots, ink faded to grey (evenly or
                across the width).
  tiny/         a business card, a notice and a price list scanned so small that
                the capitals of their body text are 9 px tall.
  hollow/       thin outlined (unfilled) monospace type at 150 to 300 dpi; on one
                page only the heading and the codes.
  columns/      magazine pages in two and three justified columns at 150 to 300
                dpi, a headline and standfirst across them, subheads, a picture
                with its caption; the transcription runs column after column.
  tables/       a grid of short cells (numbers, names) under a header row shaded
                by a halftone screen of dots, two fields far apart on one line
                (Name, Date) and typed values sitting on their rules, 100 to 300 dpi.
  languages/    for every language the helper maps, a page of five lines of
                prose, the same page as if scanned, and a single line, drawn by
                text2image at 300 dpi (some scaled to 150 dpi, the scans to 165
                dpi); transcriptions and NAME.langs, no word
                boxes (see bench/language_pages.py).

Each page NAME.png comes with NAME.words.json (every word's quad, corners
top-left, top-right, bottom-right, bottom-left of the word as read, in the
PNG's pixels), NAME.meta.json (resolution, pHYs, what was done to it),
NAME.gt.txt for pages with a clear reading order, and NAME.langs where the
language is not English alone. INDEX.md lists the pages.

How the boxes are known: every word is drawn by its own -annotate at a known
origin. Beside the visible page the same words are drawn, anti-aliased
exactly as on the page, into mask images in which no two neighbouring words
share a colour channel; a word's box is the bounding box of its channel's
pixels at half coverage or more, near its origin. Scaling multiplies the box
by the scale factor, and a stamp's words turn with the stamp, so quads stay
exact by construction. Noise, blur and JPEG come after and move nothing; the
dots of dot-matrix print are taken from a grid over the ink after scaling, so
there a word's ink may end up to a dot pitch inside or outside its box.

The set is deterministic: each page has its own random generator seeded by
its name, and ImageMagick's noise is seeded too.
"""

import argparse
import itertools
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import language_pages  # noqa: E402

SEED = 20240611
RENDER_DPI = 300
LETTER = (2550, 3300)  # 8.5 x 11 in at 300 dpi

FONT_FILES = {
    "serif": "dejavu/DejaVuSerif.ttf",
    "serif-bold": "dejavu/DejaVuSerif-Bold.ttf",
    "serif-cond": "dejavu/DejaVuSerifCondensed.ttf",
    "sans": "dejavu/DejaVuSans.ttf",
    "sans-bold": "dejavu/DejaVuSans-Bold.ttf",
    "sans-cond": "dejavu/DejaVuSansCondensed.ttf",
    "mono": "dejavu/DejaVuSansMono.ttf",
    "mono-bold": "dejavu/DejaVuSansMono-Bold.ttf",
    "times": "liberation/LiberationSerif-Regular.ttf",
    "times-bold": "liberation/LiberationSerif-Bold.ttf",
    "times-italic": "liberation/LiberationSerif-Italic.ttf",
    "arial": "liberation/LiberationSans-Regular.ttf",
    "arial-bold": "liberation/LiberationSans-Bold.ttf",
    "narrow": "liberation/LiberationSansNarrow-Regular.ttf",
    "narrow-bold": "liberation/LiberationSansNarrow-Bold.ttf",
    "courier": "liberation/LiberationMono-Regular.ttf",
    "courier-bold": "liberation/LiberationMono-Bold.ttf",
    "free-serif": "freefont/FreeSerif.ttf",
    "free-serif-bold": "freefont/FreeSerifBold.ttf",
    "free-sans": "freefont/FreeSans.ttf",
    "free-sans-bold": "freefont/FreeSansBold.ttf",
    "free-mono": "freefont/FreeMono.ttf",
    "free-mono-bold": "freefont/FreeMonoBold.ttf",
    "gothic": "nanum/NanumGothic.ttf",
    "myeongjo": "nanum/NanumMyeongjo.ttf",
}
FONT_ROOT = "/usr/share/fonts/truetype"

# Font families by kind, with their bold face.
SANS = [("sans", "sans-bold"), ("arial", "arial-bold"), ("free-sans", "free-sans-bold"),
        ("narrow", "narrow-bold"), ("sans-cond", "sans-bold")]
SERIF = [("serif", "serif-bold"), ("times", "times-bold"), ("free-serif", "free-serif-bold"),
         ("serif-cond", "serif-bold")]
MONO = [("mono", "mono-bold"), ("courier", "courier-bold"), ("free-mono", "free-mono-bold")]

# The share of full coverage from which a mask pixel counts as ink.
INK = bytes(1 if value >= 128 else 0 for value in range(256))


def px(points):
    """Points to pixels at the rendering resolution."""
    return points * RENDER_DPI / 72.0


def convert_command():
    """ImageMagick's own convert: a `convert` earlier on PATH may be a stand-in."""
    return "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def annotate_text(text):
    """Text as -annotate must receive it to draw it literally."""
    if "\\" in text or text.startswith("@") or not text.strip():
        raise ValueError(f"cannot draw {text!r} literally")
    return text.replace("%", "%%")


# ---------------------------------------------------------------- text content

FIRST_NAMES = ["Maria", "James", "Aiko", "Daniel", "Priya", "Thomas", "Elena", "Samuel",
               "Grace", "Victor", "Hannah", "Oscar", "Leila", "Martin", "Nora", "Felix",
               "Irene", "Walter", "Rosa", "Edwin"]
LAST_NAMES = ["Alvarez", "Brennan", "Castillo", "Dunmore", "Eriksen", "Fairchild", "Gallagher",
              "Holloway", "Ingram", "Jensen", "Kowalski", "Lindqvist", "Moreau", "Nakamura",
              "Okafor", "Pemberton", "Quinlan", "Rasmussen", "Sorensen", "Whitfield"]
COMPANIES = ["Harbor Supply Co.", "Northfield Tool Works", "Bluewater Freight Inc.",
             "Cedar Ridge Printing", "Meridian Office Goods", "Oakline Electric Ltd.",
             "Granite State Paper", "Riverside Medical Group", "Summit Insurance Agency",
             "Lakeshore Builders Inc.", "Copperfield Foods", "Westgate Logistics"]
STREETS = ["Maple Street", "Harbor Road", "Elm Avenue", "Industrial Parkway", "Mill Lane",
           "Station Road", "Lincoln Boulevard", "Orchard Drive", "Canal Street", "Bay View Road"]
CITIES = [("Springfield", "IL", "62704"), ("Portland", "ME", "04101"), ("Madison", "WI", "53703"),
          ("Fairview", "OR", "97024"), ("Greenville", "SC", "29601"), ("Salem", "MA", "01970"),
          ("Dayton", "OH", "45402"), ("Boulder", "CO", "80302"), ("Helena", "MT", "59601")]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
ITEMS = ["Copy paper, letter, 10 reams", "Steel hinge 3 in", "Toner cartridge black",
         "Desk lamp LED", "Packing tape 48 mm", "Hex bolts M8 x 40", "Safety gloves, large",
         "Ballpoint pens blue", "Filing cabinet 4 drawer", "Extension cord 25 ft",
         "Wood screws #8", "Label printer rolls", "Cleaning spray 1 L", "Shipping boxes medium",
         "Whiteboard markers", "Notebook spiral A5", "USB cable 2 m", "Work bench oak",
         "Paint roller kit", "First aid kit", "Door stop rubber", "Coffee filters 200 ct"]
FORM_TITLES = ["PURCHASE ORDER", "INVOICE", "SHIPPING RECEIPT", "EXPENSE REPORT",
               "CLAIM FORM", "WORK ORDER", "PATIENT INTAKE", "REQUEST FOR QUOTATION",
               "DELIVERY NOTE", "CREDIT APPLICATION", "FAX TRANSMITTAL", "ORDER FORM"]
FIELD_LABELS = ["Date", "Order No.", "Customer No.", "Account", "Phone", "Fax", "Contact",
                "Ship Via", "Terms", "Due Date", "Department", "Project", "Reference",
                "Requested By", "Approved By", "Vendor", "Invoice No.", "Policy No.",
                "Claim No.", "Date of Birth", "Employer", "Job Title", "Email",
                "Cost Center", "Carrier", "Tracking No.", "Pages", "Region"]
CHECK_PROMPTS = [("Payment method:", ["Cash", "Check", "Credit card", "Wire transfer"]),
                 ("Delivery:", ["Standard", "Express", "Pick up"]),
                 ("Status:", ["New", "Renewal", "Change", "Cancel"]),
                 ("Priority:", ["Low", "Normal", "Urgent"]),
                 ("Marital status:", ["Single", "Married", "Other"])]
SMALL_PRINT = [
    "All goods remain the property of the seller until paid in full.",
    "Claims for damage or shortage must be made within ten days of delivery.",
    "Please quote the order number on every invoice, package and letter.",
    "Prices do not include sales tax unless stated otherwise on this form.",
    "Returned items must be unused and in their original packing.",
    "By signing this form you confirm that the information given is correct.",
    "Late payments are charged interest at one and a half percent a month.",
    "This document is valid only with an authorized signature and date.",
    "Keep a copy of this form for your records and send the original to us.",
    "Questions about this order should be sent to the purchasing office.",
]
PROSE = [
    "The committee met on Tuesday to review the budget for the coming year.",
    "Most of the discussion concerned the cost of repairing the old warehouse roof.",
    "We are pleased to confirm that your order has been shipped this morning.",
    "The parcel should reach your office within three to five working days.",
    "If any item arrives damaged, please keep the packing and call us at once.",
    "Our records show that the last payment was received on the fourth of May.",
    "The library will close early on Friday while the heating system is serviced.",
    "Visitors are asked to sign the register at the front desk before entering.",
    "A new bus route will connect the station with the hospital from next month.",
    "The survey found that most residents would like more trees along the river.",
    "Please read the enclosed guide carefully before you install the new unit.",
    "Thank you for your letter of last week and for the samples you enclosed.",
    "The samples were tested in our laboratory and met every requirement.",
    "We would like to place a larger order once the prices are agreed.",
    "The annual inspection of the fire doors is planned for the first week of June.",
    "Staff who wish to attend the training course should register by Monday.",
    "The garden club will hold its spring sale in the church hall on Saturday.",
    "All proceeds from the sale will go toward new benches for the park.",
    "The printer on the second floor has been replaced with a faster model.",
    "Please remember to switch off the lights when you leave the meeting room.",
    "Our new opening hours are nine to five on weekdays and ten to two on Saturdays.",
    "The contract may be renewed for a further year by agreement of both parties.",
    "An invoice for the remaining balance will follow under separate cover.",
    "The bridge on the north road will be closed for repairs until the end of August.",
    "Drivers are advised to use the ring road and to allow extra time.",
    "The results of the water quality tests are published on the notice board.",
    "Each member of the team will receive a copy of the final report.",
    "We apologise for the delay and thank you for your patience.",
    "The warehouse keeps a stock of spare parts for every model we have sold.",
    "Orders placed before noon are normally dispatched on the same day.",
]
RECEIPT_ITEMS = ["MILK 2L", "BREAD RYE", "EGGS 12", "APPLES", "COFFEE BEANS", "RICE 1KG",
                 "TOMATOES", "CHEESE", "BUTTER", "PASTA", "ORANGE JUICE", "SOAP BAR",
                 "TEA BAGS", "OLIVE OIL", "BANANAS", "YOGURT", "CEREAL", "ONIONS"]
KOREAN_LINES = ["오늘 회의는 오후 세 시에 시작합니다",
                "주문하신 상품은 내일 오전에 도착합니다",
                "서류를 확인한 뒤 아래에 서명해 주세요"]
ENGLISH_LINES = ["Shipping address confirmed",
                 "Meeting moved to Thursday 10:30",
                 "Return the signed form by Friday",
                 "Total due: $1,284.50 with tax"]


def person(rng):
    return f"{rng.choice(FIRST_NAMES)} {rng.choice(LAST_NAMES)}"


def address(rng):
    city, state, code = rng.choice(CITIES)
    return f"{rng.randint(12, 4980)} {rng.choice(STREETS)}", f"{city}, {state} {code}"


def date(rng, style=None):
    month, day, year = rng.randint(1, 12), rng.randint(1, 28), rng.randint(2019, 2024)
    style = style or rng.choice(["slash", "long", "iso"])
    if style == "slash":
        return f"{month:02d}/{day:02d}/{year}"
    if style == "long":
        return f"{MONTHS[month - 1]} {day}, {year}"
    return f"{year}-{month:02d}-{day:02d}"


def money(value):
    return f"{value:,.2f}"


def field_value(rng, label):
    """A plausible value for a form field of that label."""
    if "Date" in label:
        return date(rng, "slash")
    if label in ("Phone", "Fax"):
        return f"({rng.randint(201, 989)}) {rng.randint(200, 999)}-{rng.randint(1000, 9999)}"
    if label == "Email":
        return f"{rng.choice(FIRST_NAMES).lower()}.{rng.choice(LAST_NAMES).lower()}@example.com"
    if label in ("Contact", "Requested By", "Approved By"):
        return person(rng)
    if label in ("Vendor", "Employer"):
        return rng.choice(COMPANIES)
    if label == "Ship Via" or label == "Carrier":
        return rng.choice(["Ground", "Air freight", "Truck", "Courier"])
    if label == "Terms":
        return rng.choice(["Net 30", "Net 15", "Due on receipt", "2% 10 Net 30"])
    if label in ("Department", "Region", "Job Title"):
        return rng.choice(["Purchasing", "North East", "Accounts", "Clerk", "Sales", "Plant 2"])
    if label == "Pages":
        return str(rng.randint(1, 12))
    if label == "Project":
        return rng.choice(["Roof repair", "Line 4 upgrade", "Annual audit", "Fleet"])
    return f"{rng.choice('ABCDKLMPRSTW')}{rng.randint(10000, 99999)}"


# ---------------------------------------------------------------- measuring text

class Measurer:
    """Advances and extents of text exactly as ImageMagick draws it.

    Layout needs each word's advance to place the next one. `-debug annotate`
    logs the metrics of every -annotate, so one process measures a whole batch
    with the advances ImageMagick will draw with (hinting and kerning
    included). Results are cached and shared by the pages made in parallel.

    A process costs about 50 ms, so pages are laid out twice: first against a
    Sketch, which guesses and notes every text asked for, then, once the
    notes are measured in one process, for real with the same random numbers.
    """

    METRICS = re.compile(r"; width: ([-\d.e+]+); height: [-\d.e+]+; "
                         r"ascent: ([-\d.e+]+); descent: ([-\d.e+]+); max advance")

    def __init__(self):
        self.cache = {}
        self.lock = threading.Lock()

    def prefetch(self, requests):
        """Measures every (font, size, text) not measured yet, all in one process."""
        with self.lock:
            missing = sorted({(font, round(size, 3), text) for font, size, text in requests
                              if (font, round(size, 3), text) not in self.cache})
        if not missing:
            return
        command = [convert_command(), "-debug", "annotate", "-size", "1x1", "xc:white"]
        for font, size, text in missing:
            command += ["-font", font_path(font), "-pointsize", f"{size}",
                        "-annotate", "+0+0", annotate_text(text)]
        command.append("null:")
        log = subprocess.run(command, check=True, capture_output=True, text=True).stderr
        found = self.METRICS.findall(log)
        if len(found) != len(missing):
            raise RuntimeError(f"measured {len(found)} of {len(missing)} texts")
        with self.lock:
            for key, (width, ascent, descent) in zip(missing, found):
                self.cache[key] = (float(width), float(ascent), -float(descent))

    def metrics(self, font, size, text):
        """(advance, ascent, descent) in pixels; descent is positive below the baseline."""
        key = (font, round(size, 3), text)
        if key not in self.cache:
            self.prefetch([key])
        return self.cache[key]

    def width(self, font, size, text):
        return self.metrics(font, size, text)[0]

    def space(self, font, size):
        """The advance of a space: -annotate logs nothing for blank text."""
        return self.width(font, size, "n n") - 2 * self.width(font, size, "n")


class Sketch(Measurer):
    """Stands in for the Measurer in a first layout: guesses sizes, notes what was asked."""

    def __init__(self, measurer):
        super().__init__()
        self.measurer = measurer
        self.asked = set()

    def metrics(self, font, size, text):
        key = (font, round(size, 3), text)
        if key in self.measurer.cache:
            return self.measurer.cache[key]
        self.asked.add(key)
        return (0.55 * size * len(text), 0.95 * size, 0.25 * size)

    def measure_notes(self):
        self.measurer.prefetch(self.asked)


def font_path(font):
    return os.path.join(FONT_ROOT, FONT_FILES[font])


# ---------------------------------------------------------------- drawing

@dataclass
class Word:
    """One word drawn alone at its origin (left end of its baseline)."""
    text: str
    font: str
    size: float  # pixels per em
    fill: str
    x: int
    y: int
    box: tuple = None  # ink box in the frame's pixels: left, top, right, bottom edges
    stroke: float = None  # outline width for hollow type (drawn unfilled); None: filled


class Frame:
    """A canvas at 300 dpi: graphics first, then words, each drawn by its own -annotate.

    Pages are one frame; a stamp is another, turned and laid over its page.
    `lines` keeps the words of each text run in reading order, for the
    transcription of pages that have one.
    """

    def __init__(self, measurer, width, height, background):
        self.measurer = measurer
        self.width, self.height, self.background = width, height, background
        self.graphics = []
        self.words = []
        self.lines = []

    # -- graphics, drawn under the words

    def rect(self, x0, y0, x1, y1, stroke="black", stroke_width=3, fill="none"):
        self.graphics += ["-fill", fill, "-stroke", stroke, "-strokewidth", str(stroke_width),
                          "-draw", f"rectangle {x0:.0f},{y0:.0f} {x1:.0f},{y1:.0f}"]

    def fill_rect(self, x0, y0, x1, y1, colour):
        self.graphics += ["-fill", colour, "-stroke", "none",
                          "-draw", f"rectangle {x0:.0f},{y0:.0f} {x1:.0f},{y1:.0f}"]

    def line(self, x0, y0, x1, y1, colour="black", width=3):
        self.graphics += ["-fill", "none", "-stroke", colour, "-strokewidth", str(width),
                          "-draw", f"line {x0:.0f},{y0:.0f} {x1:.0f},{y1:.0f}"]

    def dashed_line(self, x0, x1, y, dash, gap, colour="black", width=3):
        """A horizontal rule of dashes, as a till prints a separator."""
        rectangles, x = [], x0
        while x < x1:
            end = min(x + dash, x1)
            rectangles.append(f"rectangle {x:.0f},{y - width / 2:.0f} {end:.0f},"
                              f"{y + width / 2 - 1:.0f}")
            x = end + gap
        self.graphics += ["-fill", colour, "-stroke", "none", "-draw", " ".join(rectangles)]

    def bars(self, x, top, bottom, widths, module, colour="black"):
        """A barcode: `widths` alternate bar and space, in modules of `module` pixels."""
        rectangles = []
        for index, count in enumerate(widths):
            if index % 2 == 0:
                rectangles.append(f"rectangle {x:.0f},{top:.0f} {x + count * module - 1:.0f},"
                                  f"{bottom:.0f}")
            x += count * module
        self.graphics += ["-fill", colour, "-stroke", "none", "-draw", " ".join(rectangles)]
        return x

    def halftone(self, x0, y0, x1, y1, pitch, radius, colour="black"):
        """Shading printed as a screen of dots (rows offset by half a pitch), not flat grey."""
        circles = []
        for row, y in enumerate(range(round(y0 + pitch / 2), round(y1 - radius), pitch)):
            offset = pitch / 2 if row % 2 else 0
            x = x0 + pitch / 2 + offset
            while x < x1 - radius:
                circles.append(f"circle {x:.1f},{y} {x + radius:.1f},{y}")
                x += pitch
        self.graphics += ["-fill", colour, "-stroke", "none", "-draw", " ".join(circles)]

    # -- text

    def text_width(self, text, font, points):
        size = px(points)
        words = text.split()
        return (sum(self.measurer.width(font, size, w) for w in words)
                + self.measurer.space(font, size) * (len(words) - 1))

    def text(self, x, y, text, font, points, fill="black", align="left", stroke=None):
        """Draws a run of words on one baseline; returns its left and right ends.

        With `stroke` the words are hollow: outlined that many pixels wide, unfilled.
        """
        size = px(points)
        width = self.text_width(text, font, points)
        if align == "right":
            x -= width
        elif align == "center":
            x -= width / 2
        space = self.measurer.space(font, size)
        left, line = x, []
        for word in text.split():
            line.append(len(self.words))
            self.words.append(Word(word, font, size, fill, round(x), round(y), stroke=stroke))
            x += self.measurer.width(font, size, word) + space
        self.lines.append(line)
        return left, left + width

    def justified(self, x, y, words, width, font, points, fill="black"):
        """Draws words on one baseline spread to fill `width` exactly (spaces stretched)."""
        size = px(points)
        advances = [self.measurer.width(font, size, w) for w in words]
        gap = ((width - sum(advances)) / (len(words) - 1) if len(words) > 1
               else self.measurer.space(font, size))
        line = []
        for word, advance in zip(words, advances):
            line.append(len(self.words))
            self.words.append(Word(word, font, size, fill, round(x), round(y)))
            x += advance + gap
        self.lines.append(line)

    def paragraph(self, x, y, width, text, font, points, leading=1.35, fill="black",
                  stroke=None):
        """Wraps text into lines no wider than width; returns the baseline after the last."""
        size = px(points)
        space = self.measurer.space(font, size)
        line = []
        for word in text.split():
            trial = line + [word]
            if line and (sum(self.measurer.width(font, size, w) for w in trial)
                         + space * (len(trial) - 1)) > width:
                self.text(x, y, " ".join(line), font, points, fill, stroke=stroke)
                y += size * leading
                line = [word]
            else:
                line = trial
        if line:
            self.text(x, y, " ".join(line), font, points, fill, stroke=stroke)
            y += size * leading
        return y

    def transcription(self):
        return "\n".join(" ".join(self.words[i].text for i in line) for line in self.lines if line)

    # -- rendering

    def search_region(self, word):
        """Where the word's ink must lie: its advance and the font's extents, padded."""
        advance, ascent, descent = self.measurer.metrics(word.font, word.size, word.text)
        pad = 0.3 * word.size
        return (word.x - pad, word.y - ascent - pad, word.x + advance + pad, word.y + descent + pad)

    def mask_colours(self):
        """A colour (mask index * 3 + channel) per word; words whose regions touch differ."""
        regions = [self.search_region(w) for w in self.words]
        colours = []
        for i, (x0, y0, x1, y1) in enumerate(regions):
            taken = {colours[j] for j, (a0, b0, a1, b1) in enumerate(regions[:i])
                     if a0 < x1 and x0 < a1 and b0 < y1 and y0 < b1}
            colours.append(next(c for c in range(len(regions) + 1) if c not in taken))
        return colours

    def mask_arguments(self, colours, prefix):
        """convert arguments that write the masks (RGB, 8 bits) as PREFIX-N.rgb."""
        arguments, paths = [], []
        for mask in range(max(colours, default=-1) // 3 + 1):
            path = f"{prefix}-{mask}.rgb"
            arguments += ["(", "-size", f"{self.width}x{self.height}", "xc:black"]
            for word, colour in zip(self.words, colours):
                channel = ["#ff0000", "#00ff00", "#0000ff"][colour % 3]
                if colour // 3 == mask and word.stroke:
                    arguments += ["-font", font_path(word.font), "-pointsize", f"{word.size:.3f}",
                                  "-fill", "none", "-stroke", channel,
                                  "-strokewidth", f"{word.stroke}",
                                  "-annotate", f"+{word.x}+{word.y}", annotate_text(word.text),
                                  "-stroke", "none"]
                elif colour // 3 == mask:
                    arguments += ["-font", font_path(word.font), "-pointsize", f"{word.size:.3f}",
                                  "-fill", channel,
                                  "-stroke", "none",
                                  "-annotate", f"+{word.x}+{word.y}", annotate_text(word.text)]
            arguments += ["-depth", "8", "-write", f"rgb:{path}", "+delete", ")"]
            paths.append(path)
        return arguments, paths

    def render_arguments(self):
        """convert arguments that put the visible frame on the image stack."""
        background = self.background if ":" in self.background else f"xc:{self.background}"
        arguments = ["-size", f"{self.width}x{self.height}", background]
        arguments += self.graphics + ["-stroke", "none"]
        for word in self.words:
            if word.stroke:
                arguments += ["-font", font_path(word.font), "-pointsize", f"{word.size:.3f}",
                              "-fill", "none", "-stroke", word.fill,
                              "-strokewidth", f"{word.stroke}", "-annotate",
                              f"+{word.x}+{word.y}", annotate_text(word.text), "-stroke", "none"]
                continue
            arguments += ["-font", font_path(word.font), "-pointsize", f"{word.size:.3f}",
                          "-fill", word.fill, "-annotate", f"+{word.x}+{word.y}",
                          annotate_text(word.text)]
        return arguments

    def measure(self, colours, paths):
        """Sets every word's box from the masks written by mask_arguments."""
        masks = []
        for path in paths:
            with open(path, "rb") as f:
                masks.append(f.read())
        for word, colour in zip(self.words, colours):
            word.box = ink_box(masks[colour // 3], self.width, self.height, colour % 3,
                               self.search_region(word), word.text)
        # Ground truth with two words in one place would be ambiguous: a layout bug.
        ordered = sorted(self.words, key=lambda w: w.box[1])
        for i, a in enumerate(ordered):
            for b in ordered[i + 1:]:
                if b.box[1] >= a.box[3]:
                    break
                if b.box[0] < a.box[2] and a.box[0] < b.box[2]:
                    raise RuntimeError(f"words {a.text!r} and {b.text!r} overlap")


def ink_box(data, width, height, channel, region, text):
    """Bounding box (pixel edges) of one channel's ink inside a region of an RGB mask.

    Fails when the ink touches the region's edge or the canvas's: then the
    word was cut off or its neighbour leaked in, and the box would be wrong.
    """
    x0, y0 = max(0, math.floor(region[0])), max(0, math.floor(region[1]))
    x1, y1 = min(width, math.ceil(region[2])), min(height, math.ceil(region[3]))
    top = bottom = None
    left, right = x1, x0 - 1
    for y in range(y0, y1):
        start = (y * width + x0) * 3 + channel
        row = data[start:(y * width + x1) * 3:3].translate(INK)
        first = row.find(1)
        if first < 0:
            continue
        top = y if top is None else top
        bottom = y
        left = min(left, x0 + first)
        right = max(right, x0 + row.rfind(1))
    if top is None:
        raise RuntimeError(f"word {text!r} left no ink")
    if (top == y0 or bottom == y1 - 1 or left == x0 or right == x1 - 1):
        raise RuntimeError(f"ink of word {text!r} reaches the edge of its region {region}")
    return (left, top, right + 1, bottom + 1)


@dataclass
class Stamp:
    """A frame laid over the page, turned by `angle` degrees (clockwise) about its centre."""
    frame: Frame
    angle: float
    centre: tuple  # where the frame's centre lands on the page

    def to_page(self, x, y):
        """A point of the frame in page pixels, as ImageMagick's SRT distortion maps it."""
        cx, cy = self.frame.width / 2, self.frame.height / 2
        a = math.radians(self.angle)
        dx, dy = x - cx, y - cy
        return (self.centre[0] + dx * math.cos(a) - dy * math.sin(a),
                self.centre[1] + dx * math.sin(a) + dy * math.cos(a))

    def arguments(self):
        """convert arguments that lay the turned stamp over the image on the stack.

        Only the turned stamp's bounding box is distorted (the viewport), then
        composited at the box's offset: distorting a whole page is slow.
        """
        corners = [self.to_page(x, y) for x, y in
                   box_corners((0, 0, self.frame.width, self.frame.height))]
        left = math.floor(min(x for x, _ in corners)) - 2
        top = math.floor(min(y for _, y in corners)) - 2
        width = math.ceil(max(x for x, _ in corners)) + 2 - left
        height = math.ceil(max(y for _, y in corners)) + 2 - top
        return (["("] + self.frame.render_arguments() +
                ["-virtual-pixel", "transparent",
                 "-define", f"distort:viewport={width}x{height}{left:+d}{top:+d}",
                 "-distort", "SRT", f"{self.frame.width / 2},{self.frame.height / 2} 1 "
                                    f"{self.angle} {self.centre[0]},{self.centre[1]}",
                 "+repage", ")", "-geometry", f"{left:+d}{top:+d}", "-composite",
                 "+geometry", "+define", "distort:viewport"])


def box_corners(box):
    left, top, right, bottom = box
    return [(left, top), (right, top), (right, bottom), (left, bottom)]


@dataclass
class Sheet:
    """A page to write: its frame, stamps over it, and how it becomes the final PNG.

    `size` is the PNG's size (the frame is scaled to it); `effects` are applied
    after scaling, in order: ("blur", sigma), ("noise", attenuation),
    ("jpeg", quality), ("threshold", percent). `colour` is "gray", "rgb" or
    "bilevel"; `phys` the dpi written into pHYs, or None for no pHYs. `skew`
    turns the scaled page clockwise by that many degrees about its centre, as
    a sheet fed askew into a scanner.
    """
    page: Frame
    size: tuple
    true_dpi: float
    phys: float = None
    colour: str = "gray"
    effects: list = field(default_factory=list)
    stamps: list = field(default_factory=list)
    transcription: bool = False
    langs: str = None
    kind: str = ""
    skew: float = 0.0

    def skewed(self, x, y):
        """A point of the scaled page on the final, skewed PNG."""
        cx, cy = self.size[0] / 2, self.size[1] / 2
        a = math.radians(self.skew)
        return (cx + (x - cx) * math.cos(a) - (y - cy) * math.sin(a),
                cy + (x - cx) * math.sin(a) + (y - cy) * math.cos(a))


def write_sheet(sheet, folder, name, seed):
    """Renders the sheet and writes NAME.png, its words and its meta data; returns an index row."""
    page = sheet.page
    out_png = os.path.join(folder, name + ".png")
    with tempfile.TemporaryDirectory() as scratch:
        command = [convert_command()]
        frames = [page] + [s.frame for s in sheet.stamps]
        measured = []
        for number, frame in enumerate(frames):
            colours = frame.mask_colours()
            arguments, paths = frame.mask_arguments(colours, os.path.join(scratch, f"f{number}"))
            command += arguments
            measured.append((frame, colours, paths))
        command += page.render_arguments()
        for stamp in sheet.stamps:
            command += stamp.arguments()
        width, height = sheet.size
        command += ["-resize", f"{width}x{height}!"]
        if sheet.skew:
            command += ["-background", page.background, "-virtual-pixel", "background",
                        "-define", f"distort:viewport={width}x{height}+0+0", "-distort", "SRT", f"{width / 2},{height / 2} 1 {sheet.skew} "
                                           f"{width / 2},{height / 2}"]
        jpeg = None
        for effect in sheet.effects:
            if effect[0] == "blur":
                command += ["-blur", f"0x{effect[1]}"]
            elif effect[0] == "noise":
                command += ["-seed", str(seed), "-attenuate", str(effect[1]), "+noise", "Gaussian"]
            elif effect[0] == "threshold":
                command += ["-colorspace", "Gray", "-threshold", f"{effect[1]}%"]
            elif effect[0] == "jpeg":
                jpeg = effect[1]
            elif effect[0] == "dots":
                # Strokes broken into dots, as a dot-matrix head prints: the ink kept only
                # at the points of a grid of that pitch, each point grown into a small dot.
                pitch = effect[1]
                command += ["-colorspace", "Gray", "-threshold", "50%",
                            "(", "-size", f"{pitch}x{pitch}", "xc:white", "-fill", "black",
                            "-draw", f"point {pitch // 2},{pitch // 2}", "-write", "mpr:dotgrid",
                            "+delete", ")", "(", "-size", f"{width}x{height}",
                            "tile:mpr:dotgrid", ")", "-compose", "Lighten", "-composite",
                            "-compose", "Over", "-negate", "-morphology", "Dilate", "Diamond:1",
                            "-negate"]
            elif effect[0] == "fade":
                # Ink lightened to grey, from effect[1] % on the left to effect[2] % on the
                # right, as a ribbon running dry; white paper stays white.
                command += ["(", "-size", f"{height}x{width}",
                            f"gradient:gray({effect[1]}%)-gray({effect[2]}%)", "-rotate", "-90",
                            ")", "-compose", "Screen", "-composite", "-compose", "Over"]
            else:
                raise ValueError(effect)
        if jpeg is not None:
            # The JPEG round trip is the last step before the PNG is written.
            soft = os.path.join(scratch, "soft.jpg")
            subprocess.run(command + ["-quality", str(jpeg), soft], check=True)
            command = [convert_command(), soft]
        if sheet.colour == "gray":
            command += ["-colorspace", "Gray", "-depth", "8"]
        elif sheet.colour == "bilevel":
            command += ["-type", "Bilevel"]
        else:
            command += ["-type", "TrueColor", "-depth", "8"]
        if sheet.phys:
            command += ["-units", "PixelsPerInch", "-density", f"{sheet.phys}",
                        "-define", "png:exclude-chunk=date,time"]
        else:
            command += ["-define", "png:exclude-chunk=date,time,pHYs"]
        prefix = {"gray": "PNG:", "bilevel": "PNG:", "rgb": "PNG24:"}[sheet.colour]
        subprocess.run(command + [prefix + out_png], check=True)
        with open(out_png, "rb") as f:
            header = f.read(24)
        if (int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")) != (
                width, height):
            raise RuntimeError(f"{out_png} did not come out {width} x {height}")
        for frame, colours, paths in measured:
            frame.measure(colours, paths)

    sx, sy = width / page.width, height / page.height
    words = [(word.text, box_corners(word.box)) for word in page.words]
    for stamp in sheet.stamps:
        words += [(word.text, [stamp.to_page(x, y) for x, y in box_corners(word.box)])
                  for word in stamp.frame.words]
    words = [(text, [sheet.skewed(x * sx, y * sy) for x, y in corners])
             for text, corners in words]
    for text, quad in words:
        if not all(0 <= x <= width and 0 <= y <= height for x, y in quad):
            raise RuntimeError(f"{name}: word {text!r} lies off the page")
    with open(os.path.join(folder, name + ".words.json"), "w", encoding="utf-8") as f:
        json.dump({"words": [{"text": text, "quad": [[round(x, 2), round(y, 2)] for x, y in quad]}
                             for text, quad in words]}, f, ensure_ascii=False)
    if sheet.transcription:
        with open(os.path.join(folder, name + ".gt.txt"), "w", encoding="utf-8") as f:
            f.write(page.transcription() + "\n")
    if sheet.langs:
        with open(os.path.join(folder, name + ".langs"), "w") as f:
            f.write(sheet.langs + "\n")
    phys = "none" if not sheet.phys else (
        "true" if abs(sheet.phys - sheet.true_dpi) < 0.5 else f"misleading {sheet.phys:g}")
    meta = {"dpi": 300, "true_dpi": round(sheet.true_dpi, 2), "phys": phys,
            "kind": sheet.kind, "colour": sheet.colour, "skew": sheet.skew,
            "effects": [list(e) for e in sheet.effects], "words": len(words),
            "stamps": [{"angle": s.angle, "words": len(s.frame.words)} for s in sheet.stamps]}
    with open(os.path.join(folder, name + ".meta.json"), "w") as f:
        json.dump(meta, f, indent=1)
    return {"page": os.path.relpath(out_png[:-4], os.path.dirname(folder)),
            "size": f"{width}x{height}", **meta}


# ---------------------------------------------------------------- forms

@dataclass
class FormStyle:
    label_font: str
    label_bold: str
    value_font: str
    heading_font: str
    ink: str  # rules and labels: black, or a drop-out colour as printed forms use
    value_ink: str
    label_points: float
    value_points: float


def form_style(rng):
    label, label_bold = rng.choice(SANS)
    value_family = rng.choice([MONO, SANS, SERIF])
    heading = rng.choice([SERIF, SANS])
    return FormStyle(
        label_font=label, label_bold=label_bold, value_font=rng.choice(value_family)[0],
        heading_font=rng.choice(heading)[1],
        ink=rng.choice(["black", "black", "#1d3f8c", "#8c1c13", "#2e6b30"]),
        value_ink=rng.choice(["black", "#111111", "#1a1a40"]),
        label_points=rng.choice([6.5, 7, 7.5, 8]), value_points=rng.choice([9, 10, 11, 12]))


class FormBuilder:
    """Lays out a letter-size business form section by section, top to bottom."""

    MARGIN = 150
    GAP = 55
    RESERVED = 600  # under the sections: the signature row and the stamp beside it

    def __init__(self, rng, measurer, paper):
        self.rng = rng
        self.frame = Frame(measurer, *LETTER, paper)
        self.style = form_style(rng)
        self.left, self.right = self.MARGIN, LETTER[0] - self.MARGIN
        self.y = self.MARGIN
        self.stamp = None

    def room(self):
        """Height left for sections above the signature row."""
        return LETTER[1] - self.MARGIN - self.RESERVED - self.y

    def header(self):
        f, s, rng = self.frame, self.style, self.rng
        company = rng.choice(COMPANIES)
        street, city = address(rng)
        y = self.y + px(18)
        f.text(self.left, y, company, s.heading_font, 18, s.ink)
        y += px(12)
        f.text(self.left, y, street, s.label_font, 9)
        y += px(11)
        f.text(self.left, y, f"{city}   Tel. {field_value(rng, 'Phone')}", s.label_font, 9)
        title = rng.choice(FORM_TITLES)
        f.text(self.right, self.y + px(20), title, s.label_bold, 20, s.ink, align="right")
        # An isolated field: the form's number alone in a small box.
        number = f"No. {rng.randint(100000, 999999)}"
        width = f.text_width(number, s.value_font, s.value_points + 1)
        top = self.y + px(28)
        f.rect(self.right - width - 50, top, self.right, top + px(s.value_points + 1) * 1.8,
               s.ink, 3)
        f.text(self.right - 25, top + px(s.value_points + 1) * 1.3, number, s.value_font,
               s.value_points + 1, "#8c1c13", align="right")
        self.y = max(y, top + px(s.value_points + 1) * 1.8) + self.GAP
        f.line(self.left, self.y - self.GAP / 2, self.right, self.y - self.GAP / 2, s.ink, 5)

    def boxed_fields(self):
        """Rows of ruled boxes, each with a small label at its top and a value inside."""
        f, s, rng = self.frame, self.style, self.rng
        labels = rng.sample(FIELD_LABELS, 12)
        row_height = px(s.label_points) + px(s.value_points) * 1.9
        for row in range(rng.randint(2, 3)):
            count = rng.randint(2, 4)
            names, labels = labels[:count], labels[count:]
            values = [field_value(rng, label) if rng.random() < 0.9 else None
                      for label in names]
            # Each box is as wide as its label and value need; the rest is shared at random.
            needs = [max(f.text_width(label.upper(), s.label_font, s.label_points),
                         f.text_width(value, s.value_font, s.value_points) if value else 0) + 60
                     for label, value in zip(names, values)]
            spare = (self.right - self.left) - sum(needs)
            if spare < 0:
                continue
            shares = [rng.random() + 0.2 for _ in names]
            edges = [self.left]
            for need, share in zip(needs, shares):
                edges.append(edges[-1] + need + spare * share / sum(shares))
            top, bottom = self.y, self.y + row_height
            for label, value, x0, x1 in zip(names, values, edges, edges[1:]):
                f.rect(x0, top, x1, bottom, s.ink, 3)
                f.text(x0 + 14, top + px(s.label_points) + 10, label.upper(), s.label_font,
                       s.label_points, s.ink)
                if value:
                    f.text(x0 + 24, bottom - px(s.value_points) * 0.45, value, s.value_font,
                           s.value_points, s.value_ink)
            self.y = bottom
        self.y += self.GAP

    def underlined_fields(self):
        """Label: value on a rule, two to a row."""
        f, s, rng = self.frame, self.style, self.rng
        half = (self.right - self.left) / 2
        labels = rng.sample(FIELD_LABELS, 4)
        for row in range(2):
            baseline = self.y + px(s.value_points) * 1.3
            for column in range(2):
                label = labels[row * 2 + column] + ":"
                x0 = self.left + column * half
                _, end = f.text(x0, baseline, label, s.label_bold, s.label_points + 1.5, s.ink)
                rule_end = x0 + half - 60
                f.line(end + 15, baseline + 10, rule_end, baseline + 10, s.ink, 2)
                value = field_value(rng, labels[row * 2 + column])
                if f.text_width(value, s.value_font, s.value_points) < rule_end - end - 50:
                    f.text(end + 35, baseline, value, s.value_font, s.value_points, s.value_ink)
            self.y = baseline + px(s.value_points) * 0.8
        self.y += self.GAP

    def table(self):
        """An item table ruled as a grid, with a shaded header and a total."""
        f, s, rng = self.frame, self.style, self.rng
        columns = [("Item", 0.10, "left"), ("Description", 0.46, "left"),
                   ("Qty", 0.10, "right"), ("Unit Price", 0.16, "right"),
                   ("Amount", 0.18, "right")]
        rows = rng.randint(4, 9)
        points = s.value_points - rng.choice([0, 1, 2])
        row_height = px(points) * 1.9
        if self.room() < row_height * (rows + 3):
            rows = max(2, int(self.room() / row_height) - 3)
        edges = [self.left]
        for _, share, _ in columns:
            edges.append(edges[-1] + share * (self.right - self.left))
        header_shade = rng.choice(["#d9d9d9", "#c9d7ee", "#e8e0c8"])
        top = self.y
        f.fill_rect(self.left, top, self.right, top + row_height, header_shade)
        cells = []
        total = 0.0
        for number in range(rows):
            quantity = rng.randint(1, 40)
            price = rng.randint(99, 25000) / 100
            total += quantity * price
            cells.append([str(number + 1), rng.choice(ITEMS), str(quantity), money(price),
                          money(quantity * price)])
        lines = [[c[0] for c in columns]] + cells
        for index, row in enumerate(lines):
            baseline = top + row_height * (index + 0.68)
            font = s.label_bold if index == 0 else s.value_font
            for (name, _, align), x0, x1, text in zip(columns, edges, edges[1:], row):
                x = x0 + 18 if align == "left" else x1 - 18
                fitted = points
                while f.text_width(text, font, fitted) > x1 - x0 - 36:
                    fitted -= 0.5
                f.text(x, baseline, text, font, fitted, s.ink if index == 0 else s.value_ink,
                       align=align)
        bottom = top + row_height * len(lines)
        for index in range(len(lines) + 1):
            f.line(self.left, top + row_height * index, self.right, top + row_height * index,
                   s.ink, 3)
        for x in edges:
            f.line(x, top, x, bottom, s.ink, 3)
        # The total sits in a box of its own under the last two columns.
        f.rect(edges[3], bottom, self.right, bottom + row_height, s.ink, 3)
        f.text(edges[4] - 18, bottom + row_height * 0.68, "Total", s.label_bold, points, s.ink,
               align="right")
        f.text(self.right - 18, bottom + row_height * 0.68, money(total), s.value_font, points,
               s.value_ink, align="right")
        self.y = bottom + row_height + self.GAP

    def check_boxes(self):
        f, s, rng = self.frame, self.style, self.rng
        for prompt, options in rng.sample(CHECK_PROMPTS, 2):
            points = s.label_points + 2
            baseline = self.y + px(points) * 1.2
            _, x = f.text(self.left, baseline, prompt, s.label_bold, points, s.ink)
            checked = rng.randrange(len(options))
            side = px(points) * 0.85
            for index, option in enumerate(options):
                x += 60
                if x + side + 22 + f.text_width(option, s.label_font, points) > self.right:
                    break
                box_top = baseline - side
                f.rect(x, box_top, x + side, baseline, s.ink, 3)
                if index == checked:
                    f.line(x + 6, box_top + 6, x + side - 6, baseline - 6, s.value_ink, 5)
                    f.line(x + side - 6, box_top + 6, x + 6, baseline - 6, s.value_ink, 5)
                _, x = f.text(x + side + 22, baseline, option, s.label_font, points, s.ink)
            self.y = baseline + px(points) * 0.6
        self.y += self.GAP

    def notes(self):
        """A large box with a label and a handful of typed lines."""
        f, s, rng = self.frame, self.style, self.rng
        top = self.y
        baseline = top + px(s.label_points) + 12
        f.text(self.left + 14, baseline, rng.choice(["Notes", "Remarks", "Special instructions"]),
               s.label_bold, s.label_points, s.ink)
        baseline += px(s.value_points) * 1.5
        text = " ".join(rng.sample(PROSE, 2))
        y = f.paragraph(self.left + 30, baseline, self.right - self.left - 60, text,
                        s.value_font, s.value_points, fill=s.value_ink)
        bottom = y - px(s.value_points) * 0.6
        f.rect(self.left, top, self.right, bottom, s.ink, 3)
        self.y = bottom + self.GAP

    def small_print(self):
        f, s, rng = self.frame, self.style, self.rng
        points = rng.choice([6.5, 7, 7.5])
        text = " ".join(rng.sample(SMALL_PRINT, rng.randint(3, 5)))
        self.y = f.paragraph(self.left, self.y + px(points), self.right - self.left, text,
                             rng.choice([s.label_font, "times", "times-italic", "free-serif"]), points,
                             leading=1.25, fill="#222222") + self.GAP / 2

    def signature(self):
        """Signature and date rules on the left; the right half is kept free for a stamp."""
        f, s, rng = self.frame, self.style, self.rng
        top = self.y
        baseline = top + 150
        middle = self.left + (self.right - self.left) * 0.45
        f.line(self.left, baseline, middle - 300, baseline, s.ink, 3)
        f.line(middle - 250, baseline, middle, baseline, s.ink, 3)
        f.text(self.left, baseline + px(s.label_points) * 1.4, "Authorized signature",
               s.label_font, s.label_points, s.ink)
        f.text(middle - 250, baseline + px(s.label_points) * 1.4, "Date", s.label_font,
               s.label_points, s.ink)
        f.text(middle - 240, baseline - 18, date(rng, "slash"), s.value_font, s.value_points,
               s.value_ink)
        self.stamp_area = (middle + 80, top, self.right, top + self.RESERVED - 80)
        self.y = baseline + px(s.label_points) * 2 + self.GAP

    def add_stamp(self):
        """A coloured stamp, turned or boxed, inside the area the signature row left free."""
        rng = self.rng
        colour = rng.choice(["#c62828", "#1a3fa0", "#6a1b9a", "#b23c17"])
        word = rng.choice(["RECEIVED", "PAID", "APPROVED", "ENTERED", "POSTED"])
        second = date(rng, "long").upper().replace(",", "")
        third = f"BY {rng.choice(FIRST_NAMES)[0]}.{rng.choice(LAST_NAMES)[0]}."
        font = rng.choice(["sans-bold", "arial-bold", "courier-bold", "serif-bold"])
        frame = Frame(self.frame.measurer, 10, 10, "none")
        big, small = 22, 11
        width = max(frame.text_width(word, font, big), frame.text_width(second, font, small)) + 90
        height = px(big) + px(small) * 2.9 + 70
        frame.width, frame.height = math.ceil(width), math.ceil(height)
        frame.rect(8, 8, width - 8, height - 8, colour, 8)
        frame.rect(22, 22, width - 22, height - 22, colour, 3)
        y = 35 + px(big)
        frame.text(width / 2, y, word, font, big, colour, align="center")
        y += px(small) * 1.45
        frame.text(width / 2, y, second, font, small, colour, align="center")
        y += px(small) * 1.3
        frame.text(width / 2, y, third, font, small, colour, align="center")
        angle = rng.choice([0, rng.uniform(-16, -6), rng.uniform(6, 16)])
        x0, y0, x1, y1 = self.stamp_area
        a = math.radians(abs(angle))
        turned_w = width * math.cos(a) + height * math.sin(a)
        turned_h = width * math.sin(a) + height * math.cos(a)
        if turned_w > x1 - x0 or turned_h > y1 - y0:
            return
        centre = (rng.uniform(x0 + turned_w / 2, x1 - turned_w / 2),
                  rng.uniform(y0 + turned_h / 2, y1 - turned_h / 2))
        self.stamp = Stamp(frame, round(angle, 2), (round(centre[0], 1), round(centre[1], 1)))

    def footer(self):
        f, s = self.frame, self.style
        f.text(LETTER[0] / 2, LETTER[1] - self.MARGIN + px(8), "Page 1 of 1", s.label_font, 8,
               s.ink, align="center")


def build_form(rng, measurer, paper):
    """A form: header, then the sections in an order of the page's own, as far as they fit."""
    form = FormBuilder(rng, measurer, paper)
    form.header()
    sections = [form.boxed_fields, form.table, form.underlined_fields, form.check_boxes,
                form.notes, form.small_print]
    middle = sections[1:5]
    rng.shuffle(middle)
    # The most each section can take (the table shortens itself to the room left).
    needs = {form.boxed_fields: 450, form.table: 500, form.underlined_fields: 300,
             form.check_boxes: 260, form.notes: 480, form.small_print: 200}
    for section in [sections[0]] + middle + [sections[5]]:
        if form.room() > needs[section]:
            section()
    # Fill what is left, as busy forms do, with more fields.
    for section in (form.boxed_fields, form.underlined_fields, form.check_boxes):
        if form.room() > needs[section]:
            section()
    if form.room() < 0:
        raise RuntimeError("the sections ran into the signature row")
    form.signature()
    form.add_stamp()
    form.footer()
    return form


# Scan profiles of the forms: (name, PNG size, true dpi, colour, effects).
FORM_PROFILES = [
    ("clean100", (850, 1100), 100, "gray", []),
    ("scan100", (850, 1100), 100, "gray", [("blur", 0.5), ("noise", 0.35)]),
    ("jpeg100", (850, 1100), 100, "rgb", [("noise", 0.25), ("jpeg", 45)]),
    ("soft89", (754, 976), 754 / 8.5, "gray", [("blur", 0.6), ("noise", 0.3), ("jpeg", 55)]),
    ("clean89", (754, 976), 754 / 8.5, "rgb", []),
    ("fax100", (850, 1100), 100, "bilevel", [("noise", 0.2), ("threshold", 70)]),
    ("clean72", (612, 792), 72, "rgb", []),
    ("scan72", (612, 792), 72, "gray", [("blur", 0.4), ("noise", 0.3), ("jpeg", 60)]),
]
PAPERS = ["white", "white", "#f6efdc", "#eef3f8", "#f4f4ec", "#fbf3e4"]


def make_form(name, index, measurer):
    rng = random.Random(f"{SEED}-{name}")
    profile, size, dpi, colour, effects = FORM_PROFILES[index % len(FORM_PROFILES)]
    paper = "white" if colour == "bilevel" else rng.choice(PAPERS)
    form = build_form(rng, measurer, paper)
    if colour == "gray" and form.stamp:
        colour = "rgb"  # keep the stamp's colour: a colour scan
    skew = 0.0 if index % 4 == 0 else round(rng.uniform(-1.5, 1.5), 2)
    return Sheet(form.frame, size, dpi, phys=None if index % 3 == 2 else dpi, colour=colour,
                 effects=effects, stamps=[form.stamp] if form.stamp else [],
                 kind=f"form {profile}", skew=skew)


# ---------------------------------------------------------------- low resolution

def build_letter(rng, measurer, points):
    """A business letter in one font family: letterhead, addresses, prose, closing."""
    regular, bold = rng.choice(SERIF + SANS)
    f = Frame(measurer, *LETTER, "white")
    left, right = 300, LETTER[0] - 300
    y = 260 + px(16)
    f.text(left, y, rng.choice(COMPANIES), bold, 16)
    street, city = address(rng)
    y += px(11)
    f.text(left, y, f"{street}, {city}", regular, 8.5, "#333333")
    f.line(left, y + 30, right, y + 30, "#555555", 3)
    y += px(points) * 4
    f.text(right, y, date(rng, "long"), regular, points, align="right")
    y += px(points) * 2.5
    recipient = person(rng)
    street, city = address(rng)
    for text in (recipient, rng.choice(COMPANIES), street, city):
        f.text(left, y, text, regular, points)
        y += px(points) * 1.3
    y += px(points) * 1.5
    f.text(left, y, f"Dear {recipient.split()[0]},", regular, points)
    y += px(points) * 2.2
    for _ in range(rng.randint(3, 4)):
        if y > LETTER[1] - 900:
            break
        text = " ".join(rng.sample(PROSE, rng.randint(2, 4)))
        y = f.paragraph(left, y, right - left, text, regular, points) + px(points) * 0.9
    y += px(points)
    f.text(left, y, rng.choice(["Yours sincerely,", "Kind regards,", "Sincerely,"]), regular,
           points)
    y += px(points) * 3.5
    f.text(left, y, person(rng), bold, points)
    return f


def build_receipt(rng, measurer, points):
    """A till receipt, 80 mm wide, in a monospace font; its height follows its lines."""
    regular, bold = rng.choice(MONO)
    width = 945
    size = px(points)
    items = rng.sample(RECEIPT_ITEMS, rng.randint(5, 10))
    f = Frame(measurer, width, round(size * (len(items) + 17) * 1.45 + 240), "white")
    left, right, y = 60, width - 60, 80 + size
    f.text(width / 2, y, rng.choice(["CORNER MARKET", "FRESH GROCER", "VALLEY FOODS"]), bold,
           points + 3, align="center")
    street, city = address(rng)
    for text in (street.upper(), city.upper(), f"TEL {field_value(rng, 'Phone')}"):
        y += size * 1.45
        f.text(width / 2, y, text, regular, points, align="center")
    y += size * 1.45
    f.text(left, y, date(rng, "slash"), regular, points)
    f.text(right, y, f"{rng.randint(7, 21):02d}:{rng.randint(0, 59):02d}", regular, points,
           align="right")
    y += size * 0.9
    f.line(left, y, right, y, "#444444", 3)
    total = 0.0
    for item in items:
        y += size * 1.45
        price = rng.randint(59, 2499) / 100
        total += price
        f.text(left, y, item, regular, points)
        f.text(right, y, f"{price:.2f}", regular, points, align="right")
    y += size * 0.9
    f.line(left, y, right, y, "#444444", 3)
    tax = round(total * 0.07, 2)
    for label, value, font in (("SUBTOTAL", total, regular), ("TAX 7%", tax, regular),
                               ("TOTAL", total + tax, bold)):
        y += size * 1.45
        f.text(left, y, label, font, points)
        f.text(right, y, f"{value:.2f}", font, points, align="right")
    y += size * 2.2
    f.text(width / 2, y, "THANK YOU FOR SHOPPING", regular, points, align="center")
    y += size * 1.45
    f.text(width / 2, y, f"RECEIPT {rng.randint(100000, 999999)}", regular, points,
           align="center")
    return f


# Low-resolution pages: (content, true dpi, effects). Each is written three
# times, identical but for pHYs (the true resolution, none, a misleading 300),
# so that what pHYs does can be measured apart from everything else.
LOWRES = [("letter_a", 72, []), ("letter_b", 96, [("noise", 0.25)]),
          ("letter_c", 120, [("blur", 0.4), ("jpeg", 60)]), ("letter_d", 150, [("noise", 0.25)]),
          ("receipt_a", 100, [("blur", 0.4)]), ("receipt_b", 150, [("noise", 0.3)])]
PHYS_KINDS = ["true", "none", "300"]


def content_name(name):
    """The name of what is drawn: the pHYs variants of a page share it (and their pixels)."""
    return name.split("_phys-")[0]


def make_lowres(name, index, measurer):
    content = content_name(name)
    rng = random.Random(f"{SEED}-{content}")
    _, dpi, effects = next(entry for entry in LOWRES if entry[0] == content)
    if content.startswith("receipt"):
        frame = build_receipt(rng, measurer, rng.choice([9, 10, 11]))
    else:
        frame = build_letter(rng, measurer, rng.choice([10, 11, 12]))
    size = (round(frame.width * dpi / RENDER_DPI), round(frame.height * dpi / RENDER_DPI))
    phys = {"true": dpi, "none": None, "300": 300}[name.split("_phys-")[1]]
    return Sheet(frame, size, dpi, phys=phys, colour="gray", effects=effects,
                 transcription=True, kind=f"{content.split('_')[0]} {dpi} dpi")


# Pages fed askew: (name, degrees clockwise).
SKEWS = [("skew_a", 1.5), ("skew_b", -3.0), ("skew_c", 5.0)]


def make_skewed(name, index, measurer):
    """A letter at 150 dpi, turned a little, as a sheet fed askew into a scanner."""
    rng = random.Random(f"{SEED}-{name}")
    frame = build_letter(rng, measurer, rng.choice([10, 11]))
    size = (round(frame.width / 2), round(frame.height / 2))
    return Sheet(frame, size, 150, phys=150, colour="gray", effects=[("noise", 0.2)],
                 transcription=True, kind="skewed letter 150 dpi",
                 skew=dict(SKEWS)[name])


# ---------------------------------------------------------------- backgrounds

# (name, paper, ink, heading ink, dpi, effects)
BACKGROUNDS = [
    ("dark_mode", "#1e1e1e", "#d4d4d4", "#9cdcfe", 96, []),
    ("navy_notice", "#102a43", "#f0f0f0", "#ffd54f", 120, [("noise", 0.2)]),
    ("grey_on_grey", "#8c8c8c", "#5a5a5a", "#464646", 120, [("noise", 0.3)]),
    ("faint_print", "#e6e6e6", "#b4b4b4", "#9a9a9a", 150, [("blur", 0.5)]),
    ("yellow_paper", "#f7e98e", "#1a1a1a", "#7a1f1f", 120, [("noise", 0.3), ("jpeg", 60)]),
    ("pink_paper", "#f4c2c2", "#1d2f6f", "#1d2f6f", 150, []),
    ("white_on_red", "#b71c1c", "#ffffff", "#ffe082", 100, []),
    ("green_on_green", "#cfe8cf", "#5d9b5f", "#2e6b30", 120, [("blur", 0.4)]),
    ("red_on_olive", "#7a8f3a", "#b3261e", "#5a0f0a", 120, []),
    ("gradient", "gradient:#1a1a1a-#e8e8e8", "#8a8a8a", "#777777", 120, []),
]


def build_background_page(rng, measurer, paper, ink, heading_ink, banded):
    """A notice in half-letter format; `banded` adds a dark band and a coloured callout."""
    regular, bold = rng.choice(SANS + SERIF)
    f = Frame(measurer, LETTER[0], LETTER[1] // 2, paper)
    left, right = 220, LETTER[0] - 220
    points = rng.choice([10, 11, 12])
    y = 200
    if banded:
        f.fill_rect(0, 90, LETTER[0], 90 + px(24) * 1.9, "#263238")
        f.text(left, 90 + px(24) * 1.35, "Notice to all tenants", bold, 24, "#ffffff")
        y = 90 + px(24) * 1.9 + px(points) * 2.2
    else:
        f.text(left, y + px(20), rng.choice(["Opening hours", "Important notice",
                                             "Service update", "Visitor information"]),
               bold, 20, heading_ink)
        y += px(20) + px(points) * 2.4
    text = " ".join(rng.sample(PROSE, 4))
    y = f.paragraph(left, y, right - left, text, regular, points, fill=ink)
    if banded:
        top = y
        f.fill_rect(left - 40, top, right + 40, top + px(points) * 4.6, "#fff3c4")
        y = f.paragraph(left, top + px(points) * 1.6, right - left, rng.choice(PROSE),
                        bold, points, fill="#8c1c13")
        y = max(y, top + px(points) * 4.6) + px(points) * 1.4
        y = f.paragraph(left, y, right - left, rng.choice(PROSE), regular, points, fill=ink)
    return f


def make_background(name, index, measurer):
    rng = random.Random(f"{SEED}-{name}")
    if name == "banded":
        frame = build_background_page(rng, measurer, "#fafafa", "#202020", None, True)
        dpi, effects, kind = 120, [("noise", 0.2)], "banded"
    else:
        _, paper, ink, heading, dpi, effects = next(b for b in BACKGROUNDS if b[0] == name)
        frame = build_background_page(rng, measurer, paper, ink, heading, False)
        kind = name.replace("_", " ")
    size = (round(frame.width * dpi / RENDER_DPI), round(frame.height * dpi / RENDER_DPI))
    return Sheet(frame, size, dpi, phys=dpi, colour="rgb", effects=effects, transcription=True,
                 kind=kind)


# ---------------------------------------------------------------- single lines

def make_line(name, index, measurer):
    """One line of text on a 60 px high strip at 300 dpi, as a cropped screenshot of a field."""
    rng = random.Random(f"{SEED}-{name}")
    korean = name.startswith("korean")
    text = (KOREAN_LINES if korean else ENGLISH_LINES)[index]
    font = rng.choice(["gothic", "myeongjo"] if korean else ["arial", "serif", "times", "sans"])
    points = 8.5 if korean else 9
    frame = Frame(measurer, 10, 60, "white")
    width = frame.text_width(text, font, points)
    frame.width = math.ceil(width) + 2 * 14
    _, ascent, descent = measurer.metrics(font, px(points), text.split()[0])
    frame.text(14, round(30 + (ascent - descent) / 2 - 1), text, font, points, "#101010")
    return Sheet(frame, (frame.width, frame.height), RENDER_DPI, phys=RENDER_DPI, colour="gray",
                 transcription=True, langs="kor" if korean else "eng",
                 kind="korean line" if korean else "english line")


# ---------------------------------------------------------------- till receipts

TAX_FLAGS = ["A", "A", "B", "E"]
# A barcode digit: two bars and two spaces, 1 to 4 modules each, 7 modules in all.
DIGIT_WIDTHS = [w for w in itertools.product(range(1, 5), repeat=4) if sum(w) == 7]


def build_till_receipt(rng, measurer, regular, bold, points, width, barcode):
    """A till receipt: items with their prices in a right-aligned column beside them
    (a quantity line under items bought more than once), dashed separators, totals
    and, with `barcode`, a barcode drawn as bars (no words) over its number.

    The frame's height follows its lines.
    """
    f = Frame(measurer, width, 10, "white")
    size = px(points)
    step = size * 1.45
    left, right = 50, width - 50
    flag_x = right  # tax flag letters at the right edge
    price_x = right - f.text_width("W", regular, points) * 2.2
    dash = f.text_width("-", regular, points)
    y = 70 + size * 1.2
    f.text(width / 2, y, rng.choice(["CORNER MARKET", "FRESH GROCER", "VALLEY FOODS",
                                     "HILLTOP HARDWARE", "BAYSIDE PHARMACY"]), bold, points + 3,
           align="center")
    street, city = address(rng)
    for text in (street.upper(), city.upper(), f"TEL {field_value(rng, 'Phone')}"):
        y += step
        f.text(width / 2, y, text, regular, points, align="center")
    y += step * 1.3
    f.text(left, y, date(rng, "slash"), regular, points)
    f.text(right, y, f"{rng.randint(7, 21):02d}:{rng.randint(0, 59):02d}", regular, points,
           align="right")
    y += step
    f.text(left, y, f"CASHIER {rng.randint(1, 9)}", regular, points)
    f.text(right, y, f"TRN {rng.randint(1000, 9999)}", regular, points, align="right")
    y += size * 0.8
    f.dashed_line(left, right, y, dash * 0.6, dash * 0.4)
    total = 0.0
    for item in rng.sample(RECEIPT_ITEMS, rng.randint(6, 10)):
        y += step
        quantity = rng.choice([1, 1, 1, 2, 3, 4])
        unit = rng.randint(59, 1299) / 100
        amount = quantity * unit
        total += amount
        f.text(left, y, item, regular, points)
        f.text(price_x, y, f"{amount:.2f}", regular, points, align="right")
        f.text(flag_x, y, rng.choice(TAX_FLAGS), regular, points, align="right")
        if quantity > 1:
            y += step
            f.text(left + dash * 3, y, f"{quantity} x {unit:.2f}", regular, points)
    y += size * 0.8
    f.dashed_line(left, right, y, dash * 0.6, dash * 0.4)
    tax = round(total * 0.07, 2)
    paid = math.ceil((total + tax) / 10) * 10
    rows = [("SUBTOTAL", total, regular), ("TAX A 7.0%", tax, regular),
            ("TOTAL", total + tax, bold), ("CASH", paid, regular),
            ("CHANGE", paid - total - tax, regular)]
    for index, (label, value, font) in enumerate(rows):
        y += step
        f.text(left, y, label, font, points)
        f.text(price_x, y, f"{value:.2f}", font, points, align="right")
        if index == 2:
            y += size * 0.8
            f.dashed_line(left, right, y, dash * 0.6, dash * 0.4)
    y += size * 0.8
    f.dashed_line(left, right, y, dash * 0.6, dash * 0.4)
    y += step * 1.4
    f.text(width / 2, y, rng.choice(["THANK YOU FOR SHOPPING", "THANK YOU COME AGAIN",
                                     "KEEP YOUR RECEIPT"]), regular, points, align="center")
    if barcode:
        # Laid out as EAN-13: guards, and two bars and two spaces of 7 modules a digit.
        digits = "".join(str(rng.randint(0, 9)) for _ in range(13))
        widths = [1, 1, 1]
        for position in range(12):
            widths += list(rng.choice(DIGIT_WIDTHS))
            if position == 5:
                widths += [1, 1, 1, 1, 1]
        widths += [1, 1, 1]
        module = 6 if width > 800 else 5
        bar_width = sum(widths) * module
        top = y + size * 1.2
        f.bars(width / 2 - bar_width / 2, top, top + 130, widths, module)
        y = top + 130 + size * 1.25
        f.text(width / 2, y, digits, regular, points - 1, align="center")
    f.height = round(y + size + 80)
    return f


# (name, font family, points, width at 300 dpi (80 or 58 mm), true dpi, barcode, paper,
#  effects, skew)
TILL_RECEIPTS = [
    ("till_a", MONO[0], 10, 945, 200, True, "white", [], 0.0),
    ("till_b", ("sans-cond", "sans-bold"), 9, 685, 150, True, "white",
     [("blur", 0.5), ("noise", 0.3)], 0.0),
    ("till_c", MONO[1], 10, 945, 300, True, "#f3f1ea", [("jpeg", 50)], 0.0),
    ("till_d", MONO[2], 11, 945, 150, False, "white", [("noise", 0.25)], 1.2),
]


def make_till_receipt(name, index, measurer):
    rng = random.Random(f"{SEED}-{name}")
    _, (regular, bold), points, width, dpi, barcode, paper, effects, skew = TILL_RECEIPTS[index]
    frame = build_till_receipt(rng, measurer, regular, bold, points, width, barcode)
    frame.background = paper
    size = (round(frame.width * dpi / RENDER_DPI), round(frame.height * dpi / RENDER_DPI))
    return Sheet(frame, size, dpi, phys=dpi, colour="gray", effects=effects, transcription=True,
                 kind=f"till receipt {dpi} dpi" + (", barcode" if barcode else ""), skew=skew)


# Dot-matrix receipts: (name, bold monospace font, points, true dpi, dot pitch at that
# resolution, fade on the left and on the right in %, effects after, barcode).
DOT_MATRIX = [
    ("dotmatrix_a", "mono-bold", 10, 300, 4, 45, 55, [("blur", 0.5), ("noise", 0.2)], False),
    ("dotmatrix_b", "courier-bold", 11, 300, 4, 62, 72, [("noise", 0.3)], False),
    ("dotmatrix_c", "mono-bold", 11, 200, 3, 40, 50, [("blur", 0.4)], True),
    ("dotmatrix_d", "free-mono-bold", 11, 300, 4, 30, 68, [("jpeg", 60)], False),
]


def make_dot_matrix(name, index, measurer):
    """A till receipt printed by a dot-matrix head with a worn ribbon: dotted, faded strokes.

    The dots are drawn after scaling from a grid over the ink, so a word's ink
    may end up to a dot pitch inside or outside its box.
    """
    rng = random.Random(f"{SEED}-{name}")
    _, font, points, dpi, pitch, fade_left, fade_right, effects, barcode = DOT_MATRIX[index]
    frame = build_till_receipt(rng, measurer, font, font, points, 945, barcode)
    size = (round(frame.width * dpi / RENDER_DPI), round(frame.height * dpi / RENDER_DPI))
    return Sheet(frame, size, dpi, phys=dpi, colour="gray",
                 effects=[("dots", pitch), ("fade", fade_left, fade_right)] + effects,
                 transcription=True, kind=f"dot-matrix receipt {dpi} dpi, faded "
                                          f"{fade_left}-{fade_right}%")


# ---------------------------------------------------------------- tiny scans

# Height of the capitals over the em of the fonts tiny pages use.
CAP_HEIGHT = {"arial": 0.716, "arial-bold": 0.716, "sans": 0.729, "sans-bold": 0.729,
              "times": 0.662, "times-bold": 0.662}
TINY_CAPS = 9  # pixels


def build_card(rng, measurer):
    """A business card, 3.5 x 2 in."""
    f = Frame(measurer, 1050, 600, "#fbfbf8")
    who = person(rng)
    y = 120
    f.text(70, y, who, "arial-bold", 12)
    y += px(12) * 1.3
    f.text(70, y, rng.choice(["Sales Manager", "Account Executive", "Head of Purchasing",
                              "Office Administrator"]), "arial", 9, "#333333")
    y += px(9) * 2.2
    f.text(70, y, rng.choice(COMPANIES), "arial-bold", 9)
    street, city = address(rng)
    for text in (street, city, f"Tel. {field_value(rng, 'Phone')}",
                 f"{who.split()[0].lower()}@example.com"):
        y += px(9) * 1.35
        f.text(70, y, text, "arial", 9)
    return f


def build_tiny_notice(rng, measurer):
    """A short notice in a sans serif: a heading and two paragraphs."""
    f = Frame(measurer, LETTER[0], LETTER[1] // 2, "white")
    left, right = 200, LETTER[0] - 200
    y = 180 + px(14)
    f.text(left, y, rng.choice(["Important notice", "Service update", "Visitor information"]),
           "sans-bold", 14)
    y += px(10) * 2.2
    for _ in range(2):
        y = f.paragraph(left, y, right - left, " ".join(rng.sample(PROSE, 3)), "sans", 10)
        y += px(10) * 0.8
    f.height = round(y + 120)
    return f


def build_price_list(rng, measurer):
    """A price list: items on the left, prices right-aligned in a column, in a serif."""
    f = Frame(measurer, 1500, 10, "white")
    y = 120 + px(14)
    f.text(750, y, "PRICE LIST", "times-bold", 14, align="center")
    y += px(11) * 1.2
    for item in rng.sample(ITEMS, 12):
        y += px(11) * 1.5
        f.text(100, y, item, "times", 11)
        f.text(1400, y, money(rng.randint(99, 25000) / 100), "times", 11, align="right")
    f.height = round(y + 140)
    return f


# (name, builder, the font of its body text, its body size in points, colour, effects)
TINY = [("tiny_card", build_card, "arial", 9, "rgb", [("jpeg", 50)]),
        ("tiny_notice", build_tiny_notice, "sans", 10, "gray", [("blur", 0.3), ("noise", 0.2)]),
        ("tiny_list", build_price_list, "times", 11, "gray", [])]


def make_tiny(name, index, measurer):
    """A small page scanned so small that the capitals of its body text are 9 px tall."""
    rng = random.Random(f"{SEED}-{name}")
    _, builder, font, points, colour, effects = TINY[index]
    frame = builder(rng, measurer)
    scale = TINY_CAPS / (CAP_HEIGHT[font] * px(points))
    size = (round(frame.width * scale), round(frame.height * scale))
    dpi = RENDER_DPI * scale
    return Sheet(frame, size, dpi, phys=round(dpi), colour=colour, effects=effects,
                 transcription=True, kind=f"tiny scan, capitals {TINY_CAPS} px")


# ---------------------------------------------------------------- hollow type

def build_hollow(rng, measurer, font, points, stroke, solid_body):
    """Outlined (hollow) monospace type: a heading, a listing, and a short paragraph.

    With `solid_body` only the heading and the listing's codes are hollow.
    """
    f = Frame(measurer, LETTER[0], 10, "white")
    left, right = 200, LETTER[0] - 200
    size = px(points)
    y = 160 + px(points * 1.8)
    f.text(left, y, rng.choice(["SHIPPING MANIFEST", "PARTS LIST", "ORDER SUMMARY"]), font,
           points * 1.8, stroke=stroke * 1.4)
    y += size * 1.2
    for item in rng.sample(ITEMS, 8):
        y += size * 1.5
        code = f"{rng.choice('ABKMRT')}{rng.randint(1000, 9999)}"
        f.text(left, y, code, font, points, stroke=stroke)
        x = left + f.text_width("X" * 8, font, points)
        f.text(x, y, item.upper(), font, points, stroke=None if solid_body else stroke)
        f.text(right, y, str(rng.randint(1, 40)), font, points, align="right",
               stroke=None if solid_body else stroke)
    y += size * 2.4
    y = f.paragraph(left, y, right - left, " ".join(rng.sample(PROSE, 2)), font, points,
                    stroke=None if solid_body else stroke)
    f.height = round(y + 150)
    return f


# (name, font, points, outline width at 300 dpi, true dpi, solid body, effects)
HOLLOW = [("hollow_a", "courier", 14, 2, 300, False, []),
          ("hollow_b", "mono", 11, 1.5, 200, False, [("noise", 0.2)]),
          ("hollow_c", "free-mono", 16, 2, 150, True, [("blur", 0.4)])]


def make_hollow(name, index, measurer):
    rng = random.Random(f"{SEED}-{name}")
    _, font, points, stroke, dpi, solid_body, effects = HOLLOW[index]
    frame = build_hollow(rng, measurer, font, points, stroke, solid_body)
    size = (round(frame.width * dpi / RENDER_DPI), round(frame.height * dpi / RENDER_DPI))
    return Sheet(frame, size, dpi, phys=dpi, colour="gray", effects=effects, transcription=True,
                 kind=f"hollow monospace {points} pt {dpi} dpi" + (
                     ", solid body" if solid_body else ""))


# ---------------------------------------------------------------- magazine columns

MAGAZINE_PROSE = [
    "The harbour town wakes early, long before the first ferry leaves the pier.",
    "Fishing boats return with the tide, and the market fills with voices and crates.",
    "Most visitors arrive in summer, but the quiet months have a charm of their own.",
    "A narrow lane climbs from the square to the old lighthouse on the headland.",
    "From the top the view stretches across the bay to the islands in the west.",
    "The keeper's cottage is now a small museum run by volunteers from the village.",
    "Inside, old charts and brass instruments tell the story of the coast.",
    "In the afternoon the light changes quickly and the sea turns from grey to green.",
    "Local bakers still make the dark rye bread that sailors once carried on long trips.",
    "The recipe has hardly changed in a hundred years, according to the owner.",
    "Several families have farmed the hills above the town for generations.",
    "Their sheep graze on steep fields divided by walls of loose grey stone.",
    "Walking paths follow the cliffs for miles, with benches at the best viewpoints.",
    "The weather can change in minutes, so walkers should carry a warm coat.",
    "In the evening the harbour restaurants serve fish caught the same morning.",
    "A festival of music and boats takes place on the last weekend of July.",
    "Crews from nearby villages race their rowing boats across the bay.",
    "The winners receive a silver cup that has been handed on since the war.",
    "Children gather on the sea wall to watch the races and cheer for their cousins.",
    "The town council has restored the stone bridge that crosses the river mouth.",
    "New signs explain how the bridge was built and why it was almost lost.",
    "Engineers found that the foundations had been weakened by winter storms.",
    "Repairs took two years and used stone from the original quarry.",
    "The railway station, closed for decades, has reopened as a café and gallery.",
    "Paintings of the coast by local artists hang beside old timetables.",
    "Trains no longer stop here, but buses connect the town with the city twice a day.",
    "Many residents welcome the visitors, though some worry about rising house prices.",
    "Young families find it harder to stay as more houses become holiday homes.",
    "The school has fewer pupils each year, and the teachers fear for its future.",
    "A new plan aims to build affordable homes on land owned by the council.",
    "Work on the first twenty houses is expected to begin next spring.",
    "Meanwhile the library runs evening classes in cooking, sailing and local history.",
    "The sailing class is the most popular and is usually full within a day.",
    "Instructors teach the basics in the sheltered water behind the breakwater.",
    "Older pupils may join the crew of the lifeboat once they are eighteen.",
    "The lifeboat station has saved hundreds of lives since it opened.",
    "Its crew are volunteers who leave their work the moment the pager sounds.",
    "Donations from visitors pay for most of the equipment and training.",
    "On a clear night the stars are bright enough to read the harbour signs.",
    "Few places on the coast offer such a mix of work, history and calm.",
]
MAGAZINE_HEADLINES = ["Life by the Harbour: A Year on the Northern Coast",
                      "Where the River Meets the Sea",
                      "The Quiet Season in a Working Town",
                      "Bread, Boats and the Long Summer Evenings"]
MAGAZINE_SUBHEADS = ["Early mornings", "On the water", "The old station", "A town that works",
                     "Looking ahead", "Walking the cliffs"]


def build_magazine(rng, measurer, columns, rules, photo):
    """A magazine page: a headline and a standfirst across the columns, then justified
    prose flowing down column after column, with subheads and, with `photo`, a picture
    (a grey box) and its caption at the top of the last column.

    The transcription follows the reading order: folio, headline, standfirst,
    byline, then the columns one after the other.
    """
    body, body_bold = rng.choice(SERIF[:3])
    f = Frame(measurer, *LETTER, rng.choice(["white", "#fbfaf6"]))
    left, right = 200, LETTER[0] - 200
    gutter = 75 if columns == 2 else 60
    width = (right - left - gutter * (columns - 1)) / columns
    points = rng.choice([9.5, 10]) if columns == 3 else rng.choice([10, 10.5])
    size = px(points)
    leading = size * 1.3
    y = 150 + px(8)
    f.text(left, y, rng.choice(["TRAVEL", "COAST AND COUNTRY", "PLACES"]), "sans-bold", 8,
           "#8c1c13")
    f.text(right, y, f"Page {rng.randint(12, 96)}", "sans", 8, "#444444", align="right")
    f.line(left, y + 25, right, y + 25, "#888888", 2)
    y += 25 + px(30) * 1.4
    y = f.paragraph(left, y, right - left, rng.choice(MAGAZINE_HEADLINES), body_bold, 30,
                    leading=1.15)
    y += px(13) * 0.3
    y = f.paragraph(left, y, right - left, " ".join(rng.sample(MAGAZINE_PROSE, 2)),
                    "times-italic", 13, leading=1.3, fill="#333333")
    f.text(left, y + px(9) * 0.3, f"By {person(rng)}", "sans-bold", 9)
    y += px(9) * 1.5
    f.line(left, y, right, y, "black", 3)
    top = y + 40 + size
    bottom = LETTER[1] - 200

    pool = []

    def sentence():
        if not pool:
            pool.extend(rng.sample(MAGAZINE_PROSE + PROSE, len(MAGAZINE_PROSE + PROSE)))
        return pool.pop()

    subheads = rng.sample(MAGAZINE_SUBHEADS, len(MAGAZINE_SUBHEADS))
    column, y = 0, top
    x = left
    words, first = [], True  # words left of the paragraph being set; its first line?
    space = measurer.space(body, size)
    paragraphs = 0
    while True:
        if column == columns - 1 and photo and y == top:
            # The picture and its caption head the last column.
            f.fill_rect(x, y - size, x + width, y - size + width * 0.7, "#9aa3ab")
            y += width * 0.7 + px(8) * 0.4
            y = f.paragraph(x, y, width, rng.choice(MAGAZINE_PROSE), "times-italic", 8,
                            leading=1.25, fill="#333333") + leading * 0.6
        if not words:
            paragraphs += 1
            if paragraphs % 4 == 0 and subheads and y + leading * 3 < bottom:
                y += leading * 0.5
                f.text(x, y, subheads.pop(), "sans-bold", points)
                y += leading * 1.1
            words = " ".join(sentence() for _ in range(rng.randint(3, 5))).split()
            first = True
        indent = size * 1.5 if first and paragraphs > 1 else 0
        line = [words.pop(0)]
        while words and (sum(measurer.width(body, size, w) for w in line + [words[0]])
                         + space * len(line)) <= width - indent:
            line.append(words.pop(0))
        if words:
            f.justified(x + indent, y, line, width - indent, body, points)
        else:
            f.text(x + indent, y, " ".join(line), body, points)  # a paragraph's last line
        first = False
        y += leading
        if not words:
            y += leading * 0.3
        if y > bottom:
            if rules and column < columns - 1:
                f.line(x + width + gutter / 2, top - size, x + width + gutter / 2, bottom - size,
                       "#777777", 2)
            column += 1
            if column == columns:
                break
            x += width + gutter
            y = top
    return f


# (name, columns, true dpi, rules between columns, photo, colour, effects)
MAGAZINES = [("columns2_a", 2, 300, False, False, "gray", []),
             ("columns3_a", 3, 200, True, True, "gray", [("noise", 0.2)]),
             ("columns2_b", 2, 150, False, True, "gray", [("blur", 0.4), ("noise", 0.25)]),
             ("columns3_b", 3, 250, False, False, "rgb", [("jpeg", 70)])]


def make_magazine(name, index, measurer):
    rng = random.Random(f"{SEED}-{name}")
    _, columns, dpi, rules, photo, colour, effects = MAGAZINES[index]
    frame = build_magazine(rng, measurer, columns, rules, photo)
    size = (round(frame.width * dpi / RENDER_DPI), round(frame.height * dpi / RENDER_DPI))
    return Sheet(frame, size, dpi, phys=dpi, colour=colour, effects=effects, transcription=True,
                 kind=f"magazine {columns} columns {dpi} dpi")


# ---------------------------------------------------------------- tables

TABLE_TITLES = ["STOCK REPORT", "STAFF ROSTER", "DELIVERY SCHEDULE", "PRICE SCHEDULE"]
DEPARTMENTS = ["Sales", "Stores", "Accounts", "Plant 2", "Transport", "Office", "Service"]


def build_table_page(rng, measurer, pitch, grid):
    """A table page: fields far apart on one line, typed values sitting on their rules, and
    a grid of short cells (numbers, names) under a halftone-shaded header row.

    With `grid` every cell is ruled; otherwise only the rows are.
    """
    label_font, label_bold = rng.choice(SANS)
    value_font = rng.choice(rng.choice([MONO, SANS, SERIF]))[0]
    f = Frame(measurer, LETTER[0], 10, "white")
    left, right = 170, LETTER[0] - 170
    points = rng.choice([9, 10, 11])
    size = px(points)
    y = 150 + px(16)
    f.text(left, y, rng.choice(TABLE_TITLES), label_bold, 16)
    f.text(right, y, rng.choice(COMPANIES), label_font, 9, "#333333", align="right")
    y += size * 2.4
    # Two fields far apart on one line, no rules.
    f.text(left, y, f"Name: {person(rng)}", value_font, points)
    f.text(right, y, f"Date: {date(rng, 'slash')}", value_font, points, align="right")
    # Typed values whose baseline lies on the rule, two rows of two.
    for row in range(2):
        y += size * 2.2
        for column, label in enumerate(rng.sample(["Department", "Reference", "Checked by",
                                                   "Location", "Phone", "Shift"], 2)):
            x0 = left + column * (right - left) / 2
            _, end = f.text(x0, y, f"{label}:", label_bold, points)
            if label == "Department" or label == "Location":
                value = rng.choice(DEPARTMENTS)
            elif label == "Checked by":
                value = person(rng)
            else:
                value = field_value(rng, label)
            f.line(end + 15, y + 1, x0 + (right - left) / 2 - 60, y + 1, "black", 3)
            f.text(end + 35, y, value, value_font, points)
    y += size * 2.2
    columns = [("No.", 0.07, "right"), ("Name", 0.25, "left"), ("Dept.", 0.15, "left"),
               ("Code", 0.12, "left"), ("Qty", 0.10, "right"), ("Price", 0.15, "right"),
               ("Total", 0.16, "right")]
    edges = [left]
    for _, share, _ in columns:
        edges.append(edges[-1] + share * (right - left))
    row_height = size * 1.9
    rows = []
    for number in range(rng.randint(10, 14)):
        quantity, price = rng.randint(1, 60), rng.randint(99, 9999) / 100
        rows.append([str(number + 1), f"{rng.choice(FIRST_NAMES)[0]}. {rng.choice(LAST_NAMES)}",
                     rng.choice(DEPARTMENTS), f"{rng.choice('ABKMRT')}{rng.randint(100, 999)}",
                     str(quantity), money(price), money(quantity * price)])
    top = y
    f.halftone(left, top, right, top + row_height, pitch, pitch * 0.21)
    for index, row in enumerate([[c[0] for c in columns]] + rows):
        baseline = top + row_height * (index + 0.68)
        font = label_bold if index == 0 else value_font
        for (_, _, align), x0, x1, text in zip(columns, edges, edges[1:], row):
            fitted = points
            while f.text_width(text, font, fitted) > x1 - x0 - 36:
                fitted -= 0.5
            f.text(x0 + 18 if align == "left" else x1 - 18, baseline, text, font, fitted,
                   align=align)
    bottom = top + row_height * (len(rows) + 1)
    for index in range(len(rows) + 2):
        f.line(left, top + row_height * index, right, top + row_height * index, "black", 3)
    for x in (edges if grid else [left, right]):
        f.line(x, top, x, bottom, "black", 3)
    y = bottom + size * 2.5
    f.text(left, y, "Figures are in dollars and include delivery.", label_font, 8, "#333333")
    f.height = round(y + 150)
    return f


# (name, halftone pitch at 300 dpi, grid, true dpi, colour, effects)
TABLES = [("table_a", 10, True, 300, "gray", []),
          ("table_b", 12, False, 200, "gray", [("noise", 0.25)]),
          ("table_c", 9, True, 150, "gray", [("blur", 0.4), ("jpeg", 60)]),
          ("table_d", 12, True, 100, "gray", [("blur", 0.3)]),
          ("table_e", 10, False, 100, "bilevel", [("noise", 0.2), ("threshold", 60)])]


def make_table(name, index, measurer):
    rng = random.Random(f"{SEED}-{name}")
    _, pitch, grid, dpi, colour, effects = TABLES[index]
    frame = build_table_page(rng, measurer, pitch, grid)
    size = (round(frame.width * dpi / RENDER_DPI), round(frame.height * dpi / RENDER_DPI))
    return Sheet(frame, size, dpi, phys=dpi, colour=colour, effects=effects,
                 kind=f"table, halftone header, {'grid' if grid else 'rows ruled'} {dpi} dpi")


# ---------------------------------------------------------------- the set

def page_list():
    """Every page of the set: (folder, name, maker, index)."""
    pages = [("forms", f"form_{i:02d}", make_form, i) for i in range(16)]
    pages += [("lowres", f"{content}_phys-{kind}", make_lowres, i)
              for i, (content, _, _) in enumerate(LOWRES) for kind in PHYS_KINDS]
    pages += [("skew", name, make_skewed, i) for i, (name, _) in enumerate(SKEWS)]
    pages += [("backgrounds", b[0], make_background, i) for i, b in enumerate(BACKGROUNDS)]
    pages.append(("backgrounds", "banded", make_background, len(BACKGROUNDS)))
    pages += [("lines", f"korean_{i}", make_line, i) for i in range(2)]
    pages += [("lines", f"english_{i}", make_line, i) for i in range(4)]
    pages += [("receipts", entry[0], make_till_receipt, i)
              for i, entry in enumerate(TILL_RECEIPTS)]
    pages += [("dotmatrix", entry[0], make_dot_matrix, i) for i, entry in enumerate(DOT_MATRIX)]
    pages += [("tiny", entry[0], make_tiny, i) for i, entry in enumerate(TINY)]
    pages += [("hollow", entry[0], make_hollow, i) for i, entry in enumerate(HOLLOW)]
    pages += [("columns", entry[0], make_magazine, i) for i, entry in enumerate(MAGAZINES)]
    pages += [("tables", entry[0], make_table, i) for i, entry in enumerate(TABLES)]
    pages += language_pages.page_list(language_pages.make_language_page)
    return pages


def write_index(output, rows):
    """INDEX.md: one row a page, so a reader sees what each page is and its pHYs."""
    lines = ["# Generated pages of the quality benchmark", "",
             "Made by bench/make_pages.py; boxes known by construction. `dpi` is what the",
             "request sends (300, as hosts do); `true dpi` is the page's real resolution;",
             "`pHYs` says what the PNG's pHYs chunk claims.", "",
             "| page | size | kind | true dpi | pHYs | skew | colour | effects | words |",
             "|---|---|---|---|---|---|---|---|---|"]
    for row in sorted(rows, key=lambda r: r["page"]):
        effects = ", ".join(" ".join(str(v) for v in e) for e in row["effects"]) or "-"
        lines.append(f"| {row['page']} | {row['size']} | {row['kind']} | {row['true_dpi']:g} | "
                     f"{row['phys']} | {row['skew']:g} | {row['colour']} | {effects} | {row['words']} |")
    with open(os.path.join(output, "INDEX.md"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", help="folder for the pages (created; keep it out of git)")
    parser.add_argument("--only", help="make only the pages whose folder/name contains this")
    parser.add_argument("--jobs", type=int, default=2, help="pages made at once (default 2)")
    args = parser.parse_args()
    if not shutil.which(convert_command()):
        sys.exit("ImageMagick's convert is not installed")
    for font in FONT_FILES:
        if not os.path.exists(font_path(font)):
            sys.exit(f"font {font_path(font)} is missing (see bench/make_pages.sh)")

    output = os.path.abspath(args.output)
    measurer = Measurer()
    pages = [p for p in page_list() if not args.only or args.only in f"{p[0]}/{p[1]}"]
    if any(p[0] == language_pages.FOLDER for p in pages):
        if not shutil.which("text2image"):
            sys.exit("text2image is not installed (see bench/make_pages.sh)")
        for package, path in language_pages.FONT_PACKAGES.items():
            if not os.path.exists(path):
                sys.exit(f"{path} is missing: install {package} (see bench/make_pages.sh)")

    def make(page):
        folder, name, maker, index = page
        os.makedirs(os.path.join(output, folder), exist_ok=True)
        if maker is language_pages.make_language_page:
            row = maker(output, name, index, convert_command())
            print(f"  {folder}/{name}: {row['size']}, {row['words']} words", file=sys.stderr)
            return row
        sketch = Sketch(measurer)
        maker(name, index, sketch)
        sketch.measure_notes()
        sheet = maker(name, index, measurer)
        row = write_sheet(sheet, os.path.join(output, folder), name,
                          seed=random.Random(f"{SEED}-{content_name(name)}-noise").randint(
                              1, 10 ** 6))
        print(f"  {folder}/{name}: {row['size']}, {row['words']} words", file=sys.stderr)
        return row

    with ThreadPoolExecutor(max(1, args.jobs)) as pool:
        rows = list(pool.map(make, pages))
    if not args.only:
        write_index(output, rows)
    print(f"{len(rows)} pages in {output}")


if __name__ == "__main__":
    main()
