// Numbers at the edges of 32 bits in the fields of a song: every number of
// the text form of a song holding every kind of record the score engine
// reads, and the fields the engine reads in the binary form. Each is refused
// on reading, with the file and the line or byte, or the song reads and its
// score lays out and paints within a few seconds and a few hundred
// megabytes; the sanitizers see every step.
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "layout/barranges.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

namespace {

// Kept in 64 bits so that one table serves both forms: the text tests print the value in decimal,
// the binary tests narrow it to the type of the member.
constexpr int64_t Edges[] = {INT32_MIN, -1, 0, INT32_MAX};
// Test g takes the entries g, g + 8, g + 16 and so on, so the eight tests together cover each
// entry once.
constexpr int Groups = 8;   // the cases are spread over this many tests
// Measured from the moment the watchdog sees a new case name, not from the start of the test.
constexpr int SecondsPerCase = 10;
// Compared with the resident memory of the whole process, so what the test program held before the
// case counts too.
constexpr size_t MegabytesAtMost = 1500;

// Takes the second number of statm, the resident pages, and turns it into whole megabytes: 25600
// pages of 4096 bytes give 100. If the file cannot be read, both numbers stay 0 and the memory
// limit does not trigger.
size_t ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The case under way, for a sanitizer's abort to name.
char CaseOnAbort[512];

// Runs inside the signal, so it uses plain write calls and a fixed buffer, with no heap, no stdio
// and no lock. It may therefore interrupt the watchdog thread while that thread holds its mutex.
// When it returns, abort still ends the program.
extern "C" void NameCaseOnAbort(int)
{
    const char lead[] = "during the case: ";
    (void)!write(2, lead, sizeof lead - 1);
    (void)!write(2, CaseOnAbort, strnlen(CaseOnAbort, sizeof CaseOnAbort));
    (void)!write(2, "\n", 1);
}

// Aborts the test program, naming the case, when one case takes too long or
// too much memory: unbounded work shows as a failure, not as a hang. An abort
// of the sanitizers names the case too.
class TWatchdog {
public:
    // The thread starts here and polls until the destructor sets done_. It never touches the song;
    // it sees the test only through case_ and done_, and the process through its memory.
    TWatchdog()
        : thread_([this] {
              // Held whenever the loop looks at case_ or done_; wait_for gives it up while
              // sleeping, which is when Case and the destructor can get in.
              std::unique_lock lock(mutex_);
              auto started = std::chrono::steady_clock::now();
              std::string seen;
              while (!done_) {
                  // Wakes after 200 ms or on the destructor's notify. An early wake does no harm,
                  // since the loop works out everything anew from the clock and the shared
                  // members.
                  cv_.wait_for(lock, std::chrono::milliseconds(200));
                  // A changed name is the sign of a new case and restarts the clock. It is noticed
                  // at the next poll, so a case may run up to about 200 ms over the limit, and
                  // cases shorter than a poll may pass unseen. Names of successive cases must
                  // differ, or they share one clock.
                  if (case_ != seen) {
                      seen = case_;
                      started = std::chrono::steady_clock::now();
                  }
                  const bool slow = std::chrono::steady_clock::now() - started > std::chrono::seconds(SecondsPerCase);
                  const size_t megabytes = ResidentMegabytes();
                  // done_ is asked again because it may have been set during the wait; a run that
                  // has just finished is not reported.
                  if (!done_ && (slow || megabytes > MegabytesAtMost)) {
                      std::fprintf(stderr, "unbounded work: %s (%s, %zu MB)\n", case_.c_str(),
                                   slow ? "too slow" : "too much memory", megabytes);
                      // Ends the whole program, since a thread stuck in layout cannot be stopped
                      // from outside. The SIGABRT also runs NameCaseOnAbort.
                      std::abort();
                  }
              }
          })
    {
    }
    // The inner block releases the mutex before the join. The thread needs it to come back from
    // wait_for, so joining with the lock held would never end.
    ~TWatchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // To be called before the work of a case begins. The name goes to two places: case_, under the
    // mutex, for the polling thread, and the plain buffer for the signal handler, which cannot
    // take a lock.
    void Case(const std::string &name)
    {
        std::lock_guard lock(mutex_);
        case_ = name;
        // Cuts a long name to 511 characters and always ends it with a zero.
        std::snprintf(CaseOnAbort, sizeof CaseOnAbort, "%s", name.c_str());
        std::signal(SIGABRT, NameCaseOnAbort);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string case_;
    bool done_ = false;
    // Declared last because members are built in this order: the thread uses the mutex, the
    // condition, the name and the flag as soon as it starts.
    std::thread thread_;
};

// Lays out and paints the song's first score arrangement.
void RenderScore(TTapeSong &song)
{
    // A song may read without an arrangement; then there is nothing to lay out and the case
    // passes.
    TScoreData *score = song.GetScoreData(0);
    if (!score)
        return;
    TFixedMetricsRecording measure;
    // Layout measures with one recording and painting goes to another, so the two do not mix.
    TScorePages pages(song, *score, 96, measure);
    TFixedMetricsRecording canvas;
    // Pages count from 1, so with no pages the range would be 1 to 0. One canvas serves all of
    // them, and the second callback clears it so that the recorded drawing does not pile up over a
    // long score.
    if (pages.PageCount() > 0)
        pages.PaintPages(
            1, pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { canvas.Clear(); });
}

// The fixture song with a line info of its first arrangement, so that every
// record the engine reads is in its forms.
std::unique_ptr<TTapeSong> EngineFixture()
{
    // Built anew on each call and owned by the caller, so a test may change it freely.
    auto song = BuildFixtureSong("fixture.tsn");
    TScoreData &score = *song->GetScoreData(0);
    // A list the fixture already has is kept and the line is added to it.
    if (!score.LineList)
        score.LineList = std::make_unique<TLineInfoList>();
    auto line = std::make_unique<TLineInfoObject>();
    line->xLeft = 10;
    line->xRight = 20;
    line->BarDif = 1;
    // One staff entry for each print track, joined to it by TrackNr.
    for (int i = 0; i < score.PrintSection->PrintTrackList->Count(); ++i) {
        auto single = std::make_unique<TSingleLineInfoObject>(score.PrintSection->PrintTrackList->Track(i)->TrackNr);
        single->yFirst = 5;
        single->ySec = 6;
        single->yNext = 7;
        single->yChord = 8;
        single->yText = 9;
        line->Singles->Add(std::move(single));
    }
    score.LineList->Add(std::move(line));
    return song;
}

// Numeric keys the text form leaves out at their defaults, put into the
// first block of each tag (after the line holding the anchor, where the
// block's reader needs its first lines first) so that they are tried too.
struct TDefaultKeys {
    // Part of a line of the block; the keys go after the first line that contains it. Empty puts
    // them right after the tag.
    std::string Anchor;
    // Whole lines without the block's indentation. A leading space in a key is kept and sets it
    // one column deeper.
    std::vector<std::string> Keys;
};

// The tag is looked up as the whole line without its indentation, so an entry must match that text
// exactly, brackets included.
const std::map<std::string, TDefaultKeys> &DefaultKeys()
{
    static const std::map<std::string, TDefaultKeys> keys = {
        {"<ScoreData>", {"ScoreType=", {"Portrait=1", "BM=236", "RM=236", "PT=2", "PWith=4960", "PHeight=7016"}}},
        {"<PrintSectionList>",
         {"", {"PartNr=0", "xFirstS=0", "xNextPageS=0", "NextHH=236", "FoodHigh=236", "NotSpace=1", "BarsPLine=4",
               "NumTyp=1", "Aufte=2", "Auftn=0", "Schlusse=2", "Schlussn=0", "yToNextSys=100", "SwingTyp=0",
               "LineW=1.5", "NeckLW=2.0", "BarLW=3.0", "BeamH=10.0", "PressH=7.0"}}},
        {"[TextSectionStart]",
         {"", {"TitelAllign=1", "HarmCBDistance=0", "MTHigh=168", "CHigh=42", "LHigh=30", "KHigh=72", "TNrHigh=28",
               "PNHigh=36", "TkNHigh=36", "FTHigh=30", "HarmHigh=30", "TABHigh=24", "SLHighArray1=30",
               "SLFactorArray1=100"}}},
        {"<PrintTrackObject>",
         {"TrackNr=", {" SecTrackNr=0", " KeyType=0", " SplitKey=54", " Transpose=0", " Voices=0", " MapTyp=0",
                       " nMapLine=5", " AbsTrans=0"}}},
        {"<TrackData>",
         {"TrackNr=", {" TrackType=0", " KeyTyp=0", " HdrVolume=100", " Transpose=0", " SplitKey=54",
                       " ShowNoteType=0", " Voices=0", " MapNr=0", " TabIdx=0"}}},
        {"<PartData>", {"", {" LoopEnd=0", " MainTrackNr=-1", " nChilds=-1", " MainPartNr=-1"}}},
        {"<TaktArtField>", {"", {" Aufteilung=0", " Pausen=0"}}},
        {"<GraficMsg>", {"", {" LengthT=0", " Val2=0"}}},
    };
    return keys;
}

// Writes the fixture as text and adds the keys of DefaultKeys, which gives the base text that the
// text tests vary one number at a time.
std::vector<std::string> EngineFixtureText()
{
    auto song = EngineFixture();
    std::vector<std::string> lines;
    WriteText(*song, lines);
    std::set<std::string> filled;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t first = lines[i].find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        const std::string tag = lines[i].substr(first);
        const auto keys = DefaultKeys().find(tag);
        // The lookup comes first, so filled holds just the tags that have keys. A second block
        // with the same tag is left as written.
        if (keys == DefaultKeys().end() || !filled.insert(tag).second)
            continue;
        // Index of the line to insert before. With the tag at index 10 and the anchor at 12, it
        // moves from 11 to 13, because the line looked at is the one before it.
        size_t at = i + 1;
        if (!keys->second.Anchor.empty())
            while (at < lines.size() && lines[at - 1].find(keys->second.Anchor) == std::string::npos)
                ++at;
        // Lines after a bracket marker stand at the marker's own column, those in an angle block
        // one further in. For a <PrintTrackObject> at column 2, " SecTrackNr=0" gets 3 spaces and
        // its own one, 4 in all.
        const bool marker = tag[0] == '[';
        std::vector<std::string> added;
        for (const std::string &key : keys->second.Keys)
            added.push_back(std::string(marker ? first : first + 1, ' ') + key);
        // Inserted behind line i, so the loop runs on over the added lines; they are not tags and
        // pass through.
        lines.insert(lines.begin() + std::ptrdiff_t(at), added.begin(), added.end());
    }
    return lines;
}

// Takes any char, negative ones too, which std::isdigit would not without a cast.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One number of the text form: where it stands and what it is a value of
// (the blocks around it, its key or element, its place in the element).
struct TNumberAt {
    // Line and Start count from 0; Length includes a minus sign and the decimals.
    size_t Line, Start, Length;
    // For example the path of open blocks ending in <ScoreData>, then "PWith#0" for the first
    // number on the line PWith=4960.
    std::string Field;
};

// Every number outside a quoted text, the first of each field only; a real
// counts as one number.
std::vector<TNumberAt> FieldNumbers(const std::vector<std::string> &lines)
{
    // In the order of the text, which is the same on each run, so a group meets the same numbers
    // each time.
    std::vector<TNumberAt> numbers;
    std::set<std::string> fields;
    // The tags open at the current line, outermost first; together they tell apart equal keys in
    // different blocks.
    std::vector<std::string> blocks;
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string &line = lines[l];
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        const std::string text = line.substr(first);
        // A closing line takes off the innermost block without comparing names; one too many is
        // ignored.
        if (text.rfind("</", 0) == 0) {
            if (!blocks.empty())
                blocks.pop_back();
            continue;
        }
        // A line with an equals sign is not taken as a block even in angle brackets: its numbers
        // are values to try. Bracket markers do not open a block either.
        if (text[0] == '<' && text.back() == '>' && text.find('=') == std::string::npos) {
            blocks.push_back(text);
            continue;
        }
        std::string path;
        for (const std::string &block : blocks)
            path += block;
        // The text before the first equals sign or slash. A line with neither gives its whole text
        // as the name.
        const std::string name = text.substr(0, text.find_first_of("=/"));
        // The scan ends at the first quote of the line, and what follows the quoted text is not
        // looked at either. Without a quote, find gives npos and min turns that into the line's
        // length.
        const size_t quote = std::min(line.find('\''), line.size());
        int place = 0;
        for (size_t i = first; i < quote;) {
            const bool sign = line[i] == '-' && i + 1 < quote && IsDigit(line[i + 1]);
            // A digit right after a letter or underscore belongs to a name: in SLHighArray1=30 the
            // 1 is passed over and the 30 is taken.
            if ((!IsDigit(line[i]) && !sign) || (i > 0 && (std::isalpha(uint8_t(line[i - 1])) || line[i - 1] == '_'))) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            // A point is taken only with a digit behind it, so 1.5 is replaced as a whole and not
            // as two numbers.
            while (end < quote && (IsDigit(line[end]) || (line[end] == '.' && end + 1 < quote && IsDigit(line[end + 1]))))
                ++end;
            // The place goes up for repeated fields too, so the same position in a later line
            // gives the same field and is dropped.
            const std::string field = path + name + "#" + std::to_string(place++);
            if (fields.insert(field).second)
                numbers.push_back({l, i, end - i, field});
            i = end;
        }
    }
    return numbers;
}

