"""The languages kind of the generated page set (bench/make_pages.py).

For every language the helper maps, a short page of prose (five lines) and a
single text line, drawn by `text2image` (Debian's tesseract-ocr tools) from
fonts Debian ships, black on white. Pages are drawn at 300 dpi; the pages of
every third language and the lines of every other one are drawn at 300 dpi
and scaled down to 150 dpi, grey at the edges as a scan is. The request still
says 300 dpi, as hosts send; pHYs tells the true resolution. Each page also
comes scanned (NAME_scan): at 165 dpi, turned 0.8 degrees, blurred, with
seeded noise and its greys spread, as a page from a book scanner. A longer
page (NAME_book) sets the page's lines, the single line and the page's lines
again in reverse order, eleven lines, in the line's font at 9 points (the
page's where text2image cannot draw every character in it), and
scans it at 300 dpi turned half a degree the other way: smaller text in a
second font, as a book page, with more lines for the layout analysis.

The prose was written for this set. `text2image` reflows what does not fit,
and drops words its font cannot draw: the page is checked to carry every
character of its text on as many lines as the text has, so the transcription
(NAME.gt.txt, one line a line) is what was drawn. No word boxes are written:
the pages measure reading, not detection.
"""

import collections
import json
import os
import subprocess
import tempfile

