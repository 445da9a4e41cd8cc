#!/usr/bin/env python3
"""Writes the performance-like MIDI files of tests/scores/data that we
compose ourselves: a chamber piece for seven players, a pop song with drums
on channel 10 and a karaoke text track, a four-part choir hymn with its words
as lyric events on every voice, a guitar study (melody over a running
arpeggio in one track), a hymn for organ on two staves (soprano and alto on
one track, tenor and bass on the other), a drum groove whose conductor
sets channel 1 up, a big band blues and a jazz combo's bossa nova; and
passepied.mid with its hands merged into one track, as a format-0 file.

Both are played, not quantised: onsets drift by a few ticks, chords are
struck a little spread, legato notes overlap the next one, the tempo moves
in many small steps. A fixed seed keeps the output the same on every run.

    python3 tests/scores/make_performances.py tests/scores/data
"""
import random
import struct
import sys
from pathlib import Path


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


class Track:
    def __init__(self, name=None):
        self.events = []   # (tick, order, bytes)
        self.notes = []    # (start, end, channel, pitch, velocity)
        if name:
            self.meta(0, 0x03, name.encode('latin-1'))

    def add(self, tick, data, order=1):
        self.events.append((max(0, int(tick)), order, bytes(data)))

    def meta(self, tick, kind, data):
        self.add(tick, bytes([0xFF, kind]) + var_len(len(data)) + data, order=0)

    def text(self, tick, value):
        self.meta(tick, 0x01, value.encode('latin-1'))

    def lyric(self, tick, value):
        self.meta(tick, 0x05, value.encode('latin-1'))

    def tempo(self, tick, bpm):
        micro = int(round(60_000_000 / bpm))
        self.meta(tick, 0x51, micro.to_bytes(3, 'big'))

    def program(self, tick, channel, number):
        self.add(tick, [0xC0 | channel, number], order=0)

    def note(self, tick, length, channel, pitch, velocity):
        tick = max(0, int(tick))
        self.notes.append((tick, tick + max(1, int(length)), channel, pitch, velocity))

    def add_notes(self):
        # A key is let go before it is struck again: legato overlaps only
        # between different keys, as a player's hands and instruments allow.
        by_key = {}
        for start, end, channel, pitch, velocity in sorted(self.notes):
            by_key.setdefault((channel, pitch), []).append([start, end, velocity])
        for (channel, pitch), notes in by_key.items():
            for i, (start, end, velocity) in enumerate(notes):
                if i + 1 < len(notes):
                    end = min(end, notes[i + 1][0])
                self.add(start, [0x90 | channel, pitch, velocity], order=2)
                # Offs sort before ons at the same tick.
                self.add(max(start + 1, end), [0x80 | channel, pitch, 0], order=1)
        self.notes = []

    def chunk(self):
        self.add_notes()
        body = b''
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += var_len(tick - last) + data
            last = tick
        body += var_len(0) + b'\xFF\x2F\x00'
        return b'MTrk' + struct.pack('>I', len(body)) + body


def write_smf(path, ppq, tracks):
    data = b'MThd' + struct.pack('>IHHH', 6, 1, len(tracks), ppq)
    for track in tracks:
        data += track.chunk()
    Path(path).write_bytes(data)


# --- chamber piece -----------------------------------------------------------

# A D minor chorale in 3/4 that turns to F major at bar 17: one chord per bar
# as (bass, tenor, alto, soprano) MIDI pitches.
CHAMBER_CHORDS = [
    (50, 57, 62, 65), (43, 58, 62, 67), (45, 57, 61, 64), (50, 57, 62, 65),
    (46, 58, 62, 65), (43, 55, 62, 67), (45, 57, 64, 61 + 12), (38, 57, 62, 66),
    (43, 58, 62, 67), (48, 55, 64, 67), (41, 57, 60, 65), (46, 58, 62, 65),
    (40, 55, 61, 64), (45, 57, 61, 64), (50, 57, 62, 65), (45, 57, 61, 64),
    (41, 57, 60, 65), (46, 58, 62, 70), (48, 55, 64, 72), (41, 57, 60, 69),
    (38, 57, 62, 65), (46, 58, 62, 67), (48, 58, 64, 67), (41, 57, 60, 65),
    (43, 58, 62, 70), (36, 55, 64, 72), (45, 57, 61, 69), (50, 57, 62, 69),
    (46, 58, 65, 70), (48, 55, 64, 72), (48, 58, 64, 67), (41, 57, 60, 65),
]


MINOR = {2, 4, 5, 7, 9, 10, 1}   # D minor with its leading note
MAJOR = {5, 7, 9, 10, 0, 2, 4}   # F major


def scale_step(pitch, direction, scale):
    pitch += direction
    while pitch % 12 not in scale:
        pitch += direction
    return pitch


