#!/usr/bin/env python3
"""List the notes and meta events of Standard MIDI Files, decoded from the
raw bytes by the plain rules of the file format, independently of Sonavia's
reader. The tests compare what Sonavia imports with these listings, which
are committed beside the files (FILE.notes), so that the tests need no
converter.

    python3 tests/midifiles/tools/smflist.py FILE.mid...      # print
    python3 tests/midifiles/tools/smflist.py --write FILE...  # FILE.notes

Rules:
- Chunks other than MThd and MTrk are skipped by their length; a RIFF RMID
  wrapper is opened. Times are file ticks from the start of each track chunk.
- Running status: a channel status byte (80-EF) stays in force for data
  bytes that follow; a meta event (FF) and a system exclusive message (F0,
  F7) keep it, as players do; any other system byte (F1-FE) ends it.
- F0 and F7 carry a variable length and that many bytes. FF carries a type,
  a variable length and the data. FF 2F ends the track chunk; so does the
  chunk's end.
- Bytes F1-F6 and F8-FE cannot start an event in a file: such a byte is
  skipped with the data bytes it carries on the wire (F1 and F3 one, F2
  two, the others none, never a byte of 80 or above); the next event's delta
  time follows.
- A data byte where no running status is in force is skipped with every
  byte up to the next status byte; the event there is read without a delta
  time of its own.
- A note-on of velocity 0 is a note-off. A note-off ends the oldest sounding
  note of its key and channel in its track chunk; with none sounding it ends
  nothing. A note-on starts a note. A note still sounding at the end of its
  chunk is listed with the end "open".

Output lines, in the order notes start (then track, channel, key):
    note T C K START END VELOCITY OFFVELOCITY
    meta T TICK TYPE HEXDATA
with T the track chunk (1 = the first), C the channel 1-16, K the key.
"""
import sys


def varlen(data, pos, end):
    value = 0
    for _ in range(4):
        if pos >= end:
            raise EOFError
        b = data[pos]
        pos += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, pos
    return value, pos


def midi_data(data):
    if data[:4] == b"RIFF" and data[8:12] == b"RMID":
        pos = 12
        while pos + 8 <= len(data):
            cid = data[pos:pos + 4]
            size = int.from_bytes(data[pos + 4:pos + 8], "little")
            if cid == b"data":
                return data[pos + 8:pos + 8 + size]
            pos += 8 + size + (size & 1)
    return data


def read_track(data, pos, end, number, notes, metas):
    tick = 0
    running = 0
    sounding = {}          # (channel, key) -> [(start, velocity), ...] oldest first
    at_status = False
    while pos < end:
        if not at_status:
            try:
                delta, pos = varlen(data, pos, end)
            except EOFError:
                break
            tick += delta
        at_status = False
        if pos >= end:
            break
        b = data[pos]
        pos += 1
        if b & 0x80:
            status = b
            if b < 0xF0:
                running = b
            elif b not in (0xFF, 0xF0, 0xF7):
                running = 0
        elif running:
            status = running
            pos -= 1
        else:
            while pos < end and not data[pos] & 0x80:
                pos += 1
            at_status = pos < end
            continue
        if status == 0xFF:
            if pos >= end:
                break
            kind = data[pos]
            pos += 1
            try:
                length, pos = varlen(data, pos, end)
            except EOFError:
                break
            payload = data[pos:pos + length]
            pos += length
            if kind == 0x2F:
                break
            metas.append((tick, number, kind, payload.hex().upper()))
        elif status in (0xF0, 0xF7):
            try:
                length, pos = varlen(data, pos, end)
            except EOFError:
                break
            pos += length
        elif status > 0xF0:
            carried = {0xF1: 1, 0xF2: 2, 0xF3: 1}.get(status, 0)
            while carried and pos < end and not data[pos] & 0x80:
                pos += 1
                carried -= 1
        else:
            kind = status & 0xF0
            channel = status & 0x0F
            size = 1 if kind in (0xC0, 0xD0) else 2
            if pos + size > end:
                break
            d1 = data[pos]
            d2 = data[pos + 1] if size == 2 else 0
            pos += size
            if kind == 0x90 and d2 > 0:
                sounding.setdefault((channel, d1), []).append((tick, d2))
            elif kind == 0x80 or kind == 0x90:
                started = sounding.get((channel, d1))
                if started:
                    start, velocity = started.pop(0)
                    notes.append((start, number, channel + 1, d1, tick, velocity, d2))
    for (channel, key), started in sounding.items():
        for start, velocity in started:
            notes.append((start, number, channel + 1, key, None, velocity, None))


def listing(path):
    with open(path, "rb") as f:
        data = midi_data(f.read())
    notes, metas = [], []
    pos, number = 0, 0
    header = ""
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = int.from_bytes(data[pos + 4:pos + 8], "big")
        start = pos + 8
        end = min(start + size, len(data))
        if cid == b"MThd" and size >= 6:
            fmt = int.from_bytes(data[start:start + 2], "big")
            count = int.from_bytes(data[start + 2:start + 4], "big")
            division = int.from_bytes(data[start + 4:start + 6], "big")
            header = "# format %d, %d tracks, division %d" % (fmt, count, division)
        elif cid == b"MTrk":
            number += 1
            read_track(data, start, end, number, notes, metas)
        pos = end
    lines = [header] if header else []
    order = sorted(range(len(notes)), key=lambda i: (notes[i][0], notes[i][1], notes[i][2], notes[i][3], i))
    for i in order:
        start, track, channel, key, end, velocity, off = notes[i]
        lines.append("note %d %d %d %d %s %d %s" % (track, channel, key, start,
                                                     "open" if end is None else str(end), velocity,
                                                     "-" if off is None else str(off)))
    for tick, track, kind, payload in metas:
        lines.append("meta %d %d %02X %s" % (track, tick, kind, payload or "-"))
    return "\n".join(lines) + "\n"


def main(args):
    write = "--write" in args
    for path in [a for a in args if a != "--write"]:
        text = listing(path)
        if write:
            with open(path + ".notes", "w") as f:
                f.write(text)
        else:
            sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])