# Language code: (page font, line font, page lines, single line). Fonts are
# Pango names as text2image lists them (--list_available_fonts).
LANGUAGES = {
    "eng": ("Liberation Serif", "DejaVu Sans", [
        "The river was low that summer, and the boats stayed in the harbour.",
        "Every morning the baker opened his shop before the sun came up.",
        "Children ran along the wall to watch the fishermen mend their nets.",
        "By noon the square was full of voices, carts and the smell of bread.",
        "In the evening a cool wind came down from the hills behind the town.",
    ], "Please return the signed form to the office by Friday."),
    "rus": ("DejaVu Serif", "Liberation Sans", [
        "Летом река обмелела, и лодки остались в гавани.",
        "Каждое утро пекарь открывал свою лавку ещё до рассвета.",
        "Дети бегали вдоль стены и смотрели, как рыбаки чинят сети.",
        "К полудню площадь наполнялась голосами, телегами и запахом хлеба.",
        "Вечером с холмов за городом спускался прохладный ветер.",
    ], "Пожалуйста, верните подписанную форму в офис до пятницы."),
    "jpn": ("IPAGothic", "IPAPGothic", [
        "その夏、川の水は少なく、船は港にとどまっていた。",
        "毎朝、パン屋は日が昇る前に店を開けた。",
        "子どもたちは壁に沿って走り、漁師が網を直すのを見ていた。",
        "昼になると、広場は人の声とパンの香りでいっぱいになった。",
        "夕方には、町の後ろの山から涼しい風が吹いてきた。",
    ], "署名した書類を金曜日までに事務所へ返送してください。"),
    "kor": ("NanumMyeongjo", "NanumGothic", [
        "그해 여름에는 강물이 줄어서 배들이 항구에 머물렀다.",
        "빵집 주인은 매일 아침 해가 뜨기 전에 가게 문을 열었다.",
        "아이들은 담을 따라 달리며 어부들이 그물을 고치는 것을 구경했다.",
        "정오가 되면 광장은 사람들의 목소리와 빵 냄새로 가득했다.",
        "저녁이면 마을 뒤 언덕에서 시원한 바람이 내려왔다.",
    ], "서명한 서류를 금요일까지 사무실로 보내 주십시오."),
    "ara": ("Noto Naskh Arabic", "Noto Sans Arabic", [
        "كان النهر منخفضا في ذلك الصيف وبقيت القوارب في الميناء.",
        "كل صباح كان الخباز يفتح متجره قبل شروق الشمس.",
        "ركض الأطفال على طول الجدار ليشاهدوا الصيادين وهم يصلحون شباكهم.",
        "عند الظهر امتلأت الساحة بالأصوات ورائحة الخبز.",
        "وفي المساء هبت ريح باردة من التلال خلف المدينة.",
    ], "يرجى إعادة النموذج الموقع إلى المكتب قبل يوم الجمعة."),
    "heb": ("FreeSerif", "DejaVu Sans", [
        "באותו קיץ הנהר היה נמוך והסירות נשארו בנמל.",
        "בכל בוקר פתח האופה את החנות שלו לפני הזריחה.",
        "הילדים רצו לאורך החומה כדי לראות את הדייגים מתקנים את הרשתות.",
        "בצהריים הכיכר הייתה מלאה בקולות ובריח של לחם.",
        "בערב ירדה רוח קרירה מן הגבעות שמאחורי העיר.",
    ], "נא להחזיר את הטופס החתום למשרד עד יום שישי."),
    "hin": ("Noto Sans Devanagari", "Lohit Devanagari", [
        "उस गर्मी में नदी का पानी कम था और नावें बंदरगाह में रुकी रहीं।",
        "हर सुबह नानबाई सूरज निकलने से पहले अपनी दुकान खोलता था।",
        "बच्चे दीवार के साथ दौड़ते और मछुआरों को जाल ठीक करते देखते थे।",
        "दोपहर तक चौक आवाज़ों और रोटी की खुशबू से भर जाता था।",
        "शाम को शहर के पीछे की पहाड़ियों से ठंडी हवा आती थी।",
    ], "कृपया हस्ताक्षर किया हुआ फ़ॉर्म शुक्रवार तक कार्यालय में लौटा दें।"),
    "mar": ("Lohit Devanagari", "Noto Serif Devanagari", [
        "त्या उन्हाळ्यात नदीचे पाणी कमी होते आणि होड्या बंदरातच थांबल्या.",
        "रोज सकाळी बेकरीवाला सूर्य उगवण्यापूर्वी आपले दुकान उघडत असे.",
        "मुले भिंतीच्या कडेने धावत आणि कोळ्यांना जाळी दुरुस्त करताना पाहत.",
        "दुपारपर्यंत चौक लोकांच्या आवाजाने आणि भाकरीच्या वासाने भरून जाई.",
        "संध्याकाळी गावामागच्या टेकड्यांवरून थंड वारा येत असे.",
    ], "कृपया सही केलेला अर्ज शुक्रवारपर्यंत कार्यालयात परत करा."),
    "guj": ("Noto Sans Gujarati", "Lohit Gujarati", [
        "તે ઉનાળામાં નદીમાં પાણી ઓછું હતું અને હોડીઓ બંદરમાં જ રહી.",
        "દરરોજ સવારે બેકરીવાળો સૂરજ ઊગે તે પહેલાં દુકાન ખોલતો.",
        "બાળકો દીવાલ સાથે દોડતાં અને માછીમારોને જાળ સાંધતા જોતાં.",
        "બપોર સુધીમાં ચોક અવાજો અને રોટલીની સુગંધથી ભરાઈ જતો.",
        "સાંજે શહેરની પાછળની ટેકરીઓ પરથી ઠંડો પવન આવતો.",
    ], "કૃપા કરીને સહી કરેલું ફોર્મ શુક્રવાર સુધીમાં કચેરીમાં પાછું આપો."),
    "ben": ("Noto Serif Bengali", "Lohit Bengali", [
        "সেই গ্রীষ্মে নদীর জল কম ছিল আর নৌকাগুলো বন্দরেই থেকে গেল।",
        "প্রতিদিন সকালে রুটিওয়ালা সূর্য ওঠার আগেই দোকান খুলত।",
        "ছেলেমেয়েরা দেয়ালের ধার দিয়ে দৌড়াত আর জেলেদের জাল সারাতে দেখত।",
        "দুপুরের মধ্যে চত্বরটা মানুষের কথা আর রুটির গন্ধে ভরে যেত।",
        "সন্ধ্যায় শহরের পেছনের পাহাড় থেকে ঠান্ডা হাওয়া নেমে আসত।",
    ], "অনুগ্রহ করে স্বাক্ষর করা ফর্মটি শুক্রবারের মধ্যে অফিসে ফেরত দিন।"),
    "tam": ("Noto Sans Tamil", "Lohit Tamil", [
        "அந்தக் கோடையில் ஆற்றில் நீர் குறைவாக இருந்தது, படகுகள் துறைமுகத்திலேயே நின்றன.",
        "ஒவ்வொரு காலையும் ரொட்டிக்காரர் சூரியன் உதிக்கும் முன் கடையைத் திறந்தார்.",
        "குழந்தைகள் சுவரின் ஓரமாக ஓடி, மீனவர்கள் வலைகளைச் சரிசெய்வதைப் பார்த்தனர்.",
        "மதியத்திற்குள் சதுக்கம் குரல்களாலும் ரொட்டியின் மணத்தாலும் நிறைந்தது.",
        "மாலையில் நகரத்தின் பின்னாலுள்ள குன்றுகளிலிருந்து குளிர்ந்த காற்று வீசியது.",
    ], "கையொப்பமிட்ட படிவத்தை வெள்ளிக்கிழமைக்குள் அலுவலகத்தில் திருப்பித் தரவும்."),
    "tel": ("Noto Sans Telugu", "Lohit Telugu", [
        "ఆ వేసవిలో నదిలో నీరు తక్కువగా ఉంది, పడవలు రేవులోనే ఉండిపోయాయి.",
        "ప్రతి ఉదయం రొట్టెలు చేసేవాడు సూర్యుడు ఉదయించక ముందే దుకాణం తెరిచేవాడు.",
        "పిల్లలు గోడ వెంట పరిగెత్తి జాలర్లు వలలు బాగు చేయడం చూసేవారు.",
        "మధ్యాహ్నానికి చౌరస్తా మనుషుల మాటలతో, రొట్టె వాసనతో నిండిపోయేది.",
        "సాయంత్రం ఊరి వెనుక కొండల నుండి చల్లని గాలి వీచేది.",
    ], "దయచేసి సంతకం చేసిన ఫారాన్ని శుక్రవారం లోపు కార్యాలయానికి తిరిగి ఇవ్వండి."),
    "chi_sim": ("WenQuanYi Zen Hei Medium", "WenQuanYi Zen Hei Sharp Medium", [
        "那年夏天河水很浅，船只都停在港口里。",
        "每天早上，面包师在太阳升起之前就打开店门。",
        "孩子们沿着墙跑，看渔夫们修补渔网。",
        "到了中午，广场上满是人声和面包的香味。",
        "傍晚时分，凉风从城后的山丘上吹下来。",
    ], "请在星期五之前把签好字的表格交回办公室。"),
    "chi_tra": ("WenQuanYi Zen Hei Sharp Medium", "WenQuanYi Zen Hei Medium", [
        "那年夏天河水很淺，船隻都停在港口裡。",
        "每天早上，麵包師在太陽升起之前就打開店門。",
        "孩子們沿著牆跑，看漁夫們修補漁網。",
        "到了中午，廣場上滿是人聲和麵包的香味。",
        "傍晚時分，涼風從城後的山丘上吹下來。",
    ], "請在星期五之前把簽好字的表格交回辦公室。"),
}

