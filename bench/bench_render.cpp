// A whole score to PDF, as `songtool render IN OUT.pdf` does it: a 36-track
// standard MIDI file of an orchestral piece (woodwind, brass, percussion with
// drums on channel 10, piano, harp and strings; melodies, chords, bass lines,
// arpeggios and drum patterns, program changes and a few dozen tempo
// events), built by a fixed recipe, read, laid out on pages and written to a
// PDF file. The argument is the length in bars: 120, 600 and 1,200 bars
// give files of 32, 122 and 234 KB and 6, 28 and 63 pages. The figures:
// milliseconds per page (constant for linear work), the parts of the time
// and the peak resident memory of the process.
//
// SONAVIA_BENCH_RENDER_INPUT=DIR also writes the generated files to DIR
// (render-<bars>.mid), for profiling songtool on them.
#include "benchapp.h"
#include "benchtiling.h"
#include "document/midifiles/smfreader.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/globals.h"
#include "layout/scoredata.h"
#include "platform/canvas/surfaces.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds a synthetic orchestral MIDI file in memory and times how long it takes to become a PDF.
// Each voice collects events with absolute ticks in a track object, which sorts them and writes
// them as a chunk; the bars of all voices follow the same chord roots, and each voice draws from
// its own seeded random sequence, so a given bar count yields the same bytes each time. The
// benchmark saves that file once, then in each pass reads it, lays it out and paints it, summing
// the three times separately. The two functions at the end give the same file, or a song read from
// it, to other benchmarks.
constexpr int32_t RenderPpq = 480;
constexpr int32_t RenderBar = 4 * RenderPpq;
// Used for the measuring canvas, the page layout, the page size in inches and the PDF resolution;
// these must agree, or the pages no longer fit their paper.
constexpr int RenderDpi = 600;

