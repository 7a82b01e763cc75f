#!/usr/bin/python3
"""Writes the built-in media items and the application icon into resources/media/.

Run by hand from the source tree, never from the build:

    /usr/bin/python3 tools/make_media.py [file name ...]

With file names (as in resources/media/) it remakes only those.

It needs Debian's python3-pil, libjpeg-turbo-progs, espeak-ng, sox and the Noto CJK and
Liberation fonts.  The files it writes are committed; the program links them in byte for byte,
so the generator controls every segment, block and chunk itself rather than trusting an
encoder's defaults.
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "resources", "media")
WORK = tempfile.mkdtemp(prefix="make_media_")

CJK_SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_SANS_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_SERIF_BOLD = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc"
CJK_SC = 2  # face index of Simplified Chinese in the Noto CJK collections
LATIN_BOLD_ITALIC = "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"

# Supersampling factor for the drawn pictures: PIL draws shapes without anti-aliasing.
SS = 2


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, stdout=subprocess.PIPE, check=True).stdout


def cjk_font(size, bold=False, serif=False):
    path = CJK_SERIF_BOLD if serif else (CJK_SANS_BOLD if bold else CJK_SANS)
    return ImageFont.truetype(path, size, index=CJK_SC)


# ---------------------------------------------------------------------------------------------
# Drawing helpers


def gradient(size, top_left, top_right, bottom_left, bottom_right):
    corners = Image.new("RGB", (2, 2))
    corners.putdata([top_left, top_right, bottom_left, bottom_right])
    # Resizing a 2x2 image with bilinear filtering from its pixel centres gives a smooth blend.
    big = corners.resize((size[0] + 2 * size[0] // 2, size[1] + 2 * size[1] // 2), Image.BILINEAR)
    return big.crop((size[0] // 2, size[1] // 2, size[0] // 2 + size[0], size[1] // 2 + size[1]))


def soften(layer, radius):
    """Gaussian blur of an RGBA layer in premultiplied form, so that transparent pixels do not
    bleed black into the edges."""
    return layer.convert("RGBa").filter(ImageFilter.GaussianBlur(radius)).convert("RGBA")


def glow_layer(size, shapes, blur):
    """Blurred coloured ellipses on a transparent layer; shapes are (box, rgba)."""
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    for box, colour in shapes:
        draw.ellipse(box, fill=colour)
    return soften(layer, blur)


def bokeh(size, rng, count, colour, radius_range, alpha_range, blur):
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    for _ in range(count):
        dot = Image.new("RGBA", size, (0, 0, 0, 0))
        d = ImageDraw.Draw(dot)
        r = rng.uniform(*radius_range)
        x = rng.uniform(0, size[0])
        y = rng.uniform(0, size[1])
        a = int(rng.uniform(*alpha_range))
        d.ellipse((x - r, y - r, x + r, y + r), fill=colour + (a,))
        layer = Image.alpha_composite(layer, dot)
    return soften(layer, blur)


def catmull_rom(points, closed, steps=16):
    out = []
    n = len(points)
    segments = n if closed else n - 1
    for i in range(segments):
        p0 = points[(i - 1) % n] if closed or i > 0 else points[0]
        p1 = points[i % n]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if closed or i + 2 < n else points[-1]
        for s in range(steps):
            t = s / steps
            t2, t3 = t * t, t * t * t
            out.append(tuple(
                0.5 * (2 * p1[k] + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t2
                       + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t3)
                for k in range(2)))
    if not closed:
        out.append(points[-1])
    return out


# Kinsoku: these never start a line.
NO_LINE_START = set("，。、；：！？）」』”’》…—")


def wrap_cjk(text, font, width):
    lines, line = [], ""
    for ch in text:
        if ch == "\n":
            lines.append(line)
            line = ""
            continue
        if font.getlength(line + ch) > width and line and ch not in NO_LINE_START:
            lines.append(line)
            line = ch
        else:
            line += ch
    if line:
        lines.append(line)
    return lines


def draw_check(draw, centre, radius):
    cx, cy = centre
    draw.ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=(46, 160, 92))
    draw.ellipse((cx - radius * 0.86, cy - radius * 0.86, cx + radius * 0.86, cy + radius * 0.86),
                 fill=(60, 184, 110))
    pts = [(cx - radius * 0.48, cy + radius * 0.02), (cx - radius * 0.12, cy + radius * 0.40),
           (cx + radius * 0.52, cy - radius * 0.38)]
    draw.line(pts, fill=(255, 255, 255), width=int(radius * 0.26), joint="curve")
    for p in (pts[0], pts[2]):
        r = radius * 0.13
        draw.ellipse((p[0] - r, p[1] - r, p[0] + r, p[1] + r), fill=(255, 255, 255))


def finish(big, size):
    return big.convert("RGB").resize(size, Image.LANCZOS)


# ---------------------------------------------------------------------------------------------
# Pictures

START_TITLE = "记忆力提升课程"
START_SUBTITLE = "科学方法 · 轻松记牢 · 终身受益"
START_TEXT = (
    "记忆力并不是天生注定的。只要掌握正确的方法并坚持练习，每个人都能记得更快、记得更牢。"
    "本课程从大脑的记忆规律讲起，循序渐进地介绍联想、形象化、分组、间隔复习和记忆宫殿等实用技巧，"
    "每一课都配有练习，帮助你在学习、工作和生活中轻松记住需要的信息。\n"
    "每天练习二十分钟，让好记性成为你的习惯。")

HEAD_PROFILE = [
    (0.24, 1.10), (0.17, 0.95), (0.07, 0.76), (0.03, 0.52), (0.09, 0.27), (0.27, 0.08),
    (0.52, 0.00), (0.75, 0.06), (0.89, 0.21), (0.94, 0.36), (0.92, 0.44), (0.97, 0.54),
    (1.03, 0.64), (0.96, 0.68), (0.97, 0.74), (0.94, 0.77), (0.96, 0.81), (0.92, 0.86),
    (0.93, 0.93), (0.85, 0.99), (0.68, 1.02), (0.67, 1.10),
]


def head_outline(x0, y0, w):
    pts = [(x0 + px * w, y0 + py * w) for px, py in HEAD_PROFILE]
    curve = catmull_rom(pts, closed=False)
    bottom = y0 + 1.40 * w
    return [(curve[0][0], bottom)] + curve + [(curve[-1][0], bottom)]


def point_in_polygon(x, y, poly):
    inside = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def make_start_screen():
    rng = random.Random(1104)
    W, H = 1440 * SS, 900 * SS
    img = gradient((W, H), (10, 24, 62), (22, 58, 112), (8, 40, 78), (16, 92, 128)).convert("RGBA")
    img = Image.alpha_composite(img, glow_layer((W, H), [
        ((-300 * SS, 150 * SS, 900 * SS, 1100 * SS), (40, 150, 220, 90)),
        ((900 * SS, -300 * SS, 1700 * SS, 400 * SS), (90, 120, 230, 60)),
    ], 120 * SS))
    img = Image.alpha_composite(img, bokeh((W, H), rng, 40, (150, 210, 255), (6 * SS, 40 * SS),
                                           (10, 45), 4 * SS))

    # The head: a translucent profile facing the text, with a glowing rim.
    hx, hy, hw = 120 * SS, 150 * SS, 560 * SS
    outline = head_outline(hx, hy, hw)
    fill = Image.new("L", (W, H), 0)
    ImageDraw.Draw(fill).polygon(outline, fill=255)
    body = gradient((W, H), (70, 190, 255), (120, 160, 255), (20, 90, 170), (40, 110, 200)).convert("RGBA")
    body.putalpha(fill.point(lambda v: v * 70 // 255))
    img = Image.alpha_composite(img, body)
    rim = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    ImageDraw.Draw(rim).line(outline, fill=(150, 230, 255, 255), width=5 * SS, joint="curve")
    img = Image.alpha_composite(img, soften(rim, 12 * SS))
    img = Image.alpha_composite(img, soften(rim, 4 * SS))
    img = Image.alpha_composite(img, rim)

    # The brain as a network of lit nodes inside the skull.
    nodes = []
    cx, cy, rx, ry = hx + 0.47 * hw, hy + 0.36 * hw, 0.36 * hw, 0.27 * hw
    while len(nodes) < 46:
        a = rng.uniform(0, 2 * math.pi)
        r = math.sqrt(rng.uniform(0, 1))
        x, y = cx + rx * r * math.cos(a), cy + ry * r * math.sin(a)
        if point_in_polygon(x, y, outline) and all(math.hypot(x - p[0], y - p[1]) > 34 * SS for p in nodes):
            nodes.append((x, y))
    net = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    nd = ImageDraw.Draw(net)
    for i, p in enumerate(nodes):
        near = sorted(nodes, key=lambda q: math.hypot(q[0] - p[0], q[1] - p[1]))[1:4]
        for q in near:
            nd.line([p, q], fill=(170, 235, 255, 150), width=2 * SS)
    for p in nodes:
        r = rng.uniform(4, 8) * SS
        nd.ellipse((p[0] - r, p[1] - r, p[0] + r, p[1] + r), fill=(255, 244, 190, 255))
    img = Image.alpha_composite(img, soften(net, 8 * SS))
    img = Image.alpha_composite(img, net)
    # Rings of thought rising from the crown.
    rings = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    rd = ImageDraw.Draw(rings)
    for k in range(3):
        r = (0.2 + 0.09 * k) * hw
        rd.arc((cx - r, hy + 0.12 * hw - r * 0.6, cx + r, hy + 0.12 * hw + r * 0.6), 200, 340,
               fill=(120, 220, 255, 140 - 35 * k), width=3 * SS)
    img = Image.alpha_composite(img, soften(rings, 2 * SS))

    # Introductory text, upper right, on a faint panel.
    tx, ty, tw = 770 * SS, 86 * SS, 600 * SS
    title_font = cjk_font(66 * SS, serif=True)
    sub_font = cjk_font(28 * SS)
    body_font = cjk_font(27 * SS)
    lines = wrap_cjk(START_TEXT, body_font, tw)
    line_h = int(27 * SS * 1.72)
    panel_h = 66 * SS + 26 * SS + 28 * SS + 44 * SS + len(lines) * line_h + 40 * SS
    panel = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    ImageDraw.Draw(panel).rounded_rectangle((tx - 40 * SS, ty - 36 * SS, tx + tw + 40 * SS, ty + panel_h),
                                            radius=28 * SS, fill=(6, 20, 50, 120))
    img = Image.alpha_composite(img, soften(panel, 3 * SS))
    text = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    td = ImageDraw.Draw(text)
    td.text((tx, ty), START_TITLE, font=title_font, fill=(255, 255, 255, 255))
    y = ty + 66 * SS + 30 * SS
    td.text((tx + 2 * SS, y), START_SUBTITLE, font=sub_font, fill=(140, 215, 255, 255))
    y += 28 * SS + 26 * SS
    td.line((tx, y, tx + 220 * SS, y), fill=(255, 200, 90, 255), width=3 * SS)
    y += 24 * SS
    for line in lines:
        td.text((tx, y), line, font=body_font, fill=(232, 242, 255, 255))
        y += line_h
    shadow = text.filter(ImageFilter.GaussianBlur(3 * SS))
    img = Image.alpha_composite(img, Image.merge("RGBA", (*Image.new("RGB", (W, H), (0, 0, 0)).split(),
                                                         shadow.getchannel("A").point(lambda v: v * 3 // 5))))
    img = Image.alpha_composite(img, text)
    return finish(img, (1440, 900))


LESSON_HEADING = "第一课　记忆的五种基本方法"
LESSON_PARAGRAPHS = [
    ("联想记忆", "把要记的新信息和已经熟悉的事物联系起来。联系越新奇、越有趣，就越容易想起。"
                 "例如记“长城”时，就想想自己爬过的山。"),
    ("形象记忆", "把抽象的文字变成生动的画面，在脑海中“看见”它。画面越具体、越夸张，"
                 "留下的印象就越深刻。"),
    ("分组记忆", "把一长串信息分成几个小组再记。例如把十一位的号码按三、四、四分成三段，"
                 "一次只记一小段，就轻松多了。"),
    ("间隔复习", "学完后隔一天、三天、一周和一个月各复习一次。按照遗忘的规律安排复习，"
                 "用较少的时间就能把知识长久记住。"),
    ("记忆宫殿", "在脑海中选一个熟悉的地方，比如自己的家，把要记的内容依次放在沿途的位置上。"
                 "回忆时在心里走一遍，内容就会一一浮现。"),
]


def make_lesson_page():
    rng = random.Random(2104)
    W, H = 1440 * SS, 1077 * SS
    img = gradient((W, H), (255, 248, 232), (232, 244, 255), (240, 250, 244), (222, 236, 252)).convert("RGBA")
    img = Image.alpha_composite(img, glow_layer((W, H), [
        ((-400 * SS, -300 * SS, 700 * SS, 600 * SS), (255, 214, 150, 110)),
        ((1000 * SS, 500 * SS, 1900 * SS, 1400 * SS), (150, 200, 255, 120)),
        ((500 * SS, 800 * SS, 1100 * SS, 1300 * SS), (170, 235, 200, 90)),
    ], 140 * SS))
    # Flowing bands across the page.
    bands = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    bd = ImageDraw.Draw(bands)
    for k, colour in enumerate([(120, 180, 240, 40), (250, 190, 120, 36), (140, 210, 180, 34)]):
        phase = rng.uniform(0, 2 * math.pi)
        base = H * (0.30 + 0.28 * k)
        top = [(x, base + 60 * SS * math.sin(x / W * 2.4 * math.pi + phase)) for x in range(0, W + 40, 40)]
        bottom = [(x, y + (50 + 20 * k) * SS) for x, y in reversed(top)]
        bd.polygon(top + bottom, fill=colour)
    img = Image.alpha_composite(img, soften(bands, 10 * SS))
    img = Image.alpha_composite(img, bokeh((W, H), rng, 24, (255, 255, 255), (10 * SS, 60 * SS),
                                           (30, 80), 6 * SS))

    left, right = 70 * SS, 1380 * SS
    # The lesson window stands its column of lesson buttons over the left edge of the page,
    # below the heading, so the paragraphs start to the right of it.
    panel_left = 200 * SS
    text_x = panel_left + 72 * SS
    # Pick the largest body size at which the page fits, so the text stays legible when the
    # lesson window shows the page at little more than half its size.
    for size in range(40, 27, -1):
        body = cjk_font(size * SS)
        bold = cjk_font(size * SS, bold=True)
        line_h = int(size * SS * 1.58)
        gap = int(size * SS * 0.72)
        blocks = []
        for title, text in LESSON_PARAGRAPHS:
            lines = wrap_cjk(title + "：" + text, body, right - text_x)
            blocks.append(lines)
        height = 175 * SS + sum(len(b) * line_h for b in blocks) + gap * (len(blocks) - 1)
        if height <= H - 50 * SS:
            break

    layer = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    heading_font = cjk_font(58 * SS, serif=True)
    ld.rounded_rectangle((left - 20 * SS, 34 * SS, right + 20 * SS, 134 * SS), radius=20 * SS,
                         fill=(34, 86, 160, 235))
    ld.text((left + 20 * SS, 84 * SS), LESSON_HEADING, font=heading_font, fill=(255, 255, 255, 255),
            anchor="lm")
    panel_top = 160 * SS
    ld.rounded_rectangle((panel_left - 20 * SS, panel_top, right + 20 * SS, panel_top + height - 150 * SS),
                         radius=24 * SS, fill=(255, 255, 255, 150))
    y = panel_top + 24 * SS
    for (title, _), lines in zip(LESSON_PARAGRAPHS, blocks):
        draw_check(ld, (panel_left + 26 * SS, y + line_h * 0.45), 22 * SS)
        for i, line in enumerate(lines):
            if i == 0:
                head = title + "："
                ld.text((text_x, y), head, font=bold, fill=(180, 70, 30, 255))
                ld.text((text_x + bold.getlength(head), y), line[len(head):], font=body,
                        fill=(36, 44, 62, 255))
            else:
                ld.text((text_x, y), line, font=body, fill=(36, 44, 62, 255))
            y += line_h
        y += gap
    img = Image.alpha_composite(img, layer)
    return finish(img, (1440, 1077))


def make_backdrop():
    rng = random.Random(3104)
    W, H = 1000 * SS, 750 * SS
    img = gradient((W, H), (238, 246, 255), (200, 224, 252), (214, 232, 252), (150, 186, 238)).convert("RGBA")
    img = Image.alpha_composite(img, glow_layer((W, H), [
        ((-250 * SS, -250 * SS, 450 * SS, 350 * SS), (255, 255, 255, 150)),
        ((650 * SS, 450 * SS, 1300 * SS, 1000 * SS), (110, 160, 235, 80)),
    ], 90 * SS))
    # Ribbons sweeping up from the lower left, each with a bright upper edge.
    ribbons = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    edges = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    for k in range(6):
        phase = rng.uniform(0, 2 * math.pi)
        amp = rng.uniform(24, 44) * SS
        thick = rng.uniform(40, 110) * SS
        freq = rng.uniform(1.1, 1.9)

        def y_at(x, shift):
            base = H * (0.62 + 0.06 * k) - x * 0.30
            return base + amp * math.sin(x / W * freq * math.pi + phase) + shift

        upper = [(x, y_at(x, 0)) for x in range(0, W + 20, 20)]
        lower = [(x, y_at(x, thick + 30 * SS * math.sin(x / W * 3.0 + k))) for x in range(W, -20, -20)]
        tint = [(255, 255, 255, 70), (120, 170, 240, 60), (170, 210, 255, 70)][k % 3]
        layer = Image.new("RGBA", (W, H), (0, 0, 0, 0))
        ImageDraw.Draw(layer).polygon(upper + lower, fill=tint)
        ribbons = Image.alpha_composite(ribbons, layer)
        ImageDraw.Draw(edges).line(upper, fill=(255, 255, 255, 150), width=2 * SS, joint="curve")
    img = Image.alpha_composite(img, soften(ribbons, 4 * SS))
    img = Image.alpha_composite(img, soften(edges, 3 * SS))
    img = Image.alpha_composite(img, soften(edges, 1 * SS))
    img = Image.alpha_composite(img, bokeh((W, H), rng, 26, (255, 255, 255), (4 * SS, 22 * SS),
                                           (40, 110), 2 * SS))
    return finish(img, (1000, 750))


# ---------------------------------------------------------------------------------------------
# JPEG: cjpeg does the coding; the segments around the coded data are laid out here.


def segment(marker, payload):
    assert len(payload) + 2 <= 0xFFFF
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def split_jpeg(data):
    """Returns the header segments before the scan as (marker, payload), the SOS payload and the
    entropy-coded data (without EOI)."""
    assert data[:2] == b"\xff\xd8" and data[-2:] == b"\xff\xd9"
    pos, segments = 2, []
    while True:
        assert data[pos] == 0xFF
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        payload = data[pos + 4:pos + 2 + length]
        pos += 2 + length
        if marker == 0xDA:
            return segments, payload, data[pos:-2]
        segments.append((marker, payload))


def cjpeg(image, quality, sample, restart_rows=None, optimize=True):
    path = os.path.join(WORK, "in.ppm")
    image.save(path)
    args = ["cjpeg", "-quality", str(quality), "-baseline", "-sample", sample]
    if restart_rows:
        args += ["-restart", str(restart_rows)]
    if optimize:
        args.append("-optimize")
    return run(args + [path])


def tiff_ifd(entries, offset, next_ifd, endian="<"):
    """Lays out one IFD at offset; entries are (tag, type, count, value bytes).  Returns the IFD
    followed by the values that do not fit in four bytes."""
    entries = sorted(entries)
    size = 2 + 12 * len(entries) + 4
    extra = b""
    out = struct.pack(endian + "H", len(entries))
    for tag, typ, count, value in entries:
        if len(value) <= 4:
            field = value.ljust(4, b"\0")
        else:
            field = struct.pack(endian + "I", offset + size + len(extra))
            extra += value + (b"\0" if len(value) % 2 else b"")
        out += struct.pack(endian + "HHI", tag, typ, count) + field
    out += struct.pack(endian + "I", next_ifd)
    return out + extra


def ifd_size(entries):
    size = 2 + 12 * len(entries) + 4
    for _, _, _, value in entries:
        if len(value) > 4:
            size += len(value) + len(value) % 2
    return size


SHORT, LONG, RATIONAL, UNDEFINED, ASCII = 3, 4, 5, 7, 2


def short(v):
    return (SHORT, 1, struct.pack("<H", v))


def long_(v):
    return (LONG, 1, struct.pack("<I", v))


def rational(n, d):
    return (RATIONAL, 1, struct.pack("<II", n, d))


def exif_app1(width, height, exif_width, exif_height, thumbnail=None):
    """An Exif APP1 payload: IFD0 naming width x height, an Exif IFD naming exif_width x
    exif_height, and if given an IFD1 with a JPEG thumbnail."""
    ifd0 = [(0x0100,) + long_(width), (0x0101,) + long_(height), (0x0112,) + short(1),
            (0x011A,) + rational(72, 1), (0x011B,) + rational(72, 1), (0x0128,) + short(2),
            (0x8769,) + long_(0)]
    exif = [(0x9000, UNDEFINED, 4, b"0231"), (0xA000, UNDEFINED, 4, b"0100"), (0xA001,) + short(1),
            (0xA002,) + long_(exif_width), (0xA003,) + long_(exif_height)]
    ifd1 = [(0x0103,) + short(6), (0x011A,) + rational(72, 1), (0x011B,) + rational(72, 1),
            (0x0128,) + short(2), (0x0201,) + long_(0), (0x0202,) + long_(len(thumbnail or b""))]
    off0 = 8
    off_exif = off0 + ifd_size(ifd0)
    off1 = off_exif + ifd_size(exif)
    ifd0[-1] = (0x8769,) + long_(off_exif)
    thumb_off = off1 + ifd_size(ifd1)
    ifd1[4] = (0x0201,) + long_(thumb_off)
    tiff = b"II*\0" + struct.pack("<I", off0)
    tiff += tiff_ifd(ifd0, off0, off1 if thumbnail else 0)
    tiff += tiff_ifd(exif, off_exif, 0)
    if thumbnail:
        tiff += tiff_ifd(ifd1, off1, 0) + thumbnail
        assert tiff.index(thumbnail) == thumb_off
    return b"Exif\0\0" + tiff


def app13_payload(caption):
    def resource(rid, data):
        data += b"\0" * (len(data) % 2)
        return b"8BIM" + struct.pack(">H", rid) + b"\0\0" + struct.pack(">I", len(data)) + data

    resolution = struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1)
    iptc = b"\x1c\x02\x00" + struct.pack(">H", 2) + struct.pack(">H", 4)
    cap = caption.encode("utf-8")
    iptc += b"\x1c\x02\x78" + struct.pack(">H", len(cap)) + cap
    return b"Photoshop 3.0\0" + resource(0x03ED, resolution) + resource(0x0404, iptc)


def xmp_payload(title, width, height):
    packet = (
        '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
        '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
        ' <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
        '  <rdf:Description rdf:about=""\n'
        '    xmlns:dc="http://purl.org/dc/elements/1.1/"\n'
        '    xmlns:tiff="http://ns.adobe.com/tiff/1.0/">\n'
        '   <dc:format>image/jpeg</dc:format>\n'
        f'   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">{title}</rdf:li></rdf:Alt></dc:title>\n'
        f'   <tiff:ImageWidth>{width}</tiff:ImageWidth>\n'
        f'   <tiff:ImageLength>{height}</tiff:ImageLength>\n'
        '   <tiff:Orientation>1</tiff:Orientation>\n'
        '  </rdf:Description>\n'
        ' </rdf:RDF>\n'
        '</x:xmpmeta>\n'
        '<?xpacket end="w"?>')
    return b"http://ns.adobe.com/xap/1.0/\0" + packet.encode("utf-8")


def adobe_app14(transform):
    return b"Adobe" + struct.pack(">HHHB", 100, 0, 0, transform)


def thumbnail_jpeg(image, size):
    segments, sos, scan = split_jpeg(cjpeg(image.resize(size, Image.LANCZOS), 80, "2x2", optimize=True))
    out = b"\xff\xd8"
    for marker, payload in segments:
        if marker != 0xE0:
            out += segment(marker, payload)
    return out + segment(0xDA, sos) + scan + b"\xff\xd9"


def jpeg_with_adobe_layout(image, quality, thumb_size, exif_height, title):
    """4:4:4 with a restart marker after every MCU row, colour signalled by the Adobe segment,
    one DQT and one DHT segment."""
    w, h = image.size
    segments, sos, scan = split_jpeg(cjpeg(image, quality, "1x1", restart_rows=1))
    dqt = b"".join(p for m, p in segments if m == 0xDB)
    dht = b"".join(p for m, p in segments if m == 0xC4)
    (sof,) = [p for m, p in segments if m == 0xC0]
    (dri,) = [p for m, p in segments if m == 0xDD]
    assert struct.unpack(">H", dri)[0] == w // 8
    assert {m for m, _ in segments} == {0xE0, 0xDB, 0xC0, 0xC4, 0xDD}
    out = b"\xff\xd8"
    out += segment(0xE1, exif_app1(w, exif_height, w, h, thumbnail_jpeg(image, thumb_size)))
    out += segment(0xED, app13_payload(title))
    out += segment(0xE1, xmp_payload(title, w, h))
    out += segment(0xEE, adobe_app14(1))
    out += segment(0xDB, dqt) + segment(0xC0, sof) + segment(0xDD, dri) + segment(0xC4, dht)
    return out + segment(0xDA, sos) + scan + b"\xff\xd9"


def jpeg_with_jfif_layout(image, quality, exif_size):
    """4:2:0 with no restart interval, JFIF 1.01, an Exif block and an empty ICC profile."""
    segments, sos, scan = split_jpeg(cjpeg(image, quality, "2x2"))
    assert [m for m, _ in segments] == [0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4]
    jfif = b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 1, 72, 72, 0, 0)
    icc = b"ICC_PROFILE\0" + bytes([1, 1]) + b"\0"
    out = b"\xff\xd8" + segment(0xE0, jfif)
    out += segment(0xE1, exif_app1(exif_size[0], exif_size[1], exif_size[0], exif_size[1]))
    out += segment(0xE2, icc)
    for marker, payload in segments[1:]:
        out += segment(marker, payload)
    return out + segment(0xDA, sos) + scan + b"\xff\xd9"


def check_jpeg(name, data, size):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    ppm = run(["djpeg", "-ppm", path])
    assert ppm.split(b"\n")[1] == f"{size[0]} {size[1]}".encode(), (name, ppm[:20])
    with Image.open(path) as im:
        im.load()
        assert im.size == size and im.mode == "RGB", name
    if data.count(b"\xff\xdd"):
        rst = sum(1 for i in range(len(data) - 1) if data[i] == 0xFF and 0xD0 <= data[i + 1] <= 0xD7)
        assert rst == (size[1] + 7) // 8 - 1, (name, rst)


# ---------------------------------------------------------------------------------------------
# GIF: written byte by byte, with its own LZW coder.


def lzw_encode(indices, min_code_size=8):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    acc = bits = 0

    def emit(code, width):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    width = min_code_size + 1
    table = {}
    next_code = end + 1
    emit(clear, width)
    prefix = None
    for pixel in indices:
        if prefix is None:
            prefix = pixel
            continue
        key = (prefix, pixel)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            # The decoder widens its codes one code later than the encoder adds them.
            if next_code - 1 == (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table.clear()
            next_code = end + 1
            width = min_code_size + 1
        prefix = pixel
    if prefix is not None:
        emit(prefix, width)
    emit(end, width)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def lzw_decode(data, min_code_size, count):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    pos = acc = bits = 0
    width = min_code_size + 1
    table = [[i] for i in range(clear)] + [None, None]
    out, prev = [], None
    while True:
        while bits < width:
            acc |= data[pos] << bits
            pos += 1
            bits += 8
        code = acc & ((1 << width) - 1)
        acc >>= width
        bits -= width
        if code == clear:
            table = table[:end + 1]
            width = min_code_size + 1
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        else:
            entry = table[code] if code < len(table) else prev + prev[:1]
            table.append(prev + entry[:1])
            if len(table) == (1 << width) and width < 12:
                width += 1
        out.extend(entry)
        prev = entry
    assert len(out) == count
    return out


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    return bytes(out) + b"\0"


TRANSPARENT = 255


def gif_bytes(width, height, palette, indices):
    assert len(palette) == 256 and len(indices) == width * height
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    out += b"".join(bytes(c) for c in palette)
    out += b"\x21\xf9\x04" + bytes([0x01]) + struct.pack("<H", 0) + bytes([TRANSPARENT, 0])
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out += bytes([8]) + sub_blocks(lzw_encode(indices)) + b"\x3b"
    return out


def quantise_wordmark(rgba):
    """Maps an RGBA picture with hard alpha onto a GIF palette: opaque colours in 0 and 2..254,
    index 1 a white that no pixel uses, index 255 the white transparent ground."""
    w, h = rgba.size
    pixels = list(rgba.getdata())
    opaque = [p[:3] for p in pixels if p[3] >= 128]
    strip = Image.new("RGB", (len(opaque), 1))
    strip.putdata(opaque)
    quant = strip.quantize(colors=254, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = quant.getpalette()[:254 * 3]
    used = len(pal) // 3
    gif_index = [0] + list(range(2, 255))
    palette = [(0, 0, 0)] * 256
    for i in range(used):
        palette[gif_index[i]] = tuple(min(c, 254) for c in pal[3 * i:3 * i + 3])
    palette[1] = (255, 255, 255)
    palette[TRANSPARENT] = (255, 255, 255)
    mapped = iter(quant.getdata())
    indices = [gif_index[next(mapped)] if p[3] >= 128 else TRANSPARENT for p in pixels]
    return palette, indices


def lettering(text, font_size, tracking, box, image_size):
    """Renders text as blue bevelled letters with a dark rim and a drop shadow, fitted exactly
    into box (left, top, right, bottom, inclusive) of a transparent picture of image_size.
    tracking is extra space between letters, in ems."""
    k = 4
    font = ImageFont.truetype(LATIN_BOLD_ITALIC, font_size * k)
    stroke = int(font_size * k * 0.085)
    pad = 40 * k
    advances = [0.0]
    for letter in text[:-1]:
        advances.append(advances[-1] + font.getlength(letter) + tracking * font_size * k)
    l, t, r, b = font.getbbox(text, stroke_width=stroke)
    r += int(advances[-1] - font.getlength(text[:-1]))
    cw, ch = r - l + 2 * pad, b - t + 2 * pad
    glyph = Image.new("L", (cw, ch), 0)
    rim = Image.new("L", (cw, ch), 0)
    for letter, advance in zip(text, advances):
        origin = (pad - l + advance, pad - t)
        ImageDraw.Draw(glyph).text(origin, letter, font=font, fill=255)
        ImageDraw.Draw(rim).text(origin, letter, font=font, fill=255, stroke_width=stroke, stroke_fill=255)
    shadow = ImageChops.offset(rim, int(font_size * k * 0.07), int(font_size * k * 0.07))
    silhouette = ImageChops.lighter(rim, shadow)

    # Bevel: light from the upper left on a blurred height field of the glyphs.
    height_field = glyph.filter(ImageFilter.GaussianBlur(font_size * k * 0.05))
    light = height_field.filter(ImageFilter.Kernel((3, 3), [2, 2, 0, 2, 0, -2, 0, -2, -2], scale=1,
                                                   offset=128))
    light = light.filter(ImageFilter.GaussianBlur(k))
    top_y, bottom_y = pad, ch - pad
    colour = Image.new("RGB", (cw, ch))
    cpx = colour.load()
    gpx, lpx, rpx, spx = glyph.load(), light.load(), rim.load(), shadow.load()
    for y in range(ch):
        f = min(1.0, max(0.0, (y - top_y) / max(1, bottom_y - top_y)))
        base = (int(96 - 78 * f), int(176 - 104 * f), int(255 - 45 * f))
        for x in range(cw):
            if gpx[x, y] >= 128:
                s = (lpx[x, y] - 128) / 127.0
                if s >= 0:
                    c = tuple(int(v + (250 - v) * min(1.0, s * 1.3)) for v in base)
                else:
                    c = tuple(int(v * (1.0 + s * 0.75)) for v in base)
            elif rpx[x, y] >= 128:
                c = (10, 34, 96)
            elif spx[x, y] >= 128:
                c = (92, 104, 130)
            else:
                c = (0, 0, 0)
            cpx[x, y] = c
    rgba = colour.convert("RGBA")
    rgba.putalpha(silhouette)
    rgba = rgba.crop(silhouette.getbbox())
    left, top, right, bottom = box
    bw, bh = right - left + 1, bottom - top + 1
    small = rgba.convert("RGBa").resize((bw, bh), Image.LANCZOS).convert("RGBA")
    alpha = small.getchannel("A").point(lambda v: 255 if v >= 110 else 0)
    # The outermost rows and columns of the box must hold opaque pixels, so that the picture's
    # opaque area is exactly the box.
    apx = alpha.load()
    spx2 = small.getchannel("A").load()
    for edge in ([(x, 0) for x in range(bw)], [(x, bh - 1) for x in range(bw)],
                 [(0, y) for y in range(bh)], [(bw - 1, y) for y in range(bh)]):
        if not any(apx[p] for p in edge):
            best = max(edge, key=lambda p: spx2[p])
            apx[best] = 255
    small.putalpha(alpha)
    out = Image.new("RGBA", image_size, (255, 255, 255, 0))
    out.paste(small, (left, top))
    return out


def make_wordmark(text, tracking, box, image_size, transparent_share):
    rgba = lettering(text, 60, tracking, box, image_size)
    palette, indices = quantise_wordmark(rgba)
    w, h = image_size
    share = indices.count(TRANSPARENT) / len(indices)
    data = gif_bytes(w, h, palette, indices)
    # Round trip through both decoders before the file is trusted.
    descriptor = 13 + 256 * 3 + 8
    assert data[descriptor] == 0x2C and data[descriptor + 10] == 8
    assert lzw_decode(b"".join(_blocks(data, descriptor + 11)), 8, w * h) == indices
    path = os.path.join(WORK, "check.gif")
    with open(path, "wb") as f:
        f.write(data)
    with Image.open(path) as im:
        assert im.size == image_size and list(im.getdata()) == indices
    opaque = [(i % w, i // w) for i, v in enumerate(indices) if v != TRANSPARENT]
    xs, ys = [p[0] for p in opaque], [p[1] for p in opaque]
    assert (min(xs), min(ys), max(xs), max(ys)) == box, (min(xs), min(ys), max(xs), max(ys))
    assert 1 not in indices and all(palette[v] != (255, 255, 255) for v in set(indices) - {TRANSPARENT})
    print(f"  {text}: {share:.1%} transparent (aimed at {transparent_share:.0%})")
    return data, rgba


def _blocks(data, pos):
    while data[pos]:
        yield data[pos + 1:pos + 1 + data[pos]]
        pos += 1 + data[pos]


# ---------------------------------------------------------------------------------------------
# Sound

RATE = 11025
FRAMES = 7961432 // 4  # 180.53 seconds of 16-bit stereo frames
INTRO_SENTENCES = [
    "欢迎来到记忆力提升课程。",
    "你是否常常想不起别人的名字，刚读完的书，也记不清讲了什么？",
    "其实，记忆力并不是天生注定的。它就像肌肉一样，可以通过训练变得更强。",
    "在这门课程里，我们会从大脑的记忆规律讲起，一步一步学习实用的记忆方法。",
    "好的方法，能让记忆变得轻松而有趣。课程中的例子都来自日常生活，你学了马上就能用。",
    "第一课介绍五种基本方法：联想、形象化、分组、间隔复习，和记忆宫殿。",
    "联想，就是把新的知识，和你熟悉的事物联系起来。",
    "形象化，就是把抽象的文字，变成生动的画面。",
    "分组，就是把一长串信息，分成几个容易记住的小块。",
    "间隔复习，就是按照遗忘的规律，在合适的时候再看一遍。",
    "记忆宫殿，就是把要记的内容，依次放进你熟悉的房间里。",
    "每一课都配有练习，请你跟着课程，一起动手做一做。",
    "学完每一课，别忘了在第二天、第四天和一周以后，再复习一遍。",
    "每天只要练习二十分钟，坚持几个星期，你就会发现，自己记得更快，也记得更牢。",
    "现在，让我们开始第一课吧。",
]
# Soft pad chords, C major: I vi IV V, two octaves around middle C.
CHORDS = [
    (48, 55, 60, 64), (45, 52, 57, 60), (41, 48, 53, 57), (43, 50, 55, 59),
]


def note_hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def sox(*args):
    run(["sox", "-D", "-R", "-G"] + [str(a) for a in args])


def wav_seconds(path):
    with wave.open(path) as w:
        return w.getnframes() / w.getframerate()


def make_music(path, seconds):
    period, length = 6.0, 8.0
    count = int(seconds / period) + 2
    chord_files = []
    for i in range(count):
        notes = CHORDS[i % len(CHORDS)]
        f = os.path.join(WORK, f"chord{i}.wav")
        tones = []
        for n in notes:
            tones += ["sine", f"{note_hz(n):.3f}"]
        tones += ["triangle", f"{note_hz(notes[0] + 24):.3f}"]
        tmp = os.path.join(WORK, "tones.wav")
        sox("-n", "-r", RATE, "-c", len(notes) + 1, "-b", 16, tmp, "synth", length, *tones,
            "vol", 0.2)
        sox(tmp, "-c", 2, f, "remix", "1,2,3v0.8,4v0.6,5v0.25", "2,3,4v0.8,1v0.6,5v0.25",
            "tremolo", 0.25, 15, "fade", "q", 2.0, length, 2.0)
        chord_files.append(f)
    gap = os.path.join(WORK, "gap.wav")
    sox("-n", "-r", RATE, "-c", 2, "-b", 16, gap, "trim", 0, 2 * period - length)
    lead = os.path.join(WORK, "lead.wav")
    sox("-n", "-r", RATE, "-c", 2, "-b", 16, lead, "trim", 0, period)
    track_a, track_b = os.path.join(WORK, "pad_a.wav"), os.path.join(WORK, "pad_b.wav")
    seq_a, seq_b = [], [lead]
    for i, f in enumerate(chord_files):
        (seq_a if i % 2 == 0 else seq_b).extend([f, gap])
    sox(*seq_a, track_a)
    sox(*seq_b, track_b)
    sox("-m", track_a, track_b, path, "reverb", 60, 50, 80, "trim", 0, seconds, "gain", "-n", -3)


def make_voice(path, start, end):
    parts = []
    for i, sentence in enumerate(INTRO_SENTENCES):
        raw = os.path.join(WORK, f"say{i}_raw.wav")
        run(["espeak-ng", "-v", "cmn-latn-pinyin", "-s", "135", "-p", "45", "-w", raw, sentence])
        f = os.path.join(WORK, f"say{i}.wav")
        sox(raw, "-r", RATE, "-c", 2, "-b", 16, f, "silence", 1, 0.02, "0.5%", "reverse", "silence", 1,
            0.02, "0.5%", "reverse")
        parts.append(f)
    speech = sum(wav_seconds(p) for p in parts)
    gap_s = (end - start - speech) / (len(parts) - 1)
    assert 1.0 <= gap_s <= 6.0, gap_s
    gap = os.path.join(WORK, "voice_gap.wav")
    sox("-n", "-r", RATE, "-c", 2, "-b", 16, gap, "trim", 0, f"{gap_s:.3f}")
    lead = os.path.join(WORK, "voice_lead.wav")
    sox("-n", "-r", RATE, "-c", 2, "-b", 16, lead, "trim", 0, start)
    seq = [lead]
    for p in parts:
        seq += [p, gap]
    sox(*seq[:-1], path, "gain", "-n", -2)
    print(f"  speech {speech:.1f} s, pauses {gap_s:.2f} s")


def make_intro_sound():
    seconds = FRAMES / RATE
    music = os.path.join(WORK, "music.wav")
    voice = os.path.join(WORK, "voice.wav")
    make_music(music, seconds + 1)
    make_voice(voice, 7.0, 166.0)
    mixed = os.path.join(WORK, "mixed.raw")
    sox("-m", "-v", 1.0, voice, "-v", 0.22, music, "-t", "raw", "-e", "signed", "-b", 16, "-c", 2,
        "-r", RATE, mixed, "trim", 0, f"{seconds:.4f}", "fade", "t", 0.5, f"{seconds:.4f}", 9.0)
    with open(mixed, "rb") as f:
        pcm = f.read()
    pcm = pcm[:FRAMES * 4].ljust(FRAMES * 4, b"\0")
    fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---------------------------------------------------------------------------------------------
# Icon


def make_icon_art():
    """A grey server cabinet in perspective with blue lights and a soft shadow, 32x32 RGBA."""
    k = 8
    S = 32 * k
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    # The shadow falls to the lower right, away from a light at the upper left.
    shadow = Image.new("L", (S, S), 0)
    ImageDraw.Draw(shadow).polygon([(6 * k, 29 * k), (19 * k, 29 * k), (30.5 * k, 24 * k),
                                    (30.5 * k, 27.5 * k),
                                    (21 * k, 31.5 * k), (8 * k, 31.5 * k)], fill=170)
    shadow = shadow.filter(ImageFilter.GaussianBlur(1.2 * k))
    img.paste((20, 24, 32, 255), (0, 0), shadow)
    img.putalpha(shadow)
    # Corners of the cabinet: front face and right side, seen from above and to the left.
    fl, fr, ft, fb = 6 * k, 19 * k, 6 * k, 29 * k          # front face
    dx, dy = 7 * k, -3.5 * k                                # depth towards the back right
    front = [(fl, ft), (fr, ft), (fr, fb), (fl, fb)]
    side = [(fr, ft), (fr + dx, ft + dy), (fr + dx, fb + dy * 0.75), (fr, fb)]
    top = [(fl, ft), (fl + dx, ft + dy), (fr + dx, ft + dy), (fr, ft)]
    art = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(art)
    face = gradient((S, S), (190, 194, 202), (150, 154, 162), (140, 144, 152), (108, 112, 120))
    face = face.convert("RGBA")
    mask = Image.new("L", (S, S), 0)
    ImageDraw.Draw(mask).polygon(front, fill=255)
    art.paste(face, (0, 0), mask)
    d.polygon(side, fill=(96, 100, 110, 255))
    d.polygon(top, fill=(214, 218, 226, 255))
    d.line(front + [front[0]], fill=(70, 74, 84, 255), width=k // 2)
    d.line(side, fill=(60, 64, 72, 255), width=k // 2)
    d.line(top, fill=(120, 124, 134, 255), width=k // 2)
    # Four drive bays, each with its indicator lights.
    for i in range(4):
        y0 = ft + 2 * k + i * 5 * k
        d.rectangle((fl + 1.5 * k, y0, fr - 1.5 * k, y0 + 3.6 * k), fill=(72, 76, 88, 255))
        d.rectangle((fl + 1.5 * k, y0, fr - 1.5 * k, y0 + 0.8 * k), fill=(100, 104, 116, 255))
        for j, bright in enumerate((True, i % 2 == 0)):
            cx, cy = fl + 3.4 * k + j * 2.8 * k, y0 + 2.2 * k
            colour = (70, 170, 255, 255) if bright else (40, 90, 160, 255)
            d.ellipse((cx - 0.9 * k, cy - 0.9 * k, cx + 0.9 * k, cy + 0.9 * k), fill=colour)
        d.line((fr - 6 * k, y0 + 2.2 * k, fr - 2.5 * k, y0 + 2.2 * k), fill=(130, 134, 146, 255),
               width=k // 2)
    glow = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    gd = ImageDraw.Draw(glow)
    for i in range(4):
        cx, cy = fl + 3.4 * k, ft + 2 * k + i * 5 * k + 2.2 * k
        gd.ellipse((cx - 2 * k, cy - 2 * k, cx + 2 * k, cy + 2 * k), fill=(90, 190, 255, 160))
    art = Image.alpha_composite(art, soften(glow, k))
    img = Image.alpha_composite(img, art)
    return img.convert("RGBa").resize((32, 32), Image.LANCZOS).convert("RGBA")


def ico_bytes(icon):
    assert icon.size == (32, 32) and icon.mode == "RGBA"
    px = icon.load()
    colour = bytearray()
    mask = bytearray()
    for y in range(31, -1, -1):
        row_mask = 0
        for x in range(32):
            r, g, b, a = px[x, y]
            colour += bytes((b, g, r, a))
            if a == 0:
                row_mask |= 1 << (31 - x)
        mask += struct.pack(">I", row_mask)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    assert len(image) == 4264
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 22)
    return directory + image


# ---------------------------------------------------------------------------------------------


def write(name, data):
    with open(os.path.join(OUT_DIR, name), "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    only = set(sys.argv[1:])

    def wanted(name):
        return not only or name in only

    if wanted("start-screen.jpg"):
        img = make_start_screen()
        data = jpeg_with_adobe_layout(img, 95, (160, 100), 900, "Lumivar start screen")
        check_jpeg("start-screen.jpg", data, (1440, 900))
        write("start-screen.jpg", data)
    if wanted("lesson-page.jpg"):
        img = make_lesson_page()
        # The first Exif directory names 900 rows on purpose: readers must take the size from the
        # frame header.
        data = jpeg_with_adobe_layout(img, 95, (160, 120), 900, "Lumivar lesson 1")
        check_jpeg("lesson-page.jpg", data, (1440, 1077))
        write("lesson-page.jpg", data)
    if wanted("about-backdrop.jpg"):
        img = make_backdrop()
        data = jpeg_with_jfif_layout(img, 90, (4000, 3000))
        check_jpeg("about-backdrop.jpg", data, (1000, 750))
        write("about-backdrop.jpg", data)
    if wanted("about-banner.gif"):
        data, _ = make_wordmark("Lumivar", 0.0, (4, 8, 273, 55), (280, 64), 0.46)
        write("about-banner.gif", data)
    if wanted("about-badge.gif"):
        data, _ = make_wordmark("2.0", 0.35, (9, 10, 115, 53), (127, 64), 0.68)
        write("about-badge.gif", data)
    if wanted("intro.wav"):
        write("intro.wav", make_intro_sound())
    if wanted("app-icon.ico"):
        icon = make_icon_art()
        write("app-icon.ico", ico_bytes(icon))
        # The same artwork as PNG for desktop environments that look up icons by name.
        icon.save(os.path.join(OUT_DIR, "app-icon.png"), optimize=False)


if __name__ == "__main__":
    try:
        main()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