// The message names the file and a place in it: "Zeile 12", "byte 7" and the like.
bool NamesItsPlace(const std::string &message, const std::string &path)
{
    // Both parts are needed: a message with a line but no file name does not count.
    if (message.find(path) == std::string::npos)
        return false;
    // Messages may be in German or English. The space is part of the word, so a number must follow
    // directly; otherwise the search goes on to the next place the word occurs.
    for (const std::string_view word : {"Zeile ", "line ", "Byte ", "byte "})
        for (size_t at = message.find(word); at != std::string::npos; at = message.find(word, at + 1)) {
            const size_t digit = at + word.size();
            if (digit < message.size() && std::isdigit(static_cast<unsigned char>(message[digit])))
                return true;
        }
    return false;
}

// Reads the song (refused: with the file and the place) and renders what read.
void ExpectRefusedOrBounded(const std::function<std::unique_ptr<TTapeSong>()> &read, const std::string &path)
{
    std::unique_ptr<TTapeSong> song;
    try {
        song = read();
    } catch (const SonaviaError &e) {
        // Any other type of exception is not caught here and fails the test: a refusal has to be a
        // SonaviaError.
        EXPECT_TRUE(NamesItsPlace(e.what(), path)) << e.what();
        return;
    }
    // Leaves this function only; the caller goes on with its next case.
    ASSERT_TRUE(song);
    // Once a song has read, layout and painting have to cope with its values; a late exception is
    // a failure, not a refusal.
    EXPECT_NO_THROW(RenderScore(*song));
}

