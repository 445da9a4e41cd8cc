#!/usr/bin/env python3
"""Writes unicode-names.mid: a small format 1 MIDI file whose song and track
names are UTF-8 texts in Cyrillic, Chinese and Polish (and German letters
beside them). Run from this folder: python3 unicode-names.py"""
import struct

SONG = "Песня — 歌 — Pieśń"
TRACKS = [("Скрипка — 小提琴", 0, 67), ("Wiolonczela — Pieśń", 1, 48), ("Gęśl — Grüße", 2, 60)]


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def meta(kind, data):
    return b"\x00\xFF" + bytes([kind]) + vlq(len(data)) + data


def chunk(events):
    body = events + b"\x00\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def main():
    conductor = meta(0x03, SONG.encode("utf-8")) + meta(0x51, b"\x07\xA1\x20") + meta(0x58, b"\x04\x02\x18\x08")
    chunks = [chunk(conductor)]
    for name, channel, key in TRACKS:
        notes = b""
        for beat in range(4):
            notes += vlq(0) + bytes([0x90 | channel, key + 2 * beat, 90])
            notes += vlq(96) + bytes([0x80 | channel, key + 2 * beat, 0])
        chunks.append(chunk(meta(0x03, name.encode("utf-8")) + b"\x00" + bytes([0xC0 | channel, 40 + channel]) + notes))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), 96)
    with open("unicode-names.mid", "wb") as f:
        f.write(header + b"".join(chunks))


main()
