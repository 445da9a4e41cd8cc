#!/usr/bin/python3
"""Builds the six music fonts of data/fonts from Bravura and data/fonts/glyphmap.tsv.

Usage (see README.md beside this script):
    /usr/bin/python3 tools/fonts/build_music_fonts.py [--bravura PATH/bravura.otf]

Every byte code b of a face becomes the glyph at U+F000 + b. The table gives, per face
and code, a recipe of one or more parts (Bravura glyphs by SMuFL name, text glyphs of a
Liberation font, or shapes drawn here), a scale, an x and y placement and an advance.

Units of the table: layout units of the score, 20 per staff space. The painters set the
music faces so that one em is 43 * 96/72 = 57.333 layout units, so a staff space is
0.3488 em (Bravura: 0.25 em). Scale 1 of a Bravura part keeps its size relative to the
staff; scale 1 of a text part keeps its em.
"""

import argparse
import math
import os
import re
import sys

import fontforge
import psMat

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))

UPM = 2048
UNITS_PER_EM = 43 * 96 / 72            # layout units in one em (57.333)
U = UPM / UNITS_PER_EM                 # font units per layout unit
STAFF_SPACE = 20.0                     # layout units
BRAVURA_SPACE = 250.0                  # Bravura font units per staff space (em 1000)
PUA_BASE = 0xF000
DEFAULT_BRAVURA = "/tmp/bravura/node_modules/@vexflow-fonts/bravura/bravura.otf"

LIBERATION_DIR = "/usr/share/fonts/truetype/liberation2"
TEXT_FONTS = {
    "sans": "LiberationSans-Regular.ttf",
    "sans-b": "LiberationSans-Bold.ttf",
    "serif": "LiberationSerif-Regular.ttf",
    "serif-b": "LiberationSerif-Bold.ttf",
    "serif-i": "LiberationSerif-Italic.ttf",
    "serif-bi": "LiberationSerif-BoldItalic.ttf",
}

# Face name -> (file name, ascent em, descent em). The ascent of "Vanto6" is what the
# top-aligned callers (insert feedback, previews) expect; the text faces take the
# metrics of their Liberation source.
FACES = {
    "Vanto6": ("Vanto6.ttf", 1.935, 0.40),
    "Vanto6 Symbole": ("Vanto6Symbole.ttf", 1.20, 0.40),
    "Vanto6 Noten": ("Vanto6Noten.ttf", 1.10, 0.40),
    "Vanto5a Chords": ("Vanto5aChords.ttf", 0.905, 0.212),
    "Vanto6 Harmonika": ("Vanto6Harmonika.ttf", 0.905, 0.212),
    "Vanto6 Veldo": ("Vanto6Veldo.ttf", 0.905, 0.212),
}

LIBERATION_COPYRIGHT = ('Digitized data copyright (c) 2010 Google Corporation with Reserved Font '
                        'Arimo, Tinos and Cousine. Copyright (c) 2012 Red Hat, Inc. with Reserved '
                        'Font Name Liberation.')
LICENSE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
           "See OFL.txt beside the font.")
LICENSE_URL = "https://openfontlicense.org"
VERSION = "1.000"


class RecipeError(Exception):
    pass


# ---------------------------------------------------------------------------
# Table reading