def chamber(path):
    rnd = random.Random(27)
    ppq = 480
    bar = 3 * ppq
    conductor = Track('Sonata da camera')
    conductor.meta(0, 0x58, bytes([3, 2, 24, 8]))
    conductor.meta(0, 0x59, bytes([0xFF, 1]))      # D minor
    conductor.meta(16 * bar, 0x59, bytes([0xFF, 0]))   # F major
    # The player breathes: the tempo moves a little on every beat.
    bpm = 84.0
    for beat in range(len(CHAMBER_CHORDS) * 3):
        bpm = min(92.0, max(76.0, bpm + rnd.uniform(-1.2, 1.2)))
        if beat % 24 == 23:
            bpm -= 6   # a ritardando into each phrase end
        conductor.tempo(beat * ppq, round(bpm, 2))

    def jitter(spread=12):
        return rnd.randint(-spread, spread)

    players = [
        # name, channel, program, voice (0 bass .. 3 soprano), octave shift, bars played
        ('Flute', 0, 73, 3, 12, set(range(8, 32))),
        ('Clarinet in A', 1, 71, 2, 0, set(range(0, 32))),
        ('Horn in F', 2, 60, 1, 0, set(range(0, 12)) | set(range(20, 32))),
        ('Violin', 3, 40, 3, 0, set(range(0, 32))),
        ('Viola', 4, 41, 1, 0, set(range(0, 32))),
        ('Violoncello', 5, 42, 0, 0, set(range(0, 32))),
        ('Contrabass', 6, 43, 0, -12, set(range(0, 8)) | set(range(24, 32))),
    ]
    tracks = [conductor]
    for name, channel, program, voice, shift, bars in players:
        track = Track(name)
        track.program(0, channel, program)
        for index, chord in enumerate(CHAMBER_CHORDS):
            if index not in bars:
                continue
            start = index * bar
            pitch = chord[voice] + shift
            nxt = CHAMBER_CHORDS[(index + 1) % len(CHAMBER_CHORDS)][voice] + shift
            if voice == 3 and name == 'Violin':
                # The melody: a quarter, two eighths stepping along the scale, a quarter.
                scale = MINOR if index < 16 else MAJOR
                step = 1 if nxt >= pitch else -1
                first = scale_step(pitch, step, scale)
                second = scale_step(first, step, scale)
                notes = [(0, ppq, pitch), (ppq, ppq // 2, first), (ppq + ppq // 2, ppq // 2, second),
                         (2 * ppq, ppq, scale_step(nxt, -step, scale) if index % 4 != 3 else pitch)]
            elif voice == 3:
                notes = [(0, 2 * ppq, pitch), (2 * ppq, ppq, pitch)]
            elif voice == 0 and index % 2 == 1:
                notes = [(0, ppq, pitch), (ppq, ppq, pitch + 7 if pitch + 7 < 60 else pitch - 5), (2 * ppq, ppq, pitch)]
            else:
                notes = [(0, bar, pitch)]
            for offset, length, key in notes:
                # Strings hold into the next note; winds breathe a little.
                legato = 1.06 if channel >= 3 else 0.92
                track.note(start + offset + jitter(), length * legato + jitter(6), channel, key,
                           max(30, min(110, 72 + jitter(14))))
        tracks.append(track)
    write_smf(path, ppq, tracks)


# --- pop song ----------------------------------------------------------------

# G major, 4/4: four bars intro, eight verse, eight chorus, four outro.
POP_CHORDS = ['G', 'D', 'Em', 'C'] * 3 + ['C', 'D', 'B7', 'Em', 'C', 'D', 'G', 'G'] + ['C', 'D', 'G', 'G']
CHORD_TONES = {
    'G': (43, 55, 59, 62), 'D': (50, 54, 57, 62), 'Em': (40, 55, 59, 64), 'C': (48, 55, 60, 64),
    'B7': (47, 51, 57, 63),
}
# The verse (bars 5-12) and the chorus (bars 13-20): (beat in the bar, beats, pitch, syllable).
VERSE = [
    [(0, 1, 67, 'Walk'), (1, 1, 69, 'ing'), (2, 1.5, 71, 'down'), (3.5, 0.5, 69, 'the')],
    [(0, 2, 66, 'road'), (2, 1, 69, 'a'), (3, 1, 71, 'lone')],
    [(0, 1.5, 71, 'wait'), (1.5, 0.5, 72, 'ing'), (2, 1, 71, 'for'), (3, 1, 67, 'the')],
    [(0, 3, 64, 'light'), (3, 1, 0, '')],
    [(0, 1, 67, 'Coun'), (1, 1, 69, 'ting'), (2, 1.5, 71, 'all'), (3.5, 0.5, 69, 'the')],
    [(0, 2, 66, 'stars'), (2, 1, 69, 'a'), (3, 1, 71, 'bove')],
    [(0, 1.5, 71, 'hold'), (1.5, 0.5, 72, 'ing'), (2, 1, 74, 'on'), (3, 1, 71, 'to')],
    [(0, 4, 64, 'night')],
]
CHORUS = [
    [(0, 1, 72, 'Sing'), (1, 1, 72, 'it'), (2, 2, 76, 'loud')],
    [(0, 1, 74, 'sing'), (1, 1, 72, 'it'), (2, 2, 69, 'clear')],
    [(0, 1, 75, 'ev'), (1, 1, 75, 'ery'), (2, 1, 71, 'one'), (3, 1, 71, 'is')],
    [(0, 4, 71, 'here')],
    [(0, 1, 72, 'Sing'), (1, 1, 72, 'it'), (2, 2, 76, 'loud')],
    [(0, 1, 74, 'sing'), (1, 1, 72, 'it'), (2, 2, 74, 'long')],
    [(0, 1, 71, 'this'), (1, 1, 69, 'is'), (2, 1, 67, 'our'), (3, 1, 69, 'own')],
    [(0, 4, 67, 'song')],
]


def pop_song(path):
    rnd = random.Random(10)
    ppq = 120
    bar = 4 * ppq
    conductor = Track('Night Road')
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))
    conductor.meta(0, 0x59, bytes([1, 0]))   # G major
    # A drummer's clock: a tempo event on every eighth, a tenth of a beat per minute apart.
    bpm = 104.0
    for eighth in range(len(POP_CHORDS) * 8):
        bpm = min(106.0, max(102.0, bpm + rnd.choice([-0.1, 0.0, 0.1])))
        conductor.tempo(eighth * ppq // 2, round(bpm, 1))

    words = Track('Words')
    words.text(0, '@KMIDI KARAOKE FILE')
    words.text(0, '@V0100')
    words.text(0, '@TNight Road')
    words.text(0, '@TSonavia test song')

    def jitter(spread=6):
        return rnd.randint(-spread, spread)

    melody = Track('Melody')
    melody.program(0, 0, 65)
    first_of_line = True
    for section, first_bar in ((VERSE, 4), (CHORUS, 12)):
        for index, notes in enumerate(section):
            start = (first_bar + index) * bar
            for beat, beats, pitch, syllable in notes:
                if not pitch:
                    continue
                tick = start + int(beat * ppq) + jitter()
                melody.note(tick, beats * ppq * 0.95 + jitter(4), 0, pitch, 90 + jitter(10))
                # A syllable sits on the note's written tick; "/" opens a line, "\" a verse.
                mark = ''
                if first_of_line:
                    mark = '\\' if index == 0 else '/'
                    first_of_line = False
                space = '' if syllable in ('ing', 'ting', 'ery') else ' '
                words.text(start + int(beat * ppq), mark + (space if not mark else '') + syllable)
            if index % 2 == 1:
                first_of_line = True

    piano = Track('Piano')
    piano.program(0, 1, 0)
    bass = Track('Bass')
    bass.program(0, 2, 33)
    drums = Track('Drums')
    for index, name in enumerate(POP_CHORDS):
        start = index * bar
        tones = CHORD_TONES[name]
        # Piano: the chord on beats 1 and 3, spread by a few ticks, same length.
        for beat in (0, 2):
            length = 2 * ppq * 0.9
            for k, pitch in enumerate(tones[1:]):
                piano.note(start + beat * ppq + k * 3 + jitter(3), length, 1, pitch + 12, 70 + jitter(8))
        # Bass: root and fifth in quarters, held into the next note.
        root = tones[0] - 12 if tones[0] >= 48 else tones[0]
        for beat, pitch in enumerate((root, root, root + 7, root + 12 if index % 2 else root + 7)):
            bass.note(start + beat * ppq + jitter(), ppq * 1.08, 2, pitch, 95 + jitter(8))
        # Drums: kick on 1 and 3, snare on 2 and 4, closed hi-hat eighths, a crash on each section's start.
        for eighth in range(8):
            tick = start + eighth * ppq // 2
            drums.note(tick + jitter(3), ppq // 4, 9, 42, 60 + jitter(10))
            if eighth in (0, 4) or (eighth == 5 and index % 4 == 3):
                drums.note(tick + jitter(3), ppq // 4, 9, 36, 100 + jitter(8))
            if eighth in (2, 6):
                drums.note(tick + jitter(3), ppq // 4, 9, 38, 96 + jitter(8))
        if index in (0, 4, 12, 20):
            drums.note(start, ppq, 9, 49, 110)
    last = len(POP_CHORDS) * bar
    piano.note(last, 2 * ppq, 1, 67, 80)
    bass.note(last, 2 * ppq, 2, 31, 90)
    drums.note(last, ppq, 9, 49, 110)
    drums.note(last, ppq // 4, 9, 36, 110)
    write_smf(path, ppq, [conductor, words, melody, piano, bass, drums])



# --- choir hymn --------------------------------------------------------------

# F major, 4/4, an upbeat quarter, four phrases of four bars, each ending on
# a held note. One row per chord: (beats, soprano, alto, tenor, bass,
# syllable). A syllable ending in "-" continues its word. A part given as a
# pair sings two notes of equal length to the one syllable. The tenor sounds
# an octave below its written notes.
HYMN = [
    [   # The morn-ing wakes the qui-et hills a-gain,
        (1, 60, 57, 53, 41, 'The'),
        (2, 65, 60, 57, 53, 'morn-'), (1, 67, 62, 58, 46, 'ing'), (1, 69, 65, 60, 45, 'wakes'),
        (3, 70, 65, 62, 46, 'the'), (1, 69, 65, 60, 53, 'qui-'),
        (2, 67, 62, 58, 43, 'et'), (1, 69, 65, 60, 45, 'hills'), (1, 70, 67, 62, 46, 'a-'),
        (2, 72, 64, 60, 48, 'gain,'),
    ],
    [   # the riv-ers sing, the fields in glo-ry stand;
        (1, 72, 64, 55, 48, 'the'),
        (2, 69, 65, 60, 53, 'riv-'), (1, 70, 64, 60, 52, 'ers'), (1, 72, 65, 57, 53, 'sing,'),
        (3, 74, 69, 62, 50, 'the'), (1, 72, 64, 60, 48, 'fields'),
        (2, 70, (62, 64), 58, 43, 'in'), (1, 69, 65, 60, 45, 'glo-'), (1, 67, 64, 58, 48, 'ry'),
        (2, 65, 60, 57, 41, 'stand;'),
    ],
    [   # O glo-ri-a, the ris-ing sun pro-claims,
        (1, 72, 64, 58, 48, 'O'),
        (2, 77, 69, 60, 53, 'glo-'), (1, 76, 67, 60, 55, 'ri-'), (1, 74, 65, 62, 46, 'a,'),
        (3, 72, 65, 57, 45, 'the'), (1, 69, 65, 62, 50, 'ris-'),
        (2, 70, 62, 55, (43, 46), 'ing'), (1, 69, 62, 57, 53, 'sun'), (1, 67, 64, 58, 52, 'pro-'),
        (2, 69, 61, 64, 45, 'claims,'),
    ],
    [   # and light and song are new in ev-ery land.
        (1, 72, 64, 58, 48, 'and'),
        (2, 69, 65, 60, 53, 'light'), (1, 70, 65, 62, 50, 'and'), (1, 72, 67, 64, 48, 'song'),
        (3, 74, 70, 65, 46, 'are'), (1, 72, 65, 60, 45, 'new'),
        (2, 70, 65, 62, 43, 'in'), (1, 69, 65, 60, 48, 'ev-'), (1, 67, 64, 58, 48, 'ery'),
        (3, 65, 60, 57, 41, 'land.'),
    ],
]


def choir(path):
    rnd = random.Random(52)
    ppq = 480
    bar = 4 * ppq
    conductor = Track('Morning Hymn')
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))
    conductor.meta(0, 0x59, bytes([0xFF, 0]))   # F major
    # The first bar sounds only its last quarter: the upbeat.
    start = 3 * ppq
    rows = []   # (tick, length, parts, syllable, held)
    for phrase in HYMN:
        for index, (beats, *parts, syllable) in enumerate(phrase):
            rows.append((start, beats * ppq, parts, syllable, index == len(phrase) - 1))
            start += beats * ppq
        # A quarter rest before the next upbeat.
        start += ppq
    last_bar = rows[-1][0] // bar
    # The choir keeps a steady pulse, waits on each phrase end, and slows
    # down over the last two bars.
    bpm = 76.0
    rit = 0
    for beat in range((last_bar + 1) * 4):
        tick = beat * ppq
        if tick >= (last_bar - 1) * bar:
            rit += 1
            conductor.tempo(tick, round(bpm - 2.5 * rit, 2))
            continue
        bpm = min(80.0, max(72.0, bpm + rnd.uniform(-0.8, 0.8)))
        held = any(r[4] and r[0] <= tick < r[0] + r[1] for r in rows)
        conductor.tempo(tick, round(bpm * (0.7 if held else 1.0), 2))

    tracks = [conductor]
    for voice, name in enumerate(('Soprano', 'Alto', 'Tenor', 'Bass')):
        track = Track(name)
        track.program(0, voice, 52)
        for tick, length, parts, syllable, held in rows:
            pitches = parts[voice] if isinstance(parts[voice], tuple) else (parts[voice],)
            piece = length // len(pitches)
            for k, pitch in enumerate(pitches):
                onset = tick + k * piece + rnd.randint(-10, 10)
                if held:
                    # Held past its value, as under a fermata.
                    played = piece * rnd.uniform(1.15, 1.3)
                else:
                    # Released a little early or late; never into the next chord by much.
                    played = piece * rnd.uniform(0.88, 1.03)
                if k == 0:
                    text = syllable if syllable.endswith('-') else syllable + ' '
                    track.lyric(max(0, onset), text)
                track.note(onset, played, voice, pitch, max(40, min(100, 70 + rnd.randint(-8, 8))))
        tracks.append(track)
    write_smf(path, ppq, tracks)


# --- guitar study ------------------------------------------------------------

# A minor, 3/4: per bar a chord as (bass, arpeggio tones) and the melody on
# the top string as (beats, pitch), all at sounding pitch.
GUITAR_CHORDS = {
    'Am': (45, (52, 57, 60)), 'Dm': (50, (53, 57, 62)), 'E': (40, (52, 56, 59)),
    'E7': (40, (50, 56, 59)), 'F': (41, (53, 57, 60)), 'C': (48, (52, 55, 60)),
    'G': (43, (50, 55, 59)),
}
GUITAR_BARS = [
    ('Am', [(2, 72), (1, 69)]), ('Am', [(1, 64), (1, 69), (1, 71)]),
    ('Dm', [(2, 65), (1, 69)]), ('E', [(3, 68)]),
    ('Am', [(1, 69), (1, 72), (1, 76)]), ('F', [(2, 72), (1, 69)]),
    ('Dm', [(1, 65), (1, 69), (1, 74)]), ('E', [(2, 71), (1, 68)]),
    ('C', [(2, 67), (1, 72)]), ('G', [(2, 71), (1, 67)]),
    ('Am', [(1, 69), (1, 71), (1, 72)]), ('E', [(3, 71)]),
    ('F', [(2, 69), (1, 72)]), ('Dm', [(2, 74), (1, 77)]),
    ('E', [(2, 76), (1, 71)]), ('Am', [(3, 69)]),
    ('Dm', [(1, 65), (1, 69), (1, 74)]), ('G', [(2, 74), (1, 71)]),
    ('C', [(2, 72), (1, 67)]), ('F', [(2, 69), (1, 65)]),
    ('Dm', [(2, 65), (1, 69)]), ('Am', [(2, 72), (1, 76)]),
    ('E7', [(2, 71), (1, 68)]), ('Am', [(3, 69)]),
]


def guitar(path):
    rnd = random.Random(24)
    ppq = 480
    bar = 3 * ppq
    eighth = ppq // 2
    conductor = Track('Study in A minor')
    conductor.meta(0, 0x58, bytes([3, 2, 24, 8]))
    conductor.meta(0, 0x59, bytes([0, 1]))   # A minor
    bpm = 88.0
    beats = len(GUITAR_BARS) * 3
    for beat in range(beats):
        bpm = min(92.0, max(84.0, bpm + rnd.uniform(-1.0, 1.0)))
        slow = max(0, beat - (beats - 6)) * 3.0   # a ritardando over the last two bars
        conductor.tempo(beat * ppq, round(bpm - slow, 2))

    def jitter(spread=10):
        return rnd.randint(-spread, spread)

    track = Track('Guitar')
    track.program(0, 0, 24)
    for index, (name, melody) in enumerate(GUITAR_BARS):
        start = index * bar
        bass, tones = GUITAR_CHORDS[name]
        last = index == len(GUITAR_BARS) - 1
        # The bass is struck with the bar and rings through it.
        track.note(start + jitter(6), bar * rnd.uniform(0.97, 1.04), 0, bass, 80 + jitter(6))
        if last:
            # The closing chord, rolled from the bass up, held.
            for k, pitch in enumerate(tones):
                track.note(start + 12 * (k + 1), bar * 1.1, 0, pitch, 60 + jitter(6))
        else:
            # The running eighths after the bass, let ring a little now and then.
            for k, pick in enumerate((0, 1, 2, 1, 0)):
                ring = rnd.choice([0.9, 0.95, 1.0, 1.3])
                track.note(start + (k + 1) * eighth + jitter(), eighth * ring, 0, tones[pick], 56 + jitter(8))
        offset = 0
        for beats_, pitch in melody:
            length = beats_ * ppq
            track.note(start + offset + jitter(8), length * rnd.uniform(0.92, 1.04), 0, pitch, 84 + jitter(8))
            offset += length
    write_smf(path, ppq, [conductor, track])

# --- hymn on two staves -------------------------------------------------------

# G major, 4/4: a half-note chord each as (soprano, alto, tenor, bass); where
# the tuple holds a fifth value, the soprano moves in quarters to it over the
# held alto.
HYMN_CHORDS = [
    (67, 62, 59, 43), (67, 64, 60, 48, 69), (69, 65, 60, 53), (67, 62, 59, 55),
    (71, 67, 62, 55, 72), (72, 67, 64, 48), (71, 67, 62, 55), (67, 62, 59, 43, 66),
    (64, 60, 55, 48), (66, 62, 57, 50), (67, 62, 59, 55, 69), (69, 66, 60, 50),
    (67, 62, 59, 43), (64, 60, 55, 48, 66), (62, 59, 55, 43), (62, 57, 54, 50),
]


def hymn_two_staves(path):
    rnd = random.Random(31)
    ppq = 480
    half = 2 * ppq
    conductor = Track('Evening Hymn')
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))
    conductor.meta(0, 0x59, bytes([1, 0]))   # G major
    for beat in range(len(HYMN_CHORDS) * 2):
        conductor.tempo(beat * ppq, round(100 + rnd.uniform(-2.0, 2.0), 2))
    upper = Track('Soprano & Alto')
    lower = Track('Tenor & Bass')
    upper.program(0, 0, 19)   # church organ
    lower.program(0, 1, 19)

    def jitter(spread=8):
        return rnd.randint(-spread, spread)

    for index, chord in enumerate(HYMN_CHORDS):
        start = index * half
        held = half * rnd.uniform(0.92, 0.97)
        soprano, alto, tenor, bass = chord[:4]
        if len(chord) == 5:
            upper.note(start + jitter(), ppq * 0.93, 0, soprano, 82)
            upper.note(start + ppq + jitter(), ppq * 0.93, 0, chord[4], 80)
        else:
            upper.note(start + jitter(), held, 0, soprano, 82)
        upper.note(start + jitter(), held, 0, alto, 70)
        lower.note(start + jitter(), held, 1, tenor, 70)
        lower.note(start + jitter(), held, 1, bass, 76)
    write_smf(path, ppq, [conductor, upper, lower])


# --- drum groove with a set-up ------------------------------------------------

def drum_setup(path):
    rnd = random.Random(44)
    ppq = 480
    # The conductor resets the synthesizer and sets channel 1 up, as many
    # drum grooves made in a sequencer do, though only channel 10 plays.
    conductor = Track('Funk Groove')
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))
    conductor.tempo(0, 96)
    conductor.add(0, bytes([0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7]), order=0)
    conductor.program(0, 0, 0)
    conductor.add(0, bytes([0xB0, 7, 100]), order=0)
    drums = Track('Drums')
    drums.add(0, bytes([0xB0, 10, 64]), order=0)   # channel 1 pan in the drum chunk
    sixteenth = ppq // 4
    for bar in range(8):
        start = bar * 4 * ppq
        for step in range(16):
            t = start + step * sixteenth + rnd.randint(-4, 4)
            if step % 2 == 0:
                drums.note(t, sixteenth, 9, 42, 70 + rnd.randint(-6, 6))   # closed hi-hat
            if step in (4, 12):
                drums.note(t, sixteenth, 9, 38, 100)                       # snare
            if step in (0, 7, 10) or (bar % 2 and step == 14):
                drums.note(t, sixteenth, 9, 36, 96)                        # bass drum
            if step in (2, 6, 10, 14) and bar % 4 == 3:
                drums.note(t, sixteenth, 9, 44, 60)                        # hi-hat pedal
    write_smf(path, ppq, [conductor, drums])