class TextNumbers : public testing::TestWithParam<int> {};

TEST_P(TextNumbers, AreRefusedWithTheLineOrRenderInBoundedWork)
{
    const std::vector<std::string> base = EngineFixtureText();
    const std::vector<TNumberAt> numbers = FieldNumbers(base);
    // Guards the test itself: if FieldNumbers stopped recognising the text form, the loop would
    // have little to try and still pass.
    ASSERT_GT(numbers.size(), 150u);
    {
        // The unchanged text has to read first. Otherwise each case could be refused for a reason
        // that has nothing to do with its edge, and pass.
        TTapeSong song("edge.tsn");
        ASSERT_NO_THROW(ReadSongTextLines(song, base, "edge.tsn")) << "the song itself reads";
    }
    // Made after the base text is ready, so that its clock covers the cases alone.
    TWatchdog watchdog;
    for (size_t n = size_t(GetParam()); n < numbers.size(); n += Groups) {
        const TNumberAt &at = numbers[n];
        // Runs over the four entries of Edges; the count must follow that table.
        for (int e = 0; e < 4; ++e) {
            const int64_t edge = Edges[e];
            std::vector<std::string> lines = base;
            // Works on a fresh copy, so one number differs from the base at a time: PWith=4960
            // becomes PWith=2147483647. A real is replaced by an integer as well.
            lines[at.Line].replace(at.Start, at.Length, std::to_string(edge));
            const std::string name = "line " + std::to_string(at.Line + 1) + ": " + lines[at.Line];
            SCOPED_TRACE(name);
            watchdog.Case(name);
            ExpectRefusedOrBounded(
                [&] {
                    // A new song for each case, so nothing of a half-read one is left over. The
                    // file name serves the messages; the text comes from memory.
                    auto song = std::make_unique<TTapeSong>("edge.tsn");
                    ReadSongTextLines(*song, lines, "edge.tsn");
                    return song;
                },
                "edge.tsn");
        }
    }
}