# Debian packages of those fonts, each with one file that shows it is installed.
FONT_PACKAGES = {
    "fonts-noto-core": "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
    "fonts-wqy-zenhei": "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "fonts-ipafont-gothic": "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "fonts-lohit-deva": "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
    "fonts-lohit-gujr": "/usr/share/fonts/truetype/lohit-gujarati/Lohit-Gujarati.ttf",
    "fonts-lohit-beng-bengali": "/usr/share/fonts/truetype/lohit-bengali/Lohit-Bengali.ttf",
    "fonts-lohit-taml": "/usr/share/fonts/truetype/lohit-tamil/Lohit-Tamil.ttf",
    "fonts-lohit-telu": "/usr/share/fonts/truetype/lohit-telugu/Lohit-Telugu.ttf",
}

RENDER_DPI = 300
POINTS = 12
MARGIN = 60  # white border around the ink, in pixels at the rendering resolution
FOLDER = "languages"
# The scanned copy of each page: set at about 165 dpi, turned under a
# degree, blurred and speckled as a book page from a flatbed scanner, so
# close that no empty row parts its lines.
SCAN_DPI = 165
SCAN_SKEW = 0.8
BOOK_POINTS = 9
BOOK_SKEW = -0.5


def page_list(maker):
    """(folder, name, maker, index) for every page of the kind: a page and a line a language."""
    return [(FOLDER, f"{code}_{shape}", maker, index)
            for index, code in enumerate(LANGUAGES) for shape in ("page", "line", "scan", "book")]