// A fixed pseudo-random sequence (the same on every machine).
class TRenderRandom {
public:
    // A state of 0 would stay 0 for ever under shifts and xors. The seeds used here, 1 to 36, do
    // not lead there; seed 1 starts at 2654435762.
    explicit TRenderRandom(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1. n must be above 0; the remainder is taken unsigned, so that a large draw
    // cannot turn negative.
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint32_t state_;
};

// Tick counts from the start of the piece, not from the previous event. Order settles ties: a
// program change at the start of a bar has 1 and the notes there 2, so the notes already sound
// with the new program.
struct TRenderEvent {
    int32_t Tick;
    int Order;   // at one tick: note-offs, then meta and controllers, then note-ons
    std::vector<uint8_t> Bytes;
};

// Events may be added in any order of time, since Chunk sorts them and only then turns ticks into
// distances.
class TRenderTrack {
public:
    // Stores the type, the length as a variable-length number and the data, so Chunk can copy the
    // bytes without knowing the kind of event.
    void Meta(int32_t tick, uint8_t type, const std::string &data)
    {
        std::vector<uint8_t> bytes = {0xFF, type};
        AppendNumber(bytes, uint32_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        events_.push_back({tick, 1, std::move(bytes)});
    }
    // The channel is merged into the low four bits of the status byte and must be 0 to 15.
    void Program(int32_t tick, uint8_t channel, uint8_t program)
    {
        events_.push_back({tick, 1, {uint8_t(0xC0 | channel), program}});
    }
    void Controller(int32_t tick, uint8_t channel, uint8_t controller, uint8_t value)
    {
        events_.push_back({tick, 1, {uint8_t(0xB0 | channel), controller, value}});
    }
    // Played a little shorter than written, as a player does; the note-off
    // as a note-on of velocity 0 every other note.
    void Note(int32_t tick, int32_t length, uint8_t channel, int key, int velocity)
    {
        const uint8_t k = uint8_t(std::clamp(key, 0, 127));
        // A quarter of 480 ticks sounds for 432. The floor of 30 keeps a very short note from
        // ending at its own start.
        const int32_t played = std::max<int32_t>(length * 9 / 10, 30);
        // The velocity is kept at 1 or more, because a note-on of velocity 0 means a note-off.
        events_.push_back({tick, 2, {uint8_t(0x90 | channel), k, uint8_t(std::clamp(velocity, 1, 127))}});
        if (offStyle_++ % 2)
            events_.push_back({tick + played, 0, {uint8_t(0x80 | channel), k, 64}});
        else
            events_.push_back({tick + played, 0, {uint8_t(0x90 | channel), k, 0}});
    }
    // The track chunk, with running status.
    std::vector<uint8_t> Chunk()
    {
        // Stable, so events equal in tick and order stay as they were added: at tick 0 the track
        // name, program, volume and pan keep their sequence.
        std::stable_sort(events_.begin(), events_.end(), [](const TRenderEvent &a, const TRenderEvent &b) {
            return a.Tick != b.Tick ? a.Tick < b.Tick : a.Order < b.Order;
        });
        std::vector<uint8_t> data;
        int32_t last = 0;
        uint8_t status = 0;
        for (const TRenderEvent &e : events_) {
            // The sort guarantees a distance of 0 or more between events; a negative one would
            // wrap to a huge unsigned number. The first event counts from tick 0.
            AppendNumber(data, uint32_t(e.Tick - last));
            last = e.Tick;
            // A channel message with the same status as the one before drops its first byte: after
            // 90 3C 50, the release 90 3C 00 is written as 3C 00 behind its distance.
            const bool running = e.Bytes[0] < 0xF0 && e.Bytes[0] == status;
            data.insert(data.end(), e.Bytes.begin() + (running ? 1 : 0), e.Bytes.end());
            // A meta event cancels running status, so the next channel message must write its
            // status byte again.
            status = e.Bytes[0] < 0xF0 ? e.Bytes[0] : 0;
        }
        // The end-of-track event, at distance 0. It belongs to the data and so must be added
        // before the length is taken.
        data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
        std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
        AppendLength(chunk, uint32_t(data.size()));
        chunk.insert(chunk.end(), data.begin(), data.end());
        return chunk;
    }

    static void AppendNumber(std::vector<uint8_t> &out, uint32_t value) { benchtiling::WriteVariable(out, value); }
    // Four bytes, highest first, as chunk headers need: 300 becomes 00 00 01 2C. Distances and
    // meta lengths use the variable form instead.
    static void AppendLength(std::vector<uint8_t> &out, uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(value >> shift));
    }

private:
    std::vector<TRenderEvent> events_;
    // Counts the notes of this track: the first, third and so on end with a velocity-0 note-on,
    // the others with a true note-off.
    int offStyle_ = 0;
};

enum class TRenderRole { Melody, Chords, Bass, Arpeggio, Drums, Cymbals, Timpani };

// The role picks the pattern in RenderPhraseBar. Low and High are both inclusive; the drum and
// cymbal patterns use fixed keys and do not look at them.
struct TRenderVoice {
    const char *Name;
    uint8_t Program;
    TRenderRole Role;
    int Low, High;   // the range of its keys
};

// The orchestra: 36 tracks.
constexpr std::array<TRenderVoice, 36> RenderOrchestra = {{
    {"Flute 1", 73, TRenderRole::Melody, 72, 93},
    {"Flute 2", 73, TRenderRole::Melody, 67, 88},
    {"Oboe 1", 68, TRenderRole::Melody, 62, 84},
    {"Oboe 2", 68, TRenderRole::Chords, 60, 79},
    {"Clarinet 1", 71, TRenderRole::Melody, 55, 84},
    {"Clarinet 2", 71, TRenderRole::Arpeggio, 52, 79},
    {"Bassoon 1", 70, TRenderRole::Bass, 38, 62},
    {"Bassoon 2", 70, TRenderRole::Bass, 34, 55},
    {"Horn 1", 60, TRenderRole::Chords, 53, 74},
    {"Horn 2", 60, TRenderRole::Chords, 48, 69},
    {"Horn 3", 60, TRenderRole::Melody, 50, 72},
    {"Horn 4", 60, TRenderRole::Chords, 43, 65},
    {"Trumpet 1", 56, TRenderRole::Melody, 60, 82},
    {"Trumpet 2", 56, TRenderRole::Chords, 57, 77},
    {"Trumpet 3", 56, TRenderRole::Chords, 55, 74},
    {"Trombone 1", 57, TRenderRole::Chords, 48, 70},
    {"Trombone 2", 57, TRenderRole::Chords, 43, 65},
    {"Bass Trombone", 57, TRenderRole::Bass, 34, 55},
    {"Tuba", 58, TRenderRole::Bass, 28, 50},
    {"Timpani", 47, TRenderRole::Timpani, 41, 53},
    {"Drum Kit", 0, TRenderRole::Drums, 35, 46},
    {"Cymbals", 0, TRenderRole::Cymbals, 49, 57},
    {"Piano RH", 0, TRenderRole::Arpeggio, 60, 88},
    {"Piano LH", 0, TRenderRole::Bass, 36, 59},
    {"Harp", 46, TRenderRole::Arpeggio, 48, 84},
    {"Celesta", 8, TRenderRole::Melody, 72, 96},
    {"Guitar", 24, TRenderRole::Chords, 52, 71},
    {"Choir", 52, TRenderRole::Chords, 55, 76},
    {"Violin I", 40, TRenderRole::Melody, 67, 93},
    {"Violin II", 40, TRenderRole::Melody, 62, 86},
    {"Violins", 48, TRenderRole::Chords, 60, 81},
    {"Viola", 41, TRenderRole::Arpeggio, 55, 76},
    {"Violas", 49, TRenderRole::Chords, 53, 72},
    {"Cello", 42, TRenderRole::Bass, 36, 60},
    {"Cellos", 48, TRenderRole::Chords, 43, 62},
    {"Contrabass", 43, TRenderRole::Bass, 28, 48},
}};

// I vi IV V ii V I I, as roots over C.
constexpr std::array<int, 8> RenderRoots = {0, 9, 5, 7, 2, 7, 0, 0};
// Semitones of the major scale over C, ascending; the melody moves by position in this array, so
// its order matters.
constexpr std::array<int, 7> RenderScale = {0, 2, 4, 5, 7, 9, 11};

// Tries each key of the range and keeps the closest one of the pitch class, the lower of two
// equally close. Pitch classes above 11 are reduced: 16 within 41 to 53 near 45 gives 52, as 40 is
// out of range. Without a match the result is low, which cannot happen in a range of 12 keys or
// more.
int RenderNearest(int pitchClass, int low, int high, int near)
{
    int best = low, distance = 1000;
    for (int k = low; k <= high; ++k)
        if ((k % 12 + 12) % 12 == pitchClass % 12 && std::abs(k - near) < distance) {
            best = k;
            distance = std::abs(k - near);
        }
    return best;
}

// Whether the voice plays in this phrase of 8 bars: the tutti plays the
// first and last phrases; otherwise a voice plays one phrase in four.
bool RenderPlays(int track, int phrase, int phrases)
{
    // A piece of one phrase is both first and last, so all voices play it.
    if (phrase == 0 || phrase == phrases - 1)
        return true;
    // True when phrase + track is a multiple of 4: track 1 plays phrases 3, 7 and 11, and an inner
    // phrase has 9 of the 36 tracks playing, which keeps the density of notes even over the
    // length.
    return (phrase * 7 + track * 3) % 4 == 0;
}

// Adds one bar of the voice to its track. melodyKey is carried from bar to bar by the caller, and
// the number and order of random draws shape everything later in the track, so an extra draw
// changes the generated file and makes timings incomparable with earlier ones.
void RenderPhraseBar(TRenderTrack &t, const TRenderVoice &v, uint8_t channel, int32_t start, int bar,
                     TRenderRandom &random, int &melodyKey)
{
    const int root = RenderRoots[size_t(bar % 8)];
    // Minor thirds on the roots 9 and 2, major ones elsewhere. Root 9 gives 9, 12, 16;
    // RenderNearest brings tones above 11 back into the octave.
    const std::array<int, 3> triad = {root, root + (root == 9 || root == 2 ? 3 : 4), root + 7};
    // 70 to 109; the melody adds up to 9 more per note, still below the limit of 127.
    const int velocity = 70 + random.Below(40);
    switch (v.Role) {
    case TRenderRole::Melody: {
        // Each row adds up to 1920 ticks, one bar at 480 ticks per quarter, and is filled up with
        // zeros that end the loop below. A new row must keep that sum, or notes run into the next
        // bar.
        static constexpr std::array<std::array<int, 6>, 6> rhythms = {{
            {480, 480, 480, 480, 0, 0},
            {240, 240, 480, 960, 0, 0},
            {720, 240, 480, 480, 0, 0},
            {960, 960, 0, 0, 0, 0},
            {1920, 0, 0, 0, 0, 0},
            {1440, 480, 0, 0, 0, 0},
        }};
        const auto &rhythm = rhythms[size_t(random.Below(6))];
        int32_t at = start;
        for (int length : rhythm) {
            if (!length)
                break;
            // Moves by -2 to 2 scale degrees.
            int step = random.Below(5) - 2;
            // Stays 0 if the key is not in the scale, which can occur only at the start: Flute 1
            // begins from 82 and is treated as if on the C below. After the first note the key is
            // a scale tone.
            int index = 0;
            for (size_t i = 0; i < RenderScale.size(); ++i)
                if (RenderScale[i] == (melodyKey % 12 + 12) % 12)
                    index = int(i);
            index += step;
            // Crossing the end of the scale changes the octave: from 71 (index 6) two steps up
            // give index 8, octave 6 and scale tone 2, so 74. From 60 one step down gives 59.
            const int octave = melodyKey / 12 + (index >= 7 ? 1 : index < 0 ? -1 : 0);
            melodyKey = octave * 12 + RenderScale[size_t((index % 7 + 7) % 7)];
            // Shifting by a whole octave keeps the scale tone. The melody ranges are wider than an
            // octave, so coming down from the top cannot fall below the bottom.
            if (melodyKey > v.High)
                melodyKey -= 12;
            if (melodyKey < v.Low)
                melodyKey += 12;
            t.Note(at, length, channel, melodyKey, velocity + random.Below(10));
            at += length;
        }
        break;
    }
    case TRenderRole::Chords: {
        // Held chord tones; piano, guitar and harp voices strike whole chords.
        const bool full = v.Program == 0 || v.Program == 24 || v.Program == 46;
        // One bar in three is held whole; the others strike twice, a half bar each.
        const int32_t length = random.Below(3) == 0 ? RenderBar : RenderBar / 2;
        // Drawn once per bar, so a single-tone voice repeats its tone on both halves.
        const size_t tone = size_t(random.Below(3));
        for (int32_t at = start; at < start + RenderBar; at += length)
            for (size_t n = 0; n < triad.size(); ++n)
                if (full || n == tone)
                    t.Note(at, length, channel, RenderNearest(triad[n], v.Low, v.High, (v.Low + v.High) / 2),
                           velocity);
        break;
    }
    case TRenderRole::Bass:
        // The root on the first half and the fifth on the second, drawn towards the lower part of
        // the range.
        for (int half = 0; half < 2; ++half)
            t.Note(start + half * 2 * RenderPpq, 2 * RenderPpq, channel,
                   RenderNearest(half ? root + 7 : root, v.Low, v.High, v.Low + 7), velocity);
        break;
    case TRenderRole::Arpeggio:
        // Chord tones 1, 2, 3, 1, each sought 4 semitones higher than the last: the harp on root 0
        // plays 48, 52, 55, 60.
        for (int beat = 0; beat < 4; ++beat)
            t.Note(start + beat * RenderPpq, RenderPpq, channel,
                   RenderNearest(triad[size_t(beat % 3)], v.Low, v.High, v.Low + 4 * beat), velocity);
        break;
    case TRenderRole::Drums:
        for (int beat = 0; beat < 4; ++beat) {
            const int32_t at = start + beat * RenderPpq;
            t.Note(at, RenderPpq, channel, 42, 60 + random.Below(30));   // closed hi-hat
            t.Note(at, RenderPpq, channel, beat % 2 ? 38 : 36, 100);     // snare or bass drum
        }
        break;
    case TRenderRole::Cymbals:
        // The first of every four bars has a crash held for the bar, the others a ride on each
        // beat.
        if (bar % 4 == 0)
            t.Note(start, RenderBar, channel, 49, 110);   // crash
        else
            for (int beat = 0; beat < 4; ++beat)
                t.Note(start + beat * RenderPpq, RenderPpq, channel, 51, 70);   // ride
        break;
    case TRenderRole::Timpani:
        t.Note(start, RenderPpq, channel, RenderNearest(root, v.Low, v.High, 45), velocity);
        t.Note(start + 2 * RenderPpq, RenderPpq, channel, RenderNearest(root + 7, v.Low, v.High, 45), velocity);
        break;
    }
}

// The conductor track: time and key signature, the title and tempo events.
std::vector<uint8_t> RenderConductor(int bars)
{
    TRenderTrack t;
    t.Meta(0, 0x03, "Overture");
    // 4/4: the second byte is the power of two of the denominator, then 24 clocks per metronome
    // click and 8 thirty-seconds per quarter.
    t.Meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));
    // C major. The explicit length is needed, as both bytes are 0 and the text would otherwise end
    // at the first.
    t.Meta(0, 0x59, std::string("\x00\x00", 2));
    auto tempo = [&](int32_t tick, int bpm) {
        // Microseconds per quarter in three bytes, highest first: 112 beats give 535714, written
        // 08 2C A2. The slowest tempo here, 50, still fits.
        const uint32_t micro = uint32_t(60000000 / bpm);
        t.Meta(tick, 0x51, std::string{char(micro >> 16), char(micro >> 8 & 0xFF), char(micro & 0xFF)});
    };
    tempo(0, 112);
    // A change every 32 bars, and a ritardando over the last two bars.
    for (int bar = 32; bar < bars - 2; bar += 32)
        tempo(bar * RenderBar, 100 + (bar / 32 % 5) * 6);
    // Sixteen eighths of 240 ticks fill the two bars, falling from 110 to 50. The piece needs at
    // least 2 bars, since fewer would place events before tick 0.
    for (int step = 0; step < 16; ++step)
        tempo((bars - 2) * RenderBar + step * RenderPpq / 2, 110 - step * 4);
    return t.Chunk();
}