// The range is half open: 0 to 7, one test for each remainder.
INSTANTIATE_TEST_SUITE_P(Groups, TextNumbers, testing::Range(0, Groups));

// ---- The binary form ----

// A field the score engine reads, reached from the song; the edge is stored
// as the member holds it (a byte keeps its low eight bits).
struct TBinaryField {
    const char *Name;
    // Changes the one member directly in memory, past the checks of the text reader. It relies on
    // the fixture holding the tracks, parts and entries that it reaches by index.
    std::function<void(TTapeSong &, int64_t)> Set;
};

// Narrowing makes edges coincide: as uint8_t the four give 0, 255, 0 and 255, as uint16_t 0,
// 65535, 0 and 65535.
template <class T> T As(int64_t edge) { return T(edge); }

// These four return references into the song, valid as long as it lives and its lists stay as they
// are, and follow pointers without a check, so they suit the fixture song alone.
TPart &MelodyPart(TTapeSong &s) { return *s.Track(2)->Parts->Part(0); }
TScoreData &Score(TTapeSong &s) { return *s.GetScoreData(0); }
TPrintSectionData &Section(TTapeSong &s) { return *Score(s).PrintSection; }
TPrintTrackObject &PrintTrack(TTapeSong &s) { return *Section(s).PrintTrackList->Track(0); }