def read_codepoints(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, cp = line.split("\t")[:2]
            table[name] = int(cp, 16)
    return table


def read_glyphmap(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        header = None
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if header is None:
                header = cells
                continue
            if len(cells) < 7:
                raise RecipeError(f"{path}:{lineno}: expected at least 7 columns")
            cells += [""] * (len(header) - len(cells))
            row = dict(zip(header, cells))
            row["lineno"] = lineno
            rows.append(row)
    return rows


# ---------------------------------------------------------------------------
# Recipe parsing: parts joined by " + "; each part is a source with optional
# (key=value, flag, ...) options.

PART_RE = re.compile(r'^(?P<src>text:[\w-]+:"[^"]*"|text:[\w-]+:[^\s(]+|shape:\w+|[\w]+)'
                     r'(?:\((?P<opts>[^()]*)\))?$')


def split_parts(recipe):
    parts, depth, quote, cur = [], 0, False, ""
    i = 0
    while i < len(recipe):
        ch = recipe[i]
        if ch == '"':
            quote = not quote
        elif not quote and ch == "(":
            depth += 1
        elif not quote and ch == ")":
            depth -= 1
        if not quote and depth == 0 and recipe.startswith(" + ", i):
            parts.append(cur)
            cur = ""
            i += 3
            continue
        cur += ch
        i += 1
    parts.append(cur)
    return [p.strip() for p in parts if p.strip()]


def parse_opts(text):
    opts = {}
    if not text:
        return opts
    for item in text.split(","):
        item = item.strip()
        if not item:
            continue
        if "=" in item:
            k, v = item.split("=", 1)
            opts[k.strip()] = v.strip()
        else:
            opts[item] = True
    return opts


def parse_part(text):
    m = PART_RE.match(text)
    if not m:
        raise RecipeError(f"cannot read part '{text}'")
    return m.group("src"), parse_opts(m.group("opts"))


def parse_scale(text):
    text = (text or "1").strip()
    if "x" in text:
        a, b = text.split("x")
        return float(a), float(b)
    return float(text), float(text)


# ---------------------------------------------------------------------------
# Geometry helpers on fontforge layers (coordinates in layout units until the glyph
# is stored).

def transformed(layer, matrix):
    out = layer.dup()
    out.transform(matrix)
    return out


def bbox_of(layer):
    if len(layer) == 0:
        return None
    return layer.boundingBox()


def circle_contour(cx, cy, r, clockwise):
    k = 0.5522847498 * r
    c = fontforge.contour()
    c.is_quadratic = False
    pts = [(cx + r, cy), (cx, cy + r), (cx - r, cy), (cx, cy - r)]
    ctrl = [((cx + r, cy + k), (cx + k, cy + r)),
            ((cx - k, cy + r), (cx - r, cy + k)),
            ((cx - r, cy - k), (cx - k, cy - r)),
            ((cx + k, cy - r), (cx + r, cy - k))]
    c.moveTo(*pts[0])
    for i in range(4):
        (a, b) = ctrl[i]
        c.cubicTo(a, b, pts[(i + 1) % 4])
    c.closed = True
    if c.isClockwise() != clockwise:
        c.reverseDirection()
    return c


def polygon_contour(points, clockwise):
    c = fontforge.contour()
    c.is_quadratic = False
    c.moveTo(*points[0])
    for p in points[1:]:
        c.lineTo(*p)
    c.closed = True
    if c.isClockwise() != clockwise:
        c.reverseDirection()
    return c


def thick_line(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length * w / 2, dx / length * w / 2
    return polygon_contour([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                            (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], True)


def clip_half_plane(poly, a, b, c):
    """Part of a convex polygon where a*x + b*y >= c."""
    out = []
    for i, p in enumerate(poly):
        q = poly[(i + 1) % len(poly)]
        fp, fq = a * p[0] + b * p[1] - c, a * q[0] + b * q[1] - c
        if fp >= 0:
            out.append(p)
        if (fp >= 0) != (fq >= 0):
            t = fp / (fp - fq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out


def with_hole(layer, w):
    """A filled convex outline with a concentric hole cut in, leaving a stroke of width w.

    The hole is the outline's straight edges moved inwards by w (for a triangle or a
    rhombus, the outline shrunk about its incentre); short edges at rounded corners
    only count where they reach into the hole.
    """
    if len(layer) != 1 or not layer[0].closed:
        raise RecipeError("hole= needs a part of one closed outline")
    contour = layer[0]
    pts = [(p.x, p.y, p.on_curve) for p in contour]
    n = len(pts)
    on = [p[:2] for p in pts if p[2]]
    area = sum(on[i][0] * on[(i + 1) % len(on)][1] - on[(i + 1) % len(on)][0] * on[i][1]
               for i in range(len(on)))
    sign = 1.0 if area > 0 else -1.0       # interior lies left of each edge when positive
    bb = contour.boundingBox()
    hole = [(bb[0], bb[1]), (bb[2], bb[1]), (bb[2], bb[3]), (bb[0], bb[3])]
    for i in range(n):
        p, q = pts[i], pts[(i + 1) % n]
        if not (p[2] and q[2]):
            continue                        # a curve segment
        dx, dy = q[0] - p[0], q[1] - p[1]
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        a, b = -dy / length * sign, dx / length * sign     # inward normal
        hole = clip_half_plane(hole, a, b, a * p[0] + b * p[1] + w)
        if len(hole) < 3:
            raise RecipeError(f"hole stroke {w} leaves no hole")
    out = new_layer()
    out += contour
    out += polygon_contour(hole, not contour.isClockwise())
    return out


def new_layer():
    layer = fontforge.layer()
    layer.is_quadratic = False
    return layer


# ---------------------------------------------------------------------------
# Shapes drawn here, arguments and outline in layout units.

SHAPE_IGNORED = {"dx", "dy", "s", "sx", "sy", "rot", "flipx", "flipy", "hole"}


def shape_layer(name, opts):
    f = {k: float(v) for k, v in opts.items() if k not in SHAPE_IGNORED and v is not True}
    layer = new_layer()
    if name == "disc":
        d = f.get("d", 10)
        layer += circle_contour(0, 0, d / 2, True)
    elif name == "ring":
        d, w = f.get("d", 10), f.get("w", 1.5)
        layer += circle_contour(0, 0, d / 2, True)
        layer += circle_contour(0, 0, d / 2 - w, False)
    elif name == "xcross":
        a, w = f.get("size", 10) / 2, f.get("w", 1.8)
        layer += thick_line(-a, -a, a, a, w)
        layer += thick_line(-a, a, a, -a, w)
    elif name == "plus":
        a, w = f.get("size", 10) / 2, f.get("w", 1.8)
        layer += thick_line(-a, 0, a, 0, w)
        layer += thick_line(0, -a, 0, a, w)
    elif name == "diamond":
        a = f.get("size", 10) / 2
        layer += polygon_contour([(0, a), (a, 0), (0, -a), (-a, 0)], True)
    elif name == "rect":
        x0, y0, x1, y1 = f["x0"], f["y0"], f["x1"], f["y1"]
        layer += polygon_contour([(x0, y0), (x0, y1), (x1, y1), (x1, y0)], True)
    elif name == "frame":
        w = f.get("w", 0)
        x0, y0, x1, y1 = f["x0"], f["y0"], f["x1"], f["y1"]
        layer += polygon_contour([(x0, y0), (x0, y1), (x1, y1), (x1, y0)], True)
        layer += polygon_contour([(x0 + w, y0 + w), (x0 + w, y1 - w),
                                  (x1 - w, y1 - w), (x1 - w, y0 + w)], False)
    elif name == "line":
        layer += thick_line(f["x0"], f["y0"], f["x1"], f["y1"], f.get("w", 2))
    elif name == "grid":
        # Fretboard of a grip diagram: `strings` vertical lines `pitch` apart from x = 0,
        # `frets` cells of `cell` height below the top line at y = top, optional nut.
        strings, frets = int(f.get("strings", 6)), int(f.get("frets", 4))
        pitch, cell, top = f.get("pitch", 15.7), f.get("cell", 22), f.get("top", 95)
        lw, nut = f.get("lw", 1.2), f.get("nut", 0)
        right = (strings - 1) * pitch
        bottom = top - frets * cell
        for s in range(strings):
            x = s * pitch
            layer += polygon_contour([(x - lw / 2, bottom - lw / 2), (x - lw / 2, top + lw / 2),
                                      (x + lw / 2, top + lw / 2), (x + lw / 2, bottom - lw / 2)], True)
        for r in range(frets + 1):
            y = top - r * cell
            layer += polygon_contour([(-lw / 2, y - lw / 2), (-lw / 2, y + lw / 2),
                                      (right + lw / 2, y + lw / 2), (right + lw / 2, y - lw / 2)], True)
        if nut:
            layer += polygon_contour([(-lw / 2, top), (-lw / 2, top + nut),
                                      (right + lw / 2, top + nut), (right + lw / 2, top)], True)
    elif name == "slash":
        # Slash head with vertical ends: a band `t` thick (measured vertically) rising
        # from the bottom left to the top right of a w x h box centred on y = 0; with
        # `lw`, only its outline of that width.
        w, h, t = f.get("w", 27), f.get("h", 26), f.get("t", 9)
        outer = [(0, -h / 2), (0, -h / 2 + t), (w, h / 2), (w, h / 2 - t)]
        layer += polygon_contour(outer, True)
        lw = f.get("lw", 0)
        if lw:
            slope = (h - t) / w
            v = lw * math.hypot(1, slope)
            inner = [(lw, -h / 2 + slope * lw + v), (lw, -h / 2 + t + slope * lw - v),
                     (w - lw, h / 2 - slope * lw - v), (w - lw, h / 2 - t - slope * lw + v)]
            layer += polygon_contour(inner, False)
    elif name == "bracket":
        # A square bracket opening to the right, `h` tall, centred on y = 0.
        h, w, lw = f.get("h", 80), f.get("w", 8), f.get("lw", 2.5)
        layer += polygon_contour([(0, -h / 2), (0, h / 2), (w, h / 2), (w, h / 2 - lw),
                                  (lw, h / 2 - lw), (lw, -h / 2 + lw), (w, -h / 2 + lw),
                                  (w, -h / 2)], True)
    elif name == "tupletbracket":
        # Bracket over a group: from x0 to x1 at height y, hooks `hook` down, gap for the digit.
        x0, x1, y, hook = f["x0"], f["x1"], f["y"], f.get("hook", 4)
        g0, g1, lw = f.get("g0", x0), f.get("g1", x0), f.get("lw", 1.2)
        layer += thick_line(x0, y - hook, x0, y + lw / 2, lw)
        layer += thick_line(x0, y, g0, y, lw)
        layer += thick_line(g1, y, x1, y, lw)
        layer += thick_line(x1, y + lw / 2, x1, y - hook, lw)
    else:
        raise RecipeError(f"unknown shape '{name}'")
    return layer


# ---------------------------------------------------------------------------
# Sources of outlines

def unicode_map(font):
    return {g.unicode: g for g in font.glyphs() if g.unicode >= 0}


class Sources:
    def __init__(self, bravura_path, codepoints_path):
        self.bravura = fontforge.open(bravura_path)
        self.bravura_glyphs = unicode_map(self.bravura)
        self.codepoints = read_codepoints(codepoints_path)
        self.text_fonts = {}
        self.used_liberation = False

    def smufl(self, name):
        """Layer of a Bravura glyph in layout units (origin kept), and its advance."""
        if name not in self.codepoints:
            raise RecipeError(f"unknown SMuFL name '{name}'")
        cp = self.codepoints[name]
        glyph = self.bravura_glyphs.get(cp)
        if glyph is None:
            raise RecipeError(f"Bravura has no glyph for '{name}' (U+{cp:04X})")
        factor = STAFF_SPACE / BRAVURA_SPACE
        layer = transformed(glyph.foreground, psMat.scale(factor))
        return layer, glyph.width * factor

    def text(self, face, string):
        """Layer of a text string set in a Liberation face, em = UNITS_PER_EM."""
        if face not in TEXT_FONTS:
            raise RecipeError(f"unknown text face '{face}'")
        if face not in self.text_fonts:
            font = fontforge.open(os.path.join(LIBERATION_DIR, TEXT_FONTS[face]))
            self.text_fonts[face] = (font, unicode_map(font))
        font, glyphs = self.text_fonts[face]
        self.used_liberation = True
        factor = UNITS_PER_EM / font.em
        layer, pen = new_layer(), 0.0
        for ch in string:
            glyph = glyphs.get(ord(ch))
            if glyph is None:
                raise RecipeError(f"{TEXT_FONTS[face]} has no U+{ord(ch):04X}")
            src = glyph.foreground.dup()
            src.is_quadratic = False
            for ref_name, ref_matrix, *_ in glyph.references:
                ref = font[ref_name].foreground.dup()
                ref.is_quadratic = False
                ref.transform(ref_matrix)
                src += ref
            src.transform(psMat.compose(psMat.translate(pen, 0), psMat.scale(factor)))
            layer += src
            pen += glyph.width
        return layer, pen * factor


def decode_text(literal):
    if literal.startswith('"'):
        literal = literal[1:-1]
    # U+XXXX escapes for characters a recipe cannot hold literally.
    return re.sub(r"U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), literal)


def part_layer(sources, src, opts):
    if src == "none":
        layer, adv = new_layer(), 0.0
    elif src.startswith("text:"):
        _, face, literal = src.split(":", 2)
        layer, adv = sources.text(face, decode_text(literal))
    elif src.startswith("shape:"):
        layer = shape_layer(src.split(":", 1)[1], opts)
        bb = bbox_of(layer)
        adv = bb[2] if bb else 0.0
    else:
        layer, adv = sources.smufl(src)
    s = float(opts.get("s", 1))
    sx, sy = float(opts.get("sx", s)), float(opts.get("sy", s))
    m = psMat.scale(sx, sy)
    if "flipx" in opts:
        bb = bbox_of(layer)
        m = psMat.compose(m, psMat.compose(psMat.translate(-(bb[0] + bb[2]) * sx, 0), psMat.scale(-1, 1)))
    if "flipy" in opts:
        bb = bbox_of(layer)
        m = psMat.compose(m, psMat.compose(psMat.translate(0, -(bb[1] + bb[3]) * sy), psMat.scale(1, -1)))
    if "rot" in opts:
        m = psMat.compose(m, psMat.rotate(math.radians(float(opts["rot"]))))
    m = psMat.compose(m, psMat.translate(float(opts.get("dx", 0)), float(opts.get("dy", 0))))
    layer = transformed(layer, m)
    if "hole" in opts:
        layer = with_hole(layer, float(opts["hole"]))
    return layer, adv * sx + float(opts.get("dx", 0))


def placement_shift(spec, lo, hi):
    """Shift that a placement spec of the x or y column asks for, given the ink range."""
    spec = (spec or "0").strip()
    if "=" not in spec:
        return float(spec)
    key, value = spec.split("=", 1)
    value = float(value)
    if key in ("l", "b"):
        return value - lo
    if key in ("r", "t"):
        return value - hi
    if key in ("c", "m"):
        return value - (lo + hi) / 2
    raise RecipeError(f"unknown placement '{spec}'")


def build_glyph_layer(sources, row):
    layer, advance = new_layer(), 0.0
    for text in split_parts(row["glyph"]):
        src, opts = parse_part(text)
        part, adv = part_layer(sources, src, opts)
        layer += part
        advance = max(advance, adv)
    sx, sy = parse_scale(row["scale"])
    layer = transformed(layer, psMat.scale(sx, sy))
    advance *= sx
    bb = bbox_of(layer)
    lo_x, lo_y, hi_x, hi_y = bb if bb else (0, 0, 0, 0)
    dx = placement_shift(row["x"], lo_x, hi_x)
    dy = placement_shift(row["y"], lo_y, hi_y)
    layer = transformed(layer, psMat.translate(dx, dy))
    spec = (row.get("advance") or "").strip()
    if spec == "":
        advance = max(advance + dx, 0.0)
    elif spec == "sym":
        advance = (lo_x + dx) + (hi_x + dx)
    elif spec == "ink":
        advance = hi_x + dx + 2.0
    else:
        advance = float(spec)
    return layer, advance


# ---------------------------------------------------------------------------
# Font assembly

def copyright_notice(font):
    """The copyright sentence of a source font, without the licence text that follows it."""
    notice = font.copyright.replace("\\(", "(").replace("\\)", ")")
    return notice.split(" This Font Software")[0].strip()


def set_names(font, face, bravura_copyright, uses_liberation):
    ps = face.replace(" ", "") + "-Regular"
    font.familyname = face
    font.fontname = ps
    font.fullname = face
    font.weight = "Regular"
    font.version = VERSION
    notice = "Glyphs derived from Bravura. " + bravura_copyright
    if uses_liberation:
        notice += " Text glyphs derived from the Liberation fonts. " + LIBERATION_COPYRIGHT
    font.copyright = notice
    lang = "English (US)"
    font.appendSFNTName(lang, "Family", face)
    font.appendSFNTName(lang, "SubFamily", "Regular")
    font.appendSFNTName(lang, "Fullname", face + " Regular")
    font.appendSFNTName(lang, "UniqueID", f"{ps};{VERSION}")
    font.appendSFNTName(lang, "Version", f"Version {VERSION}")
    font.appendSFNTName(lang, "License", LICENSE)
    font.appendSFNTName(lang, "License URL", LICENSE_URL)
    font.appendSFNTName(lang, "Descriptor", "Music glyphs addressed by byte code b at U+F000+b.")


def set_metrics(font, ascent_em, descent_em):
    ascent, descent = round(ascent_em * UPM), round(descent_em * UPM)
    # font.ascent + font.descent is the em in fontforge: only the OS/2 and hhea values change.
    font.os2_winascent_add = font.os2_windescent_add = False
    font.os2_typoascent_add = font.os2_typodescent_add = False
    font.hhea_ascent_add = font.hhea_descent_add = False
    font.os2_winascent = font.os2_typoascent = font.hhea_ascent = ascent
    font.os2_windescent = descent
    font.os2_typodescent = font.hhea_descent = -descent
    font.os2_typolinegap = font.hhea_linegap = 0
    font.os2_use_typo_metrics = True
    font.os2_vendor = "SNVA"


def build_face(sources, face, rows, out_dir):
    file_name, ascent_em, descent_em = FACES[face]
    font = fontforge.font()
    font.em = UPM
    font.encoding = "UnicodeBmp"
    sources.used_liberation = False
    to_font_units = psMat.scale(U)
    notdef = font.createChar(-1, ".notdef")
    notdef.width = round(0.5 * UPM)
    seen = set()
    for row in rows:
        code = int(row["code"])
        if not 32 <= code <= 255:
            raise RecipeError(f"line {row['lineno']}: code {code} outside 32..255")
        if code in seen:
            raise RecipeError(f"line {row['lineno']}: code {code} of '{face}' given twice")
        seen.add(code)
        try:
            layer, advance = build_glyph_layer(sources, row)
        except RecipeError as e:
            raise RecipeError(f"line {row['lineno']} ({face} {code}): {e}") from None
        glyph = font.createChar(PUA_BASE + code, f"uni{PUA_BASE + code:04X}")
        glyph.foreground = transformed(layer, to_font_units)
        glyph.width = max(0, round(advance * U))
        if len(glyph.foreground):
            glyph.removeOverlap()
            glyph.correctDirection()
            glyph.round()
    set_names(font, face, copyright_notice(sources.bravura), sources.used_liberation)
    set_metrics(font, ascent_em, descent_em)
    path = os.path.join(out_dir, file_name)
    font.generate(path, flags=("omit-instructions", "no-FFTM-table", "opentype"))
    font.close()
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bravura", default=DEFAULT_BRAVURA, help="path of bravura.otf")
    parser.add_argument("--table", default=os.path.join(REPO, "data", "fonts", "glyphmap.tsv"))
    parser.add_argument("--codepoints", default=os.path.join(HERE, "smufl-codepoints.tsv"))
    parser.add_argument("--out", default=os.path.join(REPO, "data", "fonts"))
    parser.add_argument("--face", action="append", help="build only this face (repeatable)")
    args = parser.parse_args()

    # Fixed timestamps keep the generated files identical from run to run.
    os.environ.setdefault("SOURCE_DATE_EPOCH", "1704067200")
    try:
        rows = read_glyphmap(args.table)
    except (OSError, UnicodeDecodeError, RecipeError) as e:
        sys.exit(f"error: {e}")
    if not rows:
        sys.exit(f"{args.table}: no glyph rows")
    unknown = {r["face"] for r in rows} - set(FACES)
    if unknown:
        sys.exit(f"unknown faces in the table: {sorted(unknown)}")
    sources = Sources(args.bravura, args.codepoints)
    for face in FACES:
        if args.face and face not in args.face:
            continue
        face_rows = [r for r in rows if r["face"] == face]
        try:
            path = build_face(sources, face, face_rows, args.out)
        except RecipeError as e:
            sys.exit(f"error: {e}")
        print(f"{path}: {len(face_rows)} glyphs, {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