// The whole file: format 1, 480 ticks per quarter, bars of 4/4.
std::vector<uint8_t> RenderMidiFile(int bars)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // The conductor track counts too: 37 tracks.
    file.push_back(uint8_t((RenderOrchestra.size() + 1) >> 8));
    file.push_back(uint8_t(RenderOrchestra.size() + 1));
    file.push_back(uint8_t(RenderPpq >> 8));
    file.push_back(uint8_t(RenderPpq & 0xFF));
    const std::vector<uint8_t> conductor = RenderConductor(bars);
    file.insert(file.end(), conductor.begin(), conductor.end());
    // Rounded up, so a last phrase shorter than 8 bars still counts and is played by all: 120 bars
    // give 15 phrases, 121 give 16.
    const int phrases = (bars + 7) / 8;
    int nextChannel = 0;
    for (size_t i = 0; i < RenderOrchestra.size(); ++i) {
        const TRenderVoice &v = RenderOrchestra[i];
        const bool drums = v.Role == TRenderRole::Drums || v.Role == TRenderRole::Cymbals;
        uint8_t channel = 9;
        if (!drums) {
            channel = uint8_t(nextChannel);
            // Runs through 0 to 8 and 10 to 14, leaving 9 to percussion. The other 34 voices share
            // these 14 channels, so Trumpet 3 comes round to channel 0 again, and a channel alone
            // does not identify a track.
            nextChannel = (nextChannel + 1) % 15;
            if (nextChannel == 9)
                nextChannel = 10;
        }
        // A seed per track: changing the pattern of one voice leaves the notes of the others as
        // they are.
        TRenderRandom random(uint32_t(i + 1));
        TRenderTrack t;
        t.Meta(0, 0x03, v.Name);
        t.Program(0, channel, v.Program);
        t.Controller(0, channel, 7, uint8_t(90 + i % 20));
        t.Controller(0, channel, 10, uint8_t(16 + (i * 11) % 96));
        // Set outside the bar loop, so the melody continues from its last key, also after phrases
        // of silence.
        int melodyKey = (v.Low + v.High) / 2;
        for (int bar = 0; bar < bars; ++bar) {
            const int32_t start = bar * RenderBar;
            // Pizzicato and muted trumpets now and then.
            if (!drums && bar % 32 == 16 && (v.Program == 40 || v.Program == 41 || v.Program == 56))
                t.Program(start, channel, v.Program == 56 ? 59 : 45);
            // Restores the usual sound 8 bars after the change, so it covers bars 16 to 23, 48 to
            // 55 and so on. Both changes are written even where the voice is silent.
            if (!drums && bar % 32 == 24 && (v.Program == 40 || v.Program == 41 || v.Program == 56))
                t.Program(start, channel, v.Program);
            if (RenderPlays(int(i), bar / 8, phrases))
                RenderPhraseBar(t, v, channel, start, bar, random, melodyKey);
        }
        const std::vector<uint8_t> chunk = t.Chunk();
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}