const std::vector<TBinaryField> &EngineFields()
{
    using S = TTapeSong &;
    // Built once. The position in the table decides which test tries a field, so a new entry needs
    // no other change.
    static const std::vector<TBinaryField> fields = {
        {"MasterTempo", [](S s, int64_t v) { s.MasterTempo = As<int32_t>(v); }},
        {"time signature start tick", [](S s, int64_t v) { s.TaktArtList.Field(1)->beginC = As<int32_t>(v); }},
        {"time signature end tick", [](S s, int64_t v) { s.TaktArtList.Field(0)->endC = As<int32_t>(v); }},
        {"time signature first bar", [](S s, int64_t v) { s.TaktArtList.Field(1)->FirstNum = As<int32_t>(v); }},
        {"time signature last bar", [](S s, int64_t v) { s.TaktArtList.Field(1)->LastNum = As<int32_t>(v); }},
        {"key signature bar", [](S s, int64_t v) { s.TuneList.Entry(1)->BarNr = As<int32_t>(v); }},
        {"key signature tick", [](S s, int64_t v) { s.TuneList.Entry(1)->Tick = As<int32_t>(v); }},
        {"tempo", [](S s, int64_t v) { s.GlobalCtrlColl.Counter(1)->Msgs.Msg(0)->Flags = As<uint16_t>(v); }},
        {"tempo tick", [](S s, int64_t v) { s.GlobalCtrlColl.Counter(1)->Tick = As<int32_t>(v); }},
        {"karaoke tick", [](S s, int64_t v) { s.KaraokeList.Entry(1)->Tick = As<int32_t>(v); }},
        {"chord tick", [](S s, int64_t v) { s.ChordList.Entry(1)->Tick = As<int32_t>(v); }},
        {"meta event tick", [](S s, int64_t v) { s.MetaEvents.Entry(1)->Tick = As<int32_t>(v); }},
        {"track channel", [](S s, int64_t v) { s.Track(2)->MidiChannel = As<uint8_t>(v); }},
        {"track staff kind", [](S s, int64_t v) { s.Track(2)->KeyTyp = As<uint8_t>(v); }},
        {"track transposition", [](S s, int64_t v) { s.Track(2)->Transpose = As<int32_t>(v); }},
        {"track split key", [](S s, int64_t v) { s.Track(2)->SplitKey = As<uint8_t>(v); }},
        {"track volume", [](S s, int64_t v) { s.Track(2)->HdrVolume = As<uint8_t>(v); }},
        {"track first staff", [](S s, int64_t v) { s.Track(2)->yFirst = As<int32_t>(v); }},
        {"track next staff", [](S s, int64_t v) { s.Track(2)->yNext = As<int32_t>(v); }},
        {"track second staff", [](S s, int64_t v) { s.Track(2)->ySec = As<int32_t>(v); }},
        {"part start", [](S s, int64_t v) { MelodyPart(s).PartStart = As<int32_t>(v); }},
        {"part end", [](S s, int64_t v) { MelodyPart(s).PartEnd = As<int32_t>(v); }},
        {"part bars", [](S s, int64_t v) { MelodyPart(s).TaktNum = As<int32_t>(v); }},
        {"part first bar", [](S s, int64_t v) { MelodyPart(s).StartTaktNr = As<int32_t>(v); }},
        {"note tick", [](S s, int64_t v) { MelodyPart(s).Notes->Counter(1)->Tick = As<int32_t>(v); }},
        {"note key", [](S s, int64_t v) { MelodyPart(s).Notes->Counter(1)->Msgs.Msg(0)->Data1 = As<uint8_t>(v); }},
        {"controller tick", [](S s, int64_t v) { MelodyPart(s).Ctrls->Counter(0)->Tick = As<int32_t>(v); }},
        {"lyric tick", [](S s, int64_t v) { MelodyPart(s).Lyrics->Entry(1)->Tick = As<int32_t>(v); }},
        {"top margin", [](S s, int64_t v) { Score(s).TM = As<int32_t>(v); }},
        {"bottom margin", [](S s, int64_t v) { Score(s).BM = As<int32_t>(v); }},
        {"left margin", [](S s, int64_t v) { Score(s).LM = As<int32_t>(v); }},
        {"right margin", [](S s, int64_t v) { Score(s).RM = As<int32_t>(v); }},
        {"paper width", [](S s, int64_t v) { Score(s).PWith = As<int32_t>(v); }},
        {"paper height", [](S s, int64_t v) { Score(s).PHeight = As<int32_t>(v); }},
        {"first head height", [](S s, int64_t v) { Section(s).FirstHH = As<int32_t>(v); }},
        {"next head height", [](S s, int64_t v) { Section(s).NextHH = As<int32_t>(v); }},
        {"foot height", [](S s, int64_t v) { Section(s).FoodHigh = As<int32_t>(v); }},
        {"space above", [](S s, int64_t v) { Section(s).SpaceTop = As<int32_t>(v); }},
        {"space below", [](S s, int64_t v) { Section(s).SpaceBottom = As<int32_t>(v); }},
        {"note size", [](S s, int64_t v) { Section(s).NotSize = double(v); }},
        {"bars per line", [](S s, int64_t v) { Section(s).BarsPLine = As<int32_t>(v); }},
        {"system distance", [](S s, int64_t v) { Section(s).yToNextSys = As<int32_t>(v); }},
        {"title font height", [](S s, int64_t v) { Section(s).MTHigh = As<int32_t>(v); }},
        {"chord font height", [](S s, int64_t v) { Section(s).CHigh = As<int32_t>(v); }},
        {"print track number", [](S s, int64_t v) { PrintTrack(s).TrackNr = As<uint8_t>(v); }},
        {"print track first staff", [](S s, int64_t v) { PrintTrack(s).yFirst = As<int32_t>(v); }},
        {"print track next staff", [](S s, int64_t v) { PrintTrack(s).yNext = As<int32_t>(v); }},
        {"print track second staff", [](S s, int64_t v) { PrintTrack(s).ySec = As<int32_t>(v); }},
        {"print track text line", [](S s, int64_t v) { PrintTrack(s).yText = As<int32_t>(v); }},
        {"print track transposition", [](S s, int64_t v) { PrintTrack(s).Transpose = As<int32_t>(v); }},
        {"print track voices", [](S s, int64_t v) { PrintTrack(s).Voices = As<uint8_t>(v); }},
        {"bar range start", [](S s, int64_t v) { Score(s).FieldList->Range(0)->BarStart = As<int32_t>(v); }},
        {"bar range score bar", [](S s, int64_t v) { Score(s).FieldList->Range(0)->RelStartBar = As<int32_t>(v); }},
        {"bar range bars", [](S s, int64_t v) { Score(s).FieldList->Range(0)->BarNum = As<int32_t>(v); }},
        {"line left", [](S s, int64_t v) { Score(s).LineList->Line(0)->xLeft = As<int32_t>(v); }},
        {"line right", [](S s, int64_t v) { Score(s).LineList->Line(0)->xRight = As<int32_t>(v); }},
        {"line bar difference", [](S s, int64_t v) { Score(s).LineList->Line(0)->BarDif = As<int32_t>(v); }},
        {"line staff track", [](S s, int64_t v) { Score(s).LineList->Line(0)->Singles->Single(0)->Tck = As<int32_t>(v); }},
        {"line staff offset", [](S s, int64_t v) { Score(s).LineList->Line(0)->Singles->Single(0)->yFirst = As<int32_t>(v); }},
    };
    return fields;
}

