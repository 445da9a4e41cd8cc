#!/usr/bin/python3
"""Renders the music fonts to PNG pictures for checking them by eye (needs python3-pil).

    /usr/bin/python3 tools/fonts/glyph_sheet.py OUT_DIR

Writes one sheet per face (every glyph of glyphmap.tsv with its code, its origin as a
red cross, the baseline in red and the advance as a blue tick) and staff.png, which
places the main glyphs with the painters' offsets on a five-line staff so that heads,
dots, accidentals, clefs, rests and flags can be checked against the lines.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "data", "fonts"))
TABLE = os.path.join(FONT_DIR, "glyphmap.tsv")
FACES = {
    "Vanto6": "Vanto6.ttf", "Vanto6 Symbole": "Vanto6Symbole.ttf", "Vanto6 Noten": "Vanto6Noten.ttf",
    "Vanto5a Chords": "Vanto5aChords.ttf", "Vanto6 Harmonika": "Vanto6Harmonika.ttf",
    "Vanto6 Veldo": "Vanto6Veldo.ttf",
}
EM_UNITS = 43 * 96 / 72     # layout units per em
Z = 2.0                     # pixels per layout unit


def pua(code):
    return chr(0xF000 + code)


def face_font(face, zoom=Z, factor=1.0):
    return ImageFont.truetype(os.path.join(FONT_DIR, FACES[face]), round(EM_UNITS * zoom * factor))


def table_codes():
    codes = {}
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or line.startswith("face\t") or not line.strip():
                continue
            face, code = line.split("\t")[:2]
            codes.setdefault(face, []).append(int(code))
    return codes


def sheet(face, codes, path):
    font = face_font(face)
    label = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12)
    cell_w, cell_h, cols = 200, 340, 8
    rows = (len(codes) + cols - 1) // cols
    img = Image.new("RGB", (cols * cell_w, rows * cell_h + 30), "white")
    d = ImageDraw.Draw(img)
    d.text((6, 6), f"{face}  (1 staff space = {20 * Z:.0f} px; grey lines every staff space)", fill="black", font=label)
    for i, code in enumerate(codes):
        x0, y0 = (i % cols) * cell_w, (i // cols) * cell_h + 30
        d.rectangle([x0, y0, x0 + cell_w - 1, y0 + cell_h - 1], outline=(200, 200, 200))
        ox, oy = x0 + 60, y0 + 240
        for k in range(-3, 9):
            d.line([x0 + 1, oy - k * 20 * Z, x0 + cell_w - 2, oy - k * 20 * Z], fill=(235, 235, 235))
        d.line([x0 + 1, oy, x0 + cell_w - 2, oy], fill=(255, 150, 150))
        ch = pua(code)
        d.text((ox, oy), ch, font=font, fill="black", anchor="ls")
        adv = font.getlength(ch)
        d.line([ox + adv, oy - 6, ox + adv, oy + 6], fill="blue", width=2)
        d.line([ox - 5, oy, ox + 5, oy], fill="red")
        d.line([ox, oy - 5, ox, oy + 5], fill="red")
        d.text((x0 + 4, y0 + 4), f"{code} {chr(code) if 32 < code < 127 else ''}", fill="black", font=label)
    img.save(path)


def staff(path):
    """A treble staff with glyphs at the painters' positions (zoom Z, y = top line)."""
    img = Image.new("RGB", (2700, 520), "white")
    d = ImageDraw.Draw(img)
    main, noten, sym = face_font("Vanto6"), face_font("Vanto6 Noten"), face_font("Vanto6 Symbole")
    y = 150.0

    def ly(units):  # layout units below the top line -> pixels
        return y + units * Z

    def put(font, x, yy, code):
        d.text((x, yy), pua(code), font=font, fill="black", anchor="ls")

    for k in range(5):
        d.line([20, ly(20 * k), 2680, ly(20 * k)], fill=(120, 120, 120), width=1)
    x = 30.0
    put(main, x + 14 * Z, ly(61), ord("="))                       # treble clef
    for i, off in enumerate([0, 30]):                             # key: F#, C#
        put(main, x + (10 + 26 * i + 60) * Z, ly(29 + off), ord("G"))
    put(main, x + 130 * Z, ly(-65 + 105 - 0), ord("3"))           # 3/4, numerator on the middle line
    put(main, x + 130 * Z, ly(-24 + 105), ord("4"))
    x = 30 + 180 * Z
    for i, step in enumerate([28, 30, 31, 34, 35, 38, 40]):       # C4 .. A5
        hx = x + i * 80 * Z
        yh = ly(390 - 10 * step)
        if step >= 40 or step <= 28:                              # ledger lines
            for s in ([40] if step >= 40 else [28]):
                d.line([hx - 6 * Z, ly(390 - 10 * s - 10), hx + 35 * Z, ly(390 - 10 * s - 10)], fill="black", width=2)
        put(main, hx, yh, ord("E"))
        if i == 1:
            put(main, hx - 28 * Z, yh + 18 * Z, ord("G"))
        if i == 2:
            put(main, hx - 27 * Z, yh + 5 * Z, ord("F"))
            put(main, hx - 27 * Z, yh + 5 * Z, ord("I"))
        if i == 3:
            put(main, hx - 24 * Z, yh + 18 * Z, ord("H"))
        put(main, hx + 21 * Z, yh + (10 * Z if step % 2 else 0), ord("c"))
        up = step < 34
        if up:
            sx = hx + 26.3 * Z
            end = yh - 80 * Z
            d.line([sx, yh - 10 * Z, sx, end + 2 * Z], fill="black", width=round(2 * Z))
            put(main, hx + 25.5 * Z, end + 60 * Z, ord("d"))
            put(noten, hx + 2 * Z, ly(108), ord("G"))
        else:
            sx = hx + 0.7 * Z
            end = yh + 60 * Z
            d.line([sx, yh - 10 * Z, sx, end + 2 * Z], fill="black", width=round(2 * Z))
            put(main, hx - 0.3 * Z, end + 18 * Z, ord("i"))
            put(noten, hx + 2 * Z, ly(-10), ord("E"))
    x = 30 + 780 * Z
    put(main, x, ly(52), ord("\\"))                               # rests
    put(main, x + 40 * Z, ly(41), ord("]"))
    put(main, x + 80 * Z, ly(77), ord("^"))
    put(main, x + 80 * Z + 14 * Z, ly(51), ord("c"))
    put(main, x + 120 * Z, ly(67), ord("_"))
    put(main, x + 160 * Z, ly(77), ord("`"))
    put(main, x + 200 * Z, ly(77), ord("a"))
    put(sym, x + 240 * Z, ly(56), ord("~"))                       # repeat dots
    hx = x + 300 * Z                                              # shape heads and brackets
    for i, c in enumerate("OQRXn"):
        yh = ly(390 - 10 * (31 + i))
        put(main, hx + i * 40 * Z, yh - 7 * Z, ord(c))
    put(main, hx - 14 * Z + 200 * Z, ly(390 - 340) + 16 * Z, ord("{"))
    put(main, hx + 200 * Z, ly(390 - 340), ord("E"))
    put(main, hx + 230 * Z, ly(390 - 340) + 16 * Z, ord("}"))
    img.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for face, codes in table_codes().items():
        sheet(face, codes, os.path.join(out, FACES[face].replace(".ttf", ".png")))
    staff(os.path.join(out, "staff.png"))


if __name__ == "__main__":
    main()