// Linux gives ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory is
// freed.
double RenderPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double RenderMilliseconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Read, lay out and write the PDF, with the steps as songtool render takes them.
void RenderScoreToPdf(benchmark::State &state)
{
    // Must come first, as Qt needs its application object before fonts can be registered.
    EnsureBenchApplication();
    // Static, because the benchmark library calls this function several times and the fonts need
    // registering only once per process.
    static const bool fonts = RegisterProgramFonts(std::string(SONAVIA_BENCH_DATA_DIR) + "/") > 0;
    if (!fonts) {
        state.SkipWithError("no music fonts");
        return;
    }
    const int bars = int(state.range(0));
    const std::vector<uint8_t> midi = RenderMidiFile(bars);
    QTemporaryDir folder;
    const QString input = folder.filePath("render.mid"), output = folder.filePath("render.pdf");
    {
        // The inner block closes the file, and so flushes it, before the first pass reads it. A
        // short write is treated as a failure.
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(midi.data()),
                                                           qint64(midi.size())) != qint64(midi.size()))
            throw std::runtime_error("the MIDI file cannot be written");
    }
    // QFile::copy does not replace an existing file, so copies from an earlier recipe have to be
    // deleted first. The folder must already exist.
    if (const QByteArray keep = qgetenv("SONAVIA_BENCH_RENDER_INPUT"); !keep.isEmpty())
        QFile::copy(input, QDir(QString::fromLocal8Bit(keep)).filePath(QString("render-%1.mid").arg(bars)));
    double readMs = 0, layoutMs = 0, paintMs = 0;
    int pageCount = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        // A new song in each pass, so no pass profits from the score data of the one before.
        auto song = std::make_unique<TTapeSong>(input.toStdString());
        TSmfReader reader(*song, TSmfReadOptions{});
        if (!reader.ReadFile(input.toStdString()).Ok())
            throw std::runtime_error("the MIDI file cannot be read");
        song->MakeResolutionCurrent();
        song->EnsureScoreData();
        TScoreData *score = song->GetScoreData(0);
        readMs += RenderMilliseconds(started);

        started = std::chrono::steady_clock::now();
        // Its pixels are not used; it lends the measuring canvas its resolution. 600 dpi are 23622
        // dots per metre, rounded from 23622.05.
        QImage reference(8, 8, QImage::Format_RGB32);
        const int dotsPerMeter = int(RenderDpi / 0.0254 + 0.5);
        reference.setDotsPerMeterX(dotsPerMeter);
        reference.setDotsPerMeterY(dotsPerMeter);
        TBitmap_Canvas measure(&reference);
        TScorePages pages(*song, *score, RenderDpi, measure);
        layoutMs += RenderMilliseconds(started);

        started = std::chrono::steady_clock::now();
        {
            // The writer and canvas live in this block, so finishing the file at its end is still
            // counted in the PDF time.
            QPdfWriter pdf(output);
            // Layout pixels turned into inches. Size, margins and resolution are set before
            // painting, so that they hold from the first page; with no margins and equal
            // resolution, a layout pixel is a PDF pixel.
            pdf.setPageSize(QPageSize(QSizeF(pages.PageWidthPixels() / double(RenderDpi),
                                             pages.PageHeightPixels() / double(RenderDpi)),
                                      QPageSize::Inch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setResolution(RenderDpi);
            TPDF_Canvas canvas(&pdf);
            canvas.WriteInRuns(true);
            pages.PaintPages(
                1, pages.PageCount(),
                [&](int page) -> TWOX_Canvas & {
                    // The writer starts with an open page, so only later pages ask for a new one;
                    // otherwise the PDF would begin with a blank page.
                    if (page > 1)
                        canvas.NewPage();
                    return canvas;
                },
                [](int) {});
            canvas.EndPaint();
        }
        paintMs += RenderMilliseconds(started);
        pageCount = pages.PageCount();
    }
    const double runs = double(state.iterations());
    state.counters["pages"] = pageCount;
    state.counters["file KB"] = double(midi.size()) / 1024.0;
    // The sum of the three steps, averaged over the passes. Freeing the pages and the song at the
    // end of a pass is in the library's own time but not in this figure. The lower bound of 1
    // avoids a division by zero.
    state.counters["ms/page"] = (readMs + layoutMs + paintMs) / runs / std::max(pageCount, 1);
    state.counters["read ms"] = readMs / runs;
    state.counters["layout ms"] = layoutMs / runs;
    state.counters["pdf ms"] = paintMs / runs;
    state.counters["peak MB"] = RenderPeakMegabytes();
}

}  // namespace