// The binary form as the song writer makes it, without the checks of a save.
std::vector<uint8_t> BinaryForm(TTapeSong &song)
{
    TMemoryStream bytes;
    // The format number here and in the header below must be the same, or the header would
    // announce a layout other than the one written.
    ValueWriter writer(bytes, TFileFormat::Of(4));
    TFileHeader header(SongFileKind, 4);
    // The header has to come first, since the bytes are later read from the start as a whole file.
    header.WriteTo(writer);
    WriteBinary(song, writer);
    // Before the bytes are taken, so that nothing the writer still holds is missing from them.
    writer.Flush();
    return bytes.Bytes();
}

class BinaryNumbers : public testing::TestWithParam<int> {};

TEST_P(BinaryNumbers, AreRefusedWithTheByteOrRenderInBoundedWork)
{
    TWatchdog watchdog;
    for (size_t n = size_t(GetParam()); n < EngineFields().size(); n += Groups) {
        const TBinaryField &field = EngineFields()[n];
        for (int64_t edge : Edges) {
            const std::string name = std::string(field.Name) + " = " + std::to_string(edge);
            SCOPED_TRACE(name);
            // Named before the fixture is built, so building and writing count towards the time of
            // the case as well.
            watchdog.Case(name);
            std::vector<uint8_t> bytes;
            {
                // A new fixture for each edge keeps earlier changes out. The block ends its life
                // before the reading starts, so that two songs are not held at once.
                auto song = EngineFixture();
                field.Set(*song, edge);
                try {
                    bytes = BinaryForm(*song);
                } catch (const SonaviaError &) {
                    continue;   // a value the binary form cannot hold: the save refuses it
                }
            }
            // The reader gets nothing but the bytes, as if from disk; a refusal must name edge.tsn
            // and the byte.
            ExpectRefusedOrBounded(
                [&] {
                    TMemoryStream stream(bytes);
                    return ReadBinarySong(stream, "edge.tsn");
                },
                "edge.tsn");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, BinaryNumbers, testing::Range(0, Groups));

} // namespace