def render(lines, font, scratch, points=POINTS):
    """Draws the lines with text2image; returns the 300 dpi TIFF's path.

    text2image's reflowing and its dropping of unrenderable words would make the
    transcription wrong, so both are checked against its box file: as many
    lines drawn as given, and every character of the text drawn.
    """
    text_path = os.path.join(scratch, "text.txt")
    with open(text_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    base = os.path.join(scratch, "out")
    subprocess.run(["text2image", f"--text={text_path}", f"--outputbase={base}",
                    f"--font={font}", "--fonts_dir=/usr/share/fonts",
                    f"--fontconfig_tmpdir={scratch}", f"--resolution={RENDER_DPI}",
                    f"--ptsize={points}", "--xsize=5000", f"--ysize={400 + 180 * len(lines)}",
                    "--margin=100", "--leading=24", "--degrade_image=false",
                    "--rotate_image=false", "--distort_image=false", "--white_noise=false",
                    "--smooth_noise=false", "--invert=false"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Box rows: SYMBOL LEFT BOTTOM RIGHT TOP PAGE, y counted from the bottom.
    # Tabs in the box file mark line ends but also split some Indic clusters,
    # so lines are counted where a symbol's centre drops by more than an em.
    drawn, centres = [], []
    with open(base + ".box", encoding="utf-8") as f:
        for row in f.read().splitlines():
            symbol, *numbers = row.rsplit(" ", 5)
            drawn.append(symbol)
            if symbol.strip():
                centres.append((int(numbers[1]) + int(numbers[3])) / 2)
    pitch = points * RENDER_DPI / 72
    drawn_lines = 1 + sum(1 for a, b in zip(centres, centres[1:]) if a - b > pitch)
    if drawn_lines != len(lines):
        raise RuntimeError(f"text2image drew {len(lines)} lines as {drawn_lines} in {font}")
    wanted = collections.Counter(c for c in "".join(lines) if not c.isspace())
    got = collections.Counter(c for symbol in drawn for c in symbol if not c.isspace())
    if wanted != got:
        raise RuntimeError(f"text2image did not draw every character in {font}: "
                           f"{sorted((wanted - got).elements())[:10]}")
    return base + ".tif"


def make_language_page(output, name, index, convert):
    """Writes NAME.png, .gt.txt, .langs and .meta.json for one page or line; returns an index row."""
    code = list(LANGUAGES)[index]
    page_font, line_font, page_lines, line = LANGUAGES[code]
    single = name.endswith("_line")
    book = name.endswith("_book")
    scan = name.endswith("_scan") or book
    lines, font = ([line], line_font) if single else (page_lines, page_font)
    if book:
        lines, font = page_lines + [line] + page_lines[::-1], line_font
    skew = BOOK_SKEW if book else SCAN_SKEW
    if book:
        dpi = RENDER_DPI
    elif scan:
        dpi = SCAN_DPI
    else:
        dpi = 150 if (index % 2 == 1 if single else index % 3 == 1) else RENDER_DPI
    folder = os.path.join(output, FOLDER)
    out_png = os.path.join(folder, name + ".png")
    with tempfile.TemporaryDirectory() as scratch:
        try:
            tif = render(lines, font, scratch, BOOK_POINTS if book else POINTS)
        except RuntimeError:
            if not book:
                raise
            # Noto Serif Devanagari drops marks at 9 and 10 points.
            font = page_font
            tif = render(lines, font, scratch, BOOK_POINTS)
        scale = MARGIN * dpi // RENDER_DPI
        command = [convert, tif, "-trim", "+repage", "-colorspace", "Gray", "-depth", "8"]
        if scan:
            command += ["-background", "white", "-rotate", f"{skew:g}", "+repage"]
        if dpi != RENDER_DPI:
            command += ["-filter", "Triangle", "-resize", f"{100 * dpi / RENDER_DPI:g}%"]
        if scan:
            command += ["-blur", "0x0.7", "-seed", f"{index + 1}", "-attenuate", "0.6",
                        "+noise", "Gaussian", "-level", "8%,96%"]
        command += ["-bordercolor", "white", "-border", f"{scale}",
                    "-units", "PixelsPerInch", "-density", f"{dpi}",
                    "-define", "png:exclude-chunk=date,time", "PNG:" + out_png]
        subprocess.run(command, check=True)
    with open(out_png, "rb") as f:
        header = f.read(24)
    size = f"{int.from_bytes(header[16:20], 'big')}x{int.from_bytes(header[20:24], 'big')}"
    with open(os.path.join(folder, name + ".gt.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, name + ".langs"), "w") as f:
        f.write(code + "\n")
    shape = "line" if single else "book" if book else "scan" if scan else "page"
    kind = f"{code} {shape}, {font}"
    meta = {"dpi": 300, "true_dpi": dpi, "phys": "true", "kind": kind, "colour": "gray",
            "skew": skew if scan else 0.0,
            "effects": ["blur", "noise"] if scan else [],
            "words": sum(len(t.split()) for t in lines),
            "stamps": []}
    with open(os.path.join(folder, name + ".meta.json"), "w") as f:
        json.dump(meta, f, indent=1)
    return {"page": f"{FOLDER}/{name}", "size": size, **meta}