// Ascending, so that the peak memory of each run is its own.
BENCHMARK(RenderScoreToPdf)->Arg(120)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The generated orchestral file, for the other output benchmarks.
std::vector<uint8_t> BenchRenderMidiFile(int bars)
{
    // Stands outside the unnamed namespace so that other source files can link to it.
    return RenderMidiFile(bars);
}

// That file of so many bars written into the folder and read into a song
// with its score, as the program opens it.
std::unique_ptr<TTapeSong> BenchRenderSong(int bars, const QString &folder)
{
    // The folder must exist; a render.mid already in it is overwritten, and the new one stays
    // there after the return.
    const std::vector<uint8_t> midi = RenderMidiFile(bars);
    const QString input = QDir(folder).filePath(QStringLiteral("render.mid"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(midi.data()), qint64(midi.size())) != qint64(midi.size()))
        throw std::runtime_error("the MIDI file cannot be written");
    // The QFile object lives to the end of the function, so it is closed by hand; otherwise the
    // reader could miss bytes still in its buffer.
    file.close();
    auto song = std::make_unique<TTapeSong>(input.toStdString());
    TSmfReader reader(*song, TSmfReadOptions{});
    if (!reader.ReadFile(input.toStdString()).Ok())
        throw std::runtime_error("the MIDI file cannot be read");
    song->MakeResolutionCurrent();
    song->EnsureScoreData();
    // The caller owns the song. A failure to write or read throws, so the result is not null.
    return song;
}