# --- big band ----------------------------------------------------------------

# A Bb blues for big band, two choruses and a closing chord, its eighths
# written even (the players swing them), the offbeats a little late:
# five saxophones, four trumpets and four trombones (each pair of a section
# on one channel, as band files share channels), guitar, the piano's two
# hands on one channel, vibraphone, double bass and drums. The trumpets and
# the vibraphone rest through the first chorus.
BLUES = ['Bb7', 'Eb7', 'Bb7', 'Bb7', 'Eb7', 'Eb7', 'Bb7', 'G7', 'Cm7', 'F7', 'Bb7', 'F7']
SEVENTHS = {   # root, third, fifth, seventh as pitch classes
    'Bb7': (10, 2, 5, 8), 'Eb7': (3, 7, 10, 1), 'G7': (7, 11, 2, 5), 'Cm7': (0, 3, 7, 10),
    'F7': (5, 9, 0, 3), 'Bb6': (10, 2, 5, 7),
    'Fmaj7': (5, 9, 0, 4), 'G7#11': (7, 11, 2, 5), 'Gm7': (7, 10, 2, 5), 'C7': (0, 4, 7, 10),
    'Am7': (9, 0, 4, 7), 'D7': (2, 6, 9, 0), 'Bbmaj7': (10, 2, 5, 9), 'Eb9': (3, 7, 10, 1),
}


