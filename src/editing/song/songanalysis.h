#pragma once
// The song analyser: the key from the pitch classes of the song's opening and
// one or two chord symbols per bar from the notes sounding in the bar and in
// its halves; and the figures the MIDI analyser reports of a song. The
// recognition reads a const song; RecordSongAnalysis writes its result as
// one edit. GUI thread only.
#include "song/events/counters.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TSongEdit;
class TTapeSong;

// ---- Recognition ----
using TPitchWeights = std::array<int32_t, 12>;

// One note of a part: on and off tick relative to the part.
struct TAnalysedNote {
    int32_t On = 0;
    int32_t Off = 0;
    uint8_t Key = 0;
};

// The lowest note met by a weighting: its track and key (127 none); after
// the bass step the key is the bass pitch class, or 127.
struct TLowestNote {
    int32_t Track = 1;
    uint8_t Key = 127;
};

// A recognised chord: root 0..11 (12 none), type 0..25 (29 none), bass
// pitch class (127 none).
struct TRecognizedChord {
    int Root = 12;
    int Type = 29;
    int Bass = 127;
    bool Found() const { return Root < 12; }
};

// Notes with their note-offs, in the order of their starts.
std::vector<TAnalysedNote> CollectNotes(const class TMidiCounterColl &notes);
// Adds the weights of the notes sounding in [start, end) to weights and
// moves the record to a lower note.
void WeighNotesInRange(std::span<const TAnalysedNote> notes, int32_t start, int32_t end, int32_t quarter,
                       int32_t track, TPitchWeights &weights, TLowestNote &lowest);
// The n + 1 heaviest pitch classes with a weight (ties to the lower one).
uint16_t TopPitchClassSet(TPitchWeights weights, int n);
// Root and type of the first chord pattern the set of the n + 1 heaviest
// pitch classes matches, roots tried from C downwards.
TRecognizedChord FindChordPattern(const TPitchWeights &weights, int n);
// The chord of a weighting with its bass pitch class (127 none).
TRecognizedChord RecognizeChord(const TPitchWeights &weights, int bass);
// The lowest bass note below 55 that carries the range; 127 none.
uint8_t BassKeyInRange(std::span<const TAnalysedNote> notes, int32_t start, int32_t end, int32_t quarter);
// Where a bar of the signature is split in two, in ticks from its start; 0
// for a numerator without a split (the bar is taken whole).
int32_t HalfBarSplit(int numerator, int denominator, int32_t quarter);
// The chord symbol's text: root, suffix of the mode (0 plain, 1 sevenths
// with bass, 2 extended with bass), "/" and the bass, and a closing blank.
std::string ChordSymbolText(int root, int type, int mode, bool flats, int bass);

struct TFoundKey {
    bool Found = false;
    uint8_t Key = 0;      // key number of the key map (0 C ... 15 Cb)
    bool Flats = false;   // chord names spelt with flats
};

struct TSongAnalysis {
    TFoundKey Key;
    std::vector<std::unique_ptr<TStrCounter>> Chords;
};

// The key of the song's first 16 bars.
TFoundKey FindSongKey(const TTapeSong &song);
// The last bar with content: the bar holding the tick before the song's
// last tick; 0 for a song without parts.
int32_t SongLastBar(const TTapeSong &song);
// Key and chord symbols of the whole song; progress hears 0..100.
TSongAnalysis AnalyseSong(const TTapeSong &song, int mode, const std::function<void(int)> &progress = {});

// The analysis in place of the song's chord symbols, the list's other texts
// kept, and with setKey its initial key.
void RecordSongAnalysis(TSongEdit &edit, TSongAnalysis analysis, bool setKey);
// Chord symbols switched on for the first staff of the arrangement when no
// staff shows them, the staff's top distance twice the chord font's height
// and its chord distance half of it; false when nothing changed.
bool SwitchChordsOnForFirstStaff(TSongEdit &edit, int32_t arrangement);
// The song's chord list with the grips of the chosen grip library: false
// with file naming the missing library; throws when the library cannot be read.
bool RecordChordGrips(TSongEdit &edit, bool showH, std::string &file);

// ---- The MIDI analyser's figures ----
// Several words: after a non-blank character and a later blank comes a
// further character other than a blank or "-" (the last character is not looked at).
bool TextHasSeveralWords(const std::string &text);

struct TTextFigures {
    int Lyrics = 0, LyricSentences = 0, LongLyrics = 0;
    int Chords = 0, ChordWords = 0, ChordErrors = 0;
    int Texts = 0;   // remarks among the chords
};
// A lyric counts as a sentence or, longer than 20 characters, as long; a
// chord of several parts counts as such and as an error, an unparsable one as an error.
void CountTextEntry(const std::string &text, bool isChord, TTextFigures &figures);
TTextFigures CountSongTexts(const TTapeSong &song);

// The data lines: the label ends at "¦" (byte 0xA6), a highlighted part starts at "/$".
std::vector<std::string> MidiAnalyserLines(const TTapeSong &song, const TTextFigures &figures);