def below(pitch, tones):
    """The nearest pitch under `pitch` whose class is one of `tones`."""
    pitch -= 1
    while pitch % 12 not in tones:
        pitch -= 1
    return pitch


def nearest(pitch, tones):
    """The pitch nearest to `pitch` (upwards on a tie) whose class is one of `tones`."""
    for step in range(12):
        for candidate in (pitch + step, pitch - step):
            if candidate % 12 in tones:
                return candidate
    return pitch


def big_band(path):
    rnd = random.Random(61)
    ppq = 480
    bar = 4 * ppq
    third = ppq // 2 + 24         # the offbeat, a little late: the swing is the players'

    def swing(beat):
        """Ticks of a position counted in eighths, the offbeats late."""
        return (beat // 2) * ppq + (third if beat % 2 else 0)

    def jitter(spread=8):
        return rnd.randint(-spread, spread)

    conductor = Track('Blues for the Road')
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))
    conductor.meta(0, 0x59, bytes([0xFE, 0]))   # B flat major
    conductor.tempo(0, 160)
    conductor.meta(0, 0x02, b'Sonavia test band')

    saxes = [Track(n) for n in ('Alto Sax 1', 'Alto Sax 2', 'Tenor Sax 1', 'Tenor Sax 2', 'Baritone Sax')]
    for channel, (t, program) in enumerate(zip(saxes, (65, 65, 66, 66, 67))):
        t.program(0, channel, program)
    trumpets = [Track('Trumpet %d' % n) for n in range(1, 5)]
    trombones = [Track(n) for n in ('Trombone 1', 'Trombone 2', 'Trombone 3', 'Bass Trombone')]
    for i, t in enumerate(trumpets):
        t.program(0, 5 + i // 2, 56)
    for i, t in enumerate(trombones):
        t.program(0, 7 + i // 2, 57)
    guitar = Track('Guitar')
    guitar.program(0, 10, 26)
    piano_rh, piano_lh = Track('Piano RH'), Track('Piano LH')
    piano_rh.program(0, 11, 0)
    vibes = Track('Vibraphone')
    vibes.program(0, 13, 11)
    bass = Track('Bass')
    bass.program(0, 12, 32)
    drums = Track('Drums')

    # The saxophones' riff: (eighth, eighths long, lead pitch), two bars.
    riff = [(1, 1, 65), (2, 1, 68), (3, 3, 70), (6, 1, 68), (7, 1, 65), (8, 6, 70)]
    # The trumpets' shout line an octave and a third up, the same rhythm.
    shout = [(1, 1, 77), (2, 1, 80), (3, 3, 82), (6, 1, 80), (7, 1, 77), (8, 5, 82)]
    chords = BLUES + BLUES
    for index, name in enumerate(chords):
        start = index * bar
        tones = SEVENTHS[name]
        second = index >= 12
        # Saxophones: the riff in five parts in the first chorus, held notes
        # under the shout in the second.
        if not second:
            for eighth, length, lead in riff:
                if (index % 2) != (eighth >= 8):
                    continue
                tick = start + swing(eighth % 8) + jitter()
                ticks = length * ppq // 2 - 30
                voice = nearest(lead, set(tones) | {(tones[0] + 2) % 12})
                parts = [voice]
                for _ in range(3):
                    parts.append(below(parts[-1], tones))
                parts.append(voice - 12 - (12 if voice - 24 >= 48 else 0))
                for t, (track, pitch) in enumerate(zip(saxes, parts)):
                    track.note(tick + jitter(4), ticks, t, pitch, 88 + jitter(8))
        else:
            top = nearest(67 if index % 4 < 2 else 69, tones)
            parts = [top]
            for _ in range(3):
                parts.append(below(parts[-1], tones))
            parts.append(below(parts[-1] - 5, tones))
            for t, (track, pitch) in enumerate(zip(saxes, parts)):
                track.note(start + jitter(), bar - 60, t, pitch, 70 + jitter(6))
        # Trumpets: rest the first chorus; the shout in four parts in the second.
        if second:
            for eighth, length, lead in shout:
                if (index % 2) != (eighth >= 8):
                    continue
                tick = start + swing(eighth % 8) + jitter()
                voice = nearest(lead, set(tones) | {(tones[0] + 2) % 12})
                parts = [voice]
                for _ in range(3):
                    parts.append(below(parts[-1], tones))
                for i, (track, pitch) in enumerate(zip(trumpets, parts)):
                    track.note(tick + jitter(4), length * ppq // 2 - 40, 5 + i // 2, pitch, 100 + jitter(8))
        # Trombones: half notes, the bass trombone on the root.
        if index >= 4:
            for half in (0, 1):
                tick = start + half * 2 * ppq + jitter()
                top = nearest(62 if second else 58, tones)
                parts = [top, below(top, tones), below(below(top, tones), tones)]
                root = tones[0] + 36
                parts.append(root if root <= 46 else root - 12)
                for i, (track, pitch) in enumerate(zip(trombones, parts)):
                    track.note(tick + jitter(4), 2 * ppq - 80, 7 + i // 2, pitch, 80 + jitter(8))
        # Guitar: a short three-note chord on every beat.
        shell = [tones[0] + 48, tones[1] + 48, tones[3] + 48]
        shell = [p if p >= 50 else p + 12 for p in shell]
        for beat in range(4):
            for k, pitch in enumerate(sorted(shell)):
                guitar.note(start + beat * ppq + k * 4 + jitter(4), ppq * 0.6, 10, pitch, 64 + jitter(6))
        # Piano: the left hand's root and seventh, the right hand's rootless
        # chord pushed onto the offbeats.
        for beat in (0, 2):
            piano_lh.note(start + beat * ppq + jitter(), ppq * 1.5, 11, tones[0] + 36 if tones[0] + 36 >= 40 else tones[0] + 48, 72)
            piano_lh.note(start + beat * ppq + jitter(), ppq * 1.5, 11, tones[3] + 48, 68)
        for eighth in ((3, 7) if index % 2 == 0 else (1, 5)):
            tick = start + swing(eighth) + jitter()
            voicing = sorted(nearest(p, {t}) for p, t in zip((64, 67, 70, 74), (tones[1], tones[3], (tones[0] + 2) % 12, tones[2])))
            for k, pitch in enumerate(voicing):
                piano_rh.note(tick + k * 3, ppq * 0.8, 11, pitch, 66 + jitter(6))
        # Vibraphone: the riff's answer, second chorus only.
        if second and index % 2 == 1:
            for eighth, length in ((0, 1), (1, 1), (2, 2), (4, 1), (5, 3)):
                pitch = nearest(79 + (eighth % 3) * 2, set(tones))
                vibes.note(start + swing(eighth) + jitter(), length * ppq // 2, 13, pitch, 76 + jitter(8))
        # Bass: walking quarters, the fourth leading a semitone to the next root.
        following = SEVENTHS[chords[index + 1]] if index + 1 < len(chords) else SEVENTHS['Bb6']
        root = tones[0] + 36 if tones[0] + 36 <= 43 else tones[0] + 24
        target = following[0] + 36 if following[0] + 36 <= 43 else following[0] + 24
        walk = [root, nearest(root + 4, set(tones)), nearest(root + 7, set(tones)),
                target + (1 if rnd.random() < 0.5 else -1)]
        for beat, pitch in enumerate(walk):
            bass.note(start + beat * ppq + jitter(), ppq * 0.9, 12, pitch, 90 + jitter(8))
        # Drums: the ride's swing pattern, hi-hat on 2 and 4, a feathered bass
        # drum, the snare's comping, a crash at each chorus.
        for beat in range(4):
            drums.note(start + beat * ppq + jitter(4), ppq // 2, 9, 51, 80 + jitter(8))
            if beat in (1, 3):
                drums.note(start + beat * ppq + third + jitter(4), ppq // 4, 9, 51, 66 + jitter(6))
                drums.note(start + beat * ppq + jitter(4), ppq // 4, 9, 44, 70)
            drums.note(start + beat * ppq + jitter(4), ppq // 4, 9, 36, 40 + jitter(6))
        if rnd.random() < 0.5:
            drums.note(start + swing(rnd.choice((3, 5, 7))) + jitter(4), ppq // 4, 9, 38, 60 + jitter(10))
        if index in (0, 12):
            drums.note(start, ppq, 9, 49, 110)
        if index == 11:   # the setup into the shout chorus
            for eighth in (5, 6, 7):
                drums.note(start + swing(eighth), ppq // 4, 9, 38, 100)
    # The closing chord, every instrument together.
    last = len(chords) * bar
    close = SEVENTHS['Bb6']
    for t, track in enumerate(saxes):
        track.note(last + jitter(), 2 * bar, t, [74, 70, 67, 62, 46][t], 100)
    for i, track in enumerate(trumpets):
        track.note(last + jitter(), 2 * bar, 5 + i // 2, [82, 79, 77, 74][i], 110)
    for i, track in enumerate(trombones):
        track.note(last + jitter(), 2 * bar, 7 + i // 2, [62, 58, 53, 34][i], 100)
    for pitch in (50, 55, 58, 62):
        guitar.note(last + jitter(4), 2 * bar, 10, pitch, 80)
    for pitch in (62, 65, 67, 70, 74):
        piano_rh.note(last + jitter(4), 2 * bar, 11, pitch, 80)
    for pitch in (34, 46):
        piano_lh.note(last + jitter(4), 2 * bar, 11, pitch, 80)
    vibes.note(last, 2 * bar, 13, 86, 90)
    bass.note(last, 2 * bar, 12, 34, 100)
    drums.note(last, ppq, 9, 49, 120)
    drums.note(last, ppq // 4, 9, 36, 110)
    del close
    write_smf(path, ppq, [conductor] + saxes + trumpets + trombones + [guitar, piano_rh, piano_lh, vibes, bass, drums])


# --- jazz combo --------------------------------------------------------------

# A bossa nova in F for a quintet, played with even eighths: trumpet and
# tenor saxophone in unison and thirds, the piano's two hands comping on two
# tracks and a third piano track that takes the solo in the second chorus,
# a fingered bass guitar in its low register and drums.
BOSSA = ['Fmaj7', 'Fmaj7', 'G7#11', 'G7#11', 'Gm7', 'C7', 'Am7', 'D7',
         'Gm7', 'C7', 'Fmaj7', 'D7', 'Gm7', 'C7', 'Fmaj7', 'C7']


def jazz_combo(path):
    rnd = random.Random(73)
    ppq = 480
    bar = 4 * ppq

    def jitter(spread=6):
        return rnd.randint(-spread, spread)

    conductor = Track('Evening in Lisbon')
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))
    conductor.meta(0, 0x59, bytes([0xFF, 0]))   # F major
    conductor.tempo(0, 132)
    trumpet = Track('Trumpet')
    trumpet.program(0, 0, 56)
    tenor = Track('Tenor Sax')
    tenor.program(0, 1, 66)
    piano_rh, piano_lh, solo = Track('Piano RH'), Track('Piano LH'), Track('Piano Solo')
    piano_rh.program(0, 2, 0)
    piano_lh.program(0, 3, 0)
    solo.program(0, 4, 0)
    bass = Track('Bass')
    bass.program(0, 5, 33)
    drums = Track('Drums')

    # The tune: (eighth, eighths long, degree above the chord's root) per bar.
    tune = [[(0, 6, 7), (6, 2, 9)], [(0, 8, 11)], [(0, 3, 9), (3, 3, 7), (6, 2, 4)], [(0, 8, 6)]]
    chords = BOSSA + BOSSA
    for index, name in enumerate(chords):
        start = index * bar
        tones = SEVENTHS[name]
        second = index >= 16
        if not second:
            for eighth, length, degree in tune[index % 4]:
                pitch = nearest(60 + tones[0] + degree if tones[0] + degree < 12 else 48 + tones[0] + degree + 12, {(tones[0] + degree) % 12})
                tick = start + eighth * ppq // 2 + jitter()
                ticks = length * ppq // 2 - 30
                trumpet.note(tick, ticks, 0, pitch + 12 if pitch < 67 else pitch, 92 + jitter(6))
                tenor.note(tick + jitter(4), ticks, 1, below(pitch + 12 if pitch < 67 else pitch, tones) - 12 if pitch >= 67 else below(pitch, tones), 84 + jitter(6))
        else:
            # The piano's solo: running eighths of the chord and its scale.
            pitch = nearest(72, set(tones))
            for eighth in range(8 if index % 4 != 3 else 5):
                solo.note(start + eighth * ppq // 2 + jitter(), ppq // 2 - 20, 4, pitch, 80 + jitter(10))
                pitch = nearest(pitch + rnd.choice((-3, -2, 2, 3, 4)), set(tones) | {(tones[0] + 2) % 12})
                pitch = min(86, max(65, pitch))
            # The horns hold a soft background.
            trumpet.note(start + jitter(), bar - 60, 0, nearest(67, {tones[3]}), 60)
            tenor.note(start + jitter(), bar - 60, 1, nearest(60, {tones[1]}), 56)
        # Piano comping: the right hand's chord on the bossa's offbeats, the
        # left hand's root and fifth in half notes.
        voicing = sorted(nearest(p, {t}) for p, t in zip((60, 64, 67), (tones[1], tones[3], (tones[0] + 2) % 12)))
        for eighth in ((0, 3, 6) if index % 2 == 0 else (2, 5)):
            for k, pitch in enumerate(voicing):
                piano_rh.note(start + eighth * ppq // 2 + k * 3 + jitter(4), ppq * 0.7, 2, pitch, 62 + jitter(6))
        for half in (0, 1):
            piano_lh.note(start + half * 2 * ppq + jitter(), 2 * ppq - 40, 3, nearest(43, {tones[0]}), 64)
            piano_lh.note(start + half * 2 * ppq + jitter(), 2 * ppq - 40, 3, nearest(50, {tones[2]}), 58)
        # Bass guitar: the bossa's root and fifth, low in its range.
        root = nearest(31, {tones[0]})
        for beat, length, pitch in ((0, 1.5, root), (1.5, 0.5, root + 7), (2, 1.5, root + 7), (3.5, 0.5, root)):
            bass.note(start + int(beat * ppq) + jitter(), length * ppq - 20, 5, pitch, 92 + jitter(6))
        # Drums: cross-stick clave, closed hi-hat eighths, the bass drum's bossa figure.
        for eighth in range(8):
            drums.note(start + eighth * ppq // 2 + jitter(3), ppq // 4, 9, 42, 54 + jitter(8))
        for eighth in ((0, 3, 6) if index % 2 == 0 else (2, 4)):
            drums.note(start + eighth * ppq // 2 + jitter(3), ppq // 4, 9, 37, 72 + jitter(6))
        for beat in (0, 1.5, 2, 3.5):
            drums.note(start + int(beat * ppq) + jitter(3), ppq // 4, 9, 36, 66 + jitter(6))
    last = len(chords) * bar
    trumpet.note(last, bar * 2, 0, 76, 80)
    tenor.note(last, bar * 2, 1, 69, 76)
    for pitch in (64, 67, 69, 72):
        piano_rh.note(last + jitter(4), bar * 2, 2, pitch, 70)
    piano_lh.note(last, bar * 2, 3, 41, 70)
    bass.note(last, bar * 2, 5, 29, 90)
    drums.note(last, ppq, 9, 51, 90)
    write_smf(path, ppq, [conductor, trumpet, tenor, piano_rh, piano_lh, solo, bass, drums])


# --- one track of a piano file ------------------------------------------------

def read_smf(path):
    """The division and the tracks' events of a MIDI file as (tick, bytes)."""
    data = Path(path).read_bytes()
    _, count, division = struct.unpack('>HHH', data[8:14])
    pos, tracks = 14, []
    for _ in range(count):
        length = struct.unpack('>I', data[pos + 4:pos + 8])[0]
        chunk, pos = data[pos + 8:pos + 8 + length], pos + 8 + length
        events, at, tick, status = [], 0, 0, 0

        def number():
            nonlocal at
            value = 0
            while True:
                byte = chunk[at]
                at += 1
                value = (value << 7) | (byte & 0x7F)
                if byte < 0x80:
                    return value
        while at < len(chunk):
            tick += number()
            if chunk[at] in (0xF0, 0xF7):
                at += 1
                at += number()
                continue
            if chunk[at] == 0xFF:
                kind = chunk[at + 1]
                at += 2
                length = number()
                events.append((tick, bytes([0xFF, kind]) + var_len(length) + chunk[at:at + length]))
                at += length
                continue
            if chunk[at] & 0x80:
                status = chunk[at]
                at += 1
            size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            events.append((tick, bytes([status]) + chunk[at:at + size]))
            at += size
        tracks.append(events)
    return division, tracks


def one_track(source, path, name):
    """A piano file's hands merged into one track on channel 1, as a format-0
    file of a keyboard player holds them: notes, tempo, key and time."""
    division, tracks = read_smf(source)
    track = Track(name)
    track.program(0, 0, 0)
    for events in tracks:
        for tick, data in events:
            if data[0] == 0xFF and data[1] in (0x51, 0x58, 0x59):
                track.add(tick, data, order=0)
            elif data[0] & 0xE0 == 0x80:
                on = data[0] & 0xF0 == 0x90 and data[2] > 0
                track.add(tick, bytes([0x90 if on else 0x80, data[1], data[2] if on else 0]), order=2 if on else 1)
    body = track.chunk()
    Path(path).write_bytes(b'MThd' + struct.pack('>IHHH', 6, 0, 1, division) + body)


if __name__ == '__main__':
    out = Path(sys.argv[1] if len(sys.argv) > 1 else 'tests/scores/data')
    out.mkdir(parents=True, exist_ok=True)
    chamber(out / 'chamber_septet.mid')
    pop_song(out / 'popsong.kar')
    choir(out / 'choir_hymn.mid')
    guitar(out / 'guitar_study.mid')
    hymn_two_staves(out / 'hymn_two_staves.mid')
    drum_setup(out / 'drum_setup.mid')
    big_band(out / 'big_band.mid')
    jazz_combo(out / 'jazz_combo.mid')
    one_track(Path(__file__).parent / 'data' / 'passepied.mid', out / 'passepied_one_track.mid', 'Piano')
