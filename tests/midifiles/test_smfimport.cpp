// The MIDI file import: the song the reading is finished into (tracks,
// parts on whole bars, instruments and names, karaoke texts, information
// lyrics, system exclusive data, the working score), its log, and the empty
// song a cancelled or refused import leaves.
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "foundation/tickresolution.h"
#include "midifiles/smfbuilder.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"

#include "song/instrtestutil.h"   // after the song headers: Qt's "slots" macro

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace {

// Runs a whole import while it is constructed and keeps what came out of it. The importer is a
// local of the constructor, so the result and the log are stored here before it goes; a test that
// has to set up the importer first, such as the cancelling one, drives TSmfImport itself.
struct Import {
    std::unique_ptr<TTapeSong> song = std::make_unique<TTapeSong>("test.mid");
    TSmfReadResult result;
    std::vector<std::string> log;
    Import(const Bytes &bytes, TSmfImportOptions options = {}, const TInstrLib *library = nullptr)
    {
        TSmfImport import(*song, options, library);
        result = import.ImportMemory(bytes);
        log = import.ImportLog();
    }
    // Ends each log line with a line break, the last one too, so an expected text compared with
    // the whole log must also end in one.
    std::string Log() const
    {
        std::string all;
        for (const std::string &line : log)
            all += line + "\n";
        return all;
    }
};

// Note on and off of one key, 96 ticks apart, on channel ch.
TrackBuilder &ImportNote(TrackBuilder &t, uint32_t delta, uint8_t ch, uint8_t key)
{
    // The delta counts from the event before the note. Afterwards the track stands at the note's
    // end, so a caller aiming at a bar start has to take 96 off its next delta. Returning the
    // builder lets calls be chained.
    return t.Ev(delta, {uint8_t(0x90 | ch), key, 100}).Ev(96, {uint8_t(0x80 | ch), key, 64});
}

// A complete track: program change at tick 0, a note from 0 to 96, and the end of track. Tests
// that put an event in front of it append its data raw and must not call End again.
TrackBuilder NoteTrack(uint8_t ch, uint8_t key, uint8_t program)
{
    TrackBuilder t;
    t.Ev(0, {uint8_t(0xC0 | ch), program});
    ImportNote(t, 0, ch, key);
    return t.End();
}

// A library whose current output device knows a piano, an organ and a drum kit.
class SmfImportWithLibrary : public ::testing::Test {
protected:
    // The device is already in the library when it is selected. Devices a test adds later are
    // known to the library, but "Out" stays the current one.
    void SetUp() override
    {
        library = std::make_unique<TInstrLib>("test.lbr", 5);
        library->SelectOutDevice(AddDevice("Out", "Organ", "Church"));
    }
    // The devices differ in their name and in the second family, whose instrument answers to
    // program 19. Piano and Kit are the same in each, so program 0 gives "Grand" on a melodic
    // channel. The library owns the device; the returned pointer is for selecting it.
    TOutDevice *AddDevice(const std::string &name, const std::string &family, const std::string &organ)
    {
        auto device = std::make_unique<TOutDevice>(name, 0, dtGeneralMidi, false);
        device->AddFamily("Piano", 1, ftMelodic)->Items.Add(std::make_unique<TInstrument>("Grand", 0, 0, uint16_t(0), 0));
        device->AddFamily(family, 1, ftMelodic)->Items.Add(std::make_unique<TInstrument>(organ, 19, 0, uint16_t(0), 0));
        device->AddFamily("Kit", 1, ftDrums)->Items.Add(std::make_unique<TInstrument>("Kick", 0, 36, uint16_t(0), 0));
        // Taken before the move, which leaves the device variable null.
        TOutDevice *kept = device.get();
        // The library wants an owning pointer to the base class as a named variable, so the
        // derived pointer is converted here first.
        std::unique_ptr<TDevice> owned = std::move(device);
        library->AddDevice(owned);
        return kept;
    }
    // Declared before the library, so it is constructed first and destroyed after the library is
    // gone.
    InstrStateGuard guard;
    std::unique_ptr<TInstrLib> library;
};

// Song track 1 is the record track, so chunk n of the file lands on song track n + 1: the tempo
// chunk on track 2, the three note chunks on 3 to 5. The log numbers the chunks themselves from 1
// and closes with a line for number 5 of size 0, although the file has four chunks.
TEST(SmfImport, Format1TempoTrackStaysHiddenAndEveryChunkIsLogged)
{
    TrackBuilder tempo;
    tempo.Tempo(0, 500000).End();
    SmfBuilder file;
    file.Header(1, 4, 96).Track(tempo);
    for (uint8_t ch : {0, 1, 2})
        file.Track(NoteTrack(ch, uint8_t(60 + ch), 0));
    Import r(file.bytes);
    ASSERT_TRUE(r.result.Ok());
    EXPECT_EQ(r.song->Track(2)->Condition, 2);   // hidden
    EXPECT_EQ(r.song->Track(2)->Parts->Count(), 0);
    for (int t : {3, 4, 5}) {
        EXPECT_EQ(r.song->Track(t)->Condition, 0) << t;
        EXPECT_EQ(r.song->Track(t)->Parts->Count(), 1) << t;
    }
    // One size serves for the three note tracks, since another channel or key changes byte values
    // but not their number.
    const size_t tempoSize = tempo.data.size(), noteSize = NoteTrack(0, 60, 0).data.size();
    // Spells the layout out by hand instead of calling TrackDoneLogLine, so the format itself is
    // checked: line(5, 0) gives "Track:  5     Size:     0". The five blanks are the two before
    // and the three after an empty track name.
    auto line = [](int n, size_t size) {
        char text[64];
        std::snprintf(text, sizeof text, "Track:%3d     Size:%6zu\n", n, size);
        return std::string(text);
    };
    EXPECT_EQ(r.Log(), line(1, tempoSize) + line(2, noteSize) + line(3, noteSize) + line(4, noteSize) + line(5, 0));
}

TEST(SmfImport, StyleSectionLinesStandBetweenTheLinesOfTheTrackChunks)
{
    // Each inner chunk is built by a builder of its own, so its bytes carry their own id and
    // length and can serve as the data of an outer chunk: Sdec and Ctab lie in CSEG, and CSEG in
    // CASM.
    auto chunk = [](const std::string &id, const Bytes &data) { return SmfBuilder().Chunk(id, data).bytes; };
    Bytes table(27, 0x20);
    table[0] = 0;
    Bytes segment = chunk("Sdec", {'M', 'a', 'i', 'n', ' ', 'A'});
    const Bytes ctab = chunk("Ctab", table);
    segment.insert(segment.end(), ctab.begin(), ctab.end());
    const TrackBuilder t = NoteTrack(0, 60, 0);
    SmfBuilder file;
    // The header announces two tracks; the CASM chunk between them does not count as one.
    file.Header(1, 2, 96).Track(t).Chunk("CASM", chunk("CSEG", segment)).Track(t);
    Import r(file.bytes);
    ASSERT_TRUE(r.result.Ok());
    EXPECT_TRUE(r.song->HasStyleSections);
    // Stops the test before the indexing below. Three lines belong to the tracks, so a size above
    // three shows that the style sections added at least one of their own.
    ASSERT_GT(r.log.size(), 3u);
    EXPECT_EQ(r.log.front(), TrackDoneLogLine(1, "", int64_t(t.data.size())));
    // The second track chunk is number 2 in spite of the chunk in between: the numbers count track
    // chunks.
    EXPECT_EQ(r.log[r.log.size() - 2], TrackDoneLogLine(2, "", int64_t(t.data.size())));
    EXPECT_EQ(r.log.back(), TrackDoneLogLine(3, "", 0));
}

// Track numbers are right-aligned in three places and sizes in six, so 345 gets three blanks in
// front. The check line does not pad its number.
TEST(SmfImport, LogLinesAlignTheirNumbers)
{
    EXPECT_EQ(TrackLogLine(7), "Track:  7");
    EXPECT_EQ(TrackDoneLogLine(12, "Bass", 345), "Track: 12  Bass   Size:   345");
    EXPECT_EQ(CheckTrackLogLine(3), "Check Track : 3");
}

TEST(SmfImport, RecordTrackIsSetUpAndTheWorkingScoreBuilt)
{
    Import r(SmfBuilder().Header(0, 1, 96).Track(NoteTrack(0, 60, 0)).bytes);
    ASSERT_TRUE(r.result.Ok());
    // The record track comes from the import and not from the file. Its Condition is 1, where
    // tracks with parts have 0 and hidden ones 2.
    const TTrackHeader &record = *r.song->Track(1);
    EXPECT_EQ(record.TrackName, "RECORD");
    EXPECT_EQ(record.TrackType, 0);
    EXPECT_EQ(record.Condition, 1);
    EXPECT_EQ(record.HdrVolume, 100);
    EXPECT_TRUE(r.song->FromMidiFile);
    EXPECT_NE(r.song->WorkScore, nullptr);
}

// Quarter notes at 96 ticks in 4/4: bar n starts at (n - 1) * 384.
TEST(SmfImport, PartsCoverWholeBarsFromTheBarBeforeTheirFirstEvent)
{
    // Bars in firstBar and lastBar count from 1, while startTaktNr counts the bars before the
    // part. In the first row the first event is in bar 5, so the part starts with bar 4 at tick
    // 1152, runs through bar 8 to tick 3071, and is five bars long with three before it. In the
    // second row there is no bar before the first, so the part starts at 0.
    struct Case {
        int firstBar, lastBar;
        int32_t partStart, partEnd, taktNum, startTaktNr;
    } cases[] = {
        {5, 8, 3 * 384, 8 * 384 - 1, 5, 3},
        {1, 1, 0, 384 - 1, 1, 0},
        {2, 3, 0, 3 * 384 - 1, 3, 0},
    };
    for (const Case &c : cases) {
        TrackBuilder t;
        t.Ev(uint32_t((c.firstBar - 1) * 384), {0x90, 60, 100}).Ev(96, {0x80, 60, 0});
        // The track stands 96 ticks into firstBar after the note-off, so whole bars from there put
        // the controller 96 ticks into lastBar. This controller, not the note, decides where the
        // part ends.
        t.Ev(uint32_t((c.lastBar - c.firstBar) * 384), {0xB0, 10, 64}).End();
        Import r(SmfBuilder().Header(1, 1, 96).Track(t).bytes);
        const TPart &part = *r.song->Track(2)->Parts->Part(0);
        EXPECT_EQ(part.PartStart, c.partStart) << c.firstBar;
        EXPECT_EQ(part.PartEnd, c.partEnd) << c.firstBar;
        EXPECT_EQ(part.TaktNum, c.taktNum) << c.firstBar;
        EXPECT_EQ(part.StartTaktNr, c.startTaktNr) << c.firstBar;
        // Ticks inside a part count from the part's start: the note of the first row, at tick 1536
        // of the song, is at 1536 - 1152 = 384.
        EXPECT_EQ(part.Notes->First()->Tick, (c.firstBar - 1) * 384 - c.partStart) << c.firstBar;
    }
}

namespace {

// What an import kept, each part checked to end by the import's last bar
// and to hold no note or controller past it.
struct TKeptBeforeTheLastBar {
    int Parts = 0, NoteOns = 0;
};
// Goes through the parts of all tracks and adds the part's start to each event's tick, as the
// events store ticks relative to their part. The counts are returned so that a caller can tell a
// song that passed from one with nothing in it to check.
TKeptBeforeTheLastBar ExpectNothingPastTheLastBar(const TTapeSong &song)
{
    TKeptBeforeTheLastBar kept;
    // Bars count from 1 here, so the start of the bar after the last is the first tick not
    // allowed. In 2/4 at 96 ticks a quarter, with 1999 as the last bar, that is 1999 * 192 =
    // 383808.
    const int32_t limit = song.TaktArtList.BarToTick(TTaktArtListe::LastImportBar + 1);
    for (int n = 1; n <= TTapeSong::TrackCount; ++n)
        for (int i = 0; i < song.Track(n)->Parts->Count(); ++i) {
            const TPart &part = *song.Track(n)->Parts->Part(i);
            ++kept.Parts;
            // StartTaktNr counts the bars before the part, so adding the length gives the number
            // of its last bar: 3 + 5 is bar 8. That is why the last bar itself is still allowed.
            EXPECT_LE(part.StartTaktNr + part.TaktNum, TTaktArtListe::LastImportBar) << n;
            for (const TMidiCounter *c : *part.Notes)
                for (int j = 0; j < c->Msgs.Count(); ++j) {
                    EXPECT_LT(part.PartStart + c->Tick, limit) << n;
                    // The comparison adds 1 or 0. Stored statuses carry no channel, so a note-on
                    // of channel 1, read as 0x91, is counted as well.
                    kept.NoteOns += c->Msgs.Msg(j)->Status == 0x90;
                }
            for (const TMidiCounter *c : *part.Ctrls)
                EXPECT_LT(part.PartStart + c->Tick, limit) << n;
        }
    return kept;
}

// Writes the song as text and reads that into a second song. The check is that the reader accepts
// the text without an exception; the two songs are not compared.
void ExpectTextFormReadsBack(TTapeSong &song)
{
    std::vector<std::string> text;
    WriteText(song, text);
    TTapeSong again("again.tsn");
    EXPECT_NO_THROW(ReadSongTextLines(again, text, "again.tsn"));
}

}  // namespace

// A damaged file (found by fuzzing: a second header and later time
// signatures shorten the bars to an eighth under events already placed at
// 24576 ticks a quarter): the events that end up past the import's last bar
// are left out with a message, as events read past it are, and the song
// reads back from its text form.
TEST(SmfImport, EventsPastTheLastBarByTheFinalTimeMapAreLeftOut)
{
    const Bytes file = {
        0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x60, 0x00, 0x4d, 0x54,
        0x72, 0x6b, 0x00, 0x00, 0x00, 0x06, 0x05, 0x56, 0x65, 0x72, 0x73, 0x65, 0x00, 0xff, 0x07, 0x03,
        0x43, 0x75, 0x65, 0x00, 0xff, 0x20, 0x01, 0x20, 0x53, 0x6d, 0x61, 0x6c, 0x6c, 0x4e, 0x6f, 0x74,
        0x65, 0x6e, 0x3d, 0x00, 0xff, 0x7f, 0x05, 0x00, 0x00, 0x41, 0x01, 0x02, 0x00, 0xff, 0x09, 0x06,
        0x50, 0x6f, 0x72, 0x74, 0x20, 0x41, 0x00, 0xff, 0x4b, 0x02, 0x01, 0x02, 0x00, 0x90, 0x3c, 0x50,
        0x60, 0x80, 0x3c, 0x40, 0x00, 0x90, 0x3e, 0x51, 0x60, 0x80, 0x3e, 0x40, 0x00, 0x00, 0x4d, 0x54,
        0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60, 0x4d, 0x54, 0x72, 0x6b,
        0x00, 0x00, 0x00, 0x06, 0x05, 0x56, 0x65, 0x72, 0x73, 0x65, 0x00, 0xff, 0x07, 0x03, 0x43, 0x75,
        0x65, 0x00, 0xff, 0x20, 0x01, 0x20, 0x53, 0x6d, 0x61, 0x6c, 0x6c, 0x4e, 0x6f, 0x74, 0x65, 0x6e,
        0x3d, 0x00, 0x00, 0xff, 0x21, 0x01, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
        0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
        0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
        0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
        0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
        0xca, 0xc9, 0xc9, 0xc9, 0xc9, 0xc9, 0xc9, 0xcd, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
        0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
        0x00, 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x54, 0x05, 0x60, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xff, 0x59, 0x02, 0xfe, 0x01, 0x00,
        0xff, 0x7f, 0x05, 0x00, 0x00, 0x41, 0x01, 0x02, 0x00, 0xff, 0x09, 0x06, 0x50, 0x6f, 0x72, 0x74,
        0x20, 0x41, 0x00, 0xff, 0x4b, 0x02, 0x01, 0x02, 0x00, 0x90, 0x3c, 0x50, 0x60, 0x80, 0x3c, 0x40,
        0x00, 0x90, 0x3e, 0x51, 0x60, 0x80, 0x3e, 0x40, 0x00, 0x90, 0x40, 0x52, 0x60, 0x80, 0x40, 0x40,
        0x00, 0x90, 0x42, 0x53, 0x60, 0x80, 0x42, 0x40, 0x00, 0xff, 0x51, 0x03, 0x0b, 0x71, 0xb0, 0x00,
        0xff, 0x58, 0x04, 0x01, 0x03, 0x18, 0x08, 0x00, 0xff, 0x59, 0x02, 0x03, 0x20, 0x3c, 0x43, 0x74,
        0x72, 0x6c, 0x4c, 0x69, 0x73, 0x74, 0x3e, 0x00, 0x90, 0x40, 0x52, 0x60, 0x80, 0x40, 0x40, 0x00,
        0x90, 0x42, 0x53, 0x60, 0x80, 0x42, 0x40, 0x00, 0xff, 0x51, 0x03, 0x0b, 0x71, 0xb0, 0x00, 0xff,
        0x58, 0x04, 0x05, 0x03, 0x18, 0x08, 0x00, 0xff, 0x59, 0x02, 0x03, 0x20, 0x3c, 0x43, 0x74, 0x72,
        0x6c, 0x4c, 0x69, 0x73, 0x74, 0x3e, 0x00,
    };
    Import r(file);
    ASSERT_TRUE(r.result.Ok());
    const TKeptBeforeTheLastBar kept = ExpectNothingPastTheLastBar(*r.song);
    // On a song without parts the loops above would check nothing and still pass.
    EXPECT_GT(kept.Parts, 0);
    EXPECT_NE(r.Log().find("by the final time map, left out"), std::string::npos) << r.Log();
    ExpectTextFormReadsBack(*r.song);
}

// A time signature in a later track halves the bars under the first
// track's events: the note that lands past the last bar goes with its end,
// as do a controller and a time signature there; the note before it stays
// and the song reads back from its text form.
TEST(SmfImport, ALaterTimeSignatureLeavesOutWhatItMovesPastTheLastBar)
{
    // This 4/4 and the second track's 2/4 both stand at tick 0. The second is read later and
    // replaces the first, which moves the events already placed to higher bar numbers.
    TrackBuilder first;
    first.Meta(0, 0x58, {4, 2, 24, 8});
    // Tick 999 * 384 = 383616 is 1998 bars of 192 ticks, the start of bar 1999. The note ends at
    // 383712, still before the limit of 383808, so it is kept whole.
    ImportNote(first, 999 * 384, 0, 60);                     // bar 1000 in 4/4, bar 1999 in 2/4
    // The 96 taken off is the length of the note before, so the signature stands at 1499 * 384 =
    // 575616, well past the limit. The controller and the note after it start at the same tick.
    first.Meta(500 * 384 - 96, 0x58, {3, 2, 24, 8});       // bar 1500 in 4/4
    first.Ev(0, {0xB0, 7, 90});
    ImportNote(first, 0, 0, 62);
    TrackBuilder second;
    second.Meta(0, 0x58, {2, 2, 24, 8});                  // 2/4
    ImportNote(second, 0, 1, 40);
    Import r(SmfBuilder().Header(1, 2, 96).Track(first.End()).Track(second.End()).bytes);
    ASSERT_TRUE(r.result.Ok());
    // Makes sure the 2/4 really governs the bars before anything else is judged; with 384 ticks a
    // bar, none of the events would be past the limit.
    ASSERT_EQ(r.song->TaktArtList.BarToTick(TTaktArtListe::LastImportBar + 1), 1999 * 192);
    const TKeptBeforeTheLastBar kept = ExpectNothingPastTheLastBar(*r.song);
    // Counts volume controllers over all tracks. The file has one, and it lies past the last bar,
    // so the count must stay at 0.
    int ctrls = 0;
    for (int n = 1; n <= TTapeSong::TrackCount; ++n)
        for (int i = 0; i < r.song->Track(n)->Parts->Count(); ++i)
            for (const TMidiCounter *c : *r.song->Track(n)->Parts->Part(i)->Ctrls)
                ctrls += c->Msgs.Msg(0)->Data1 == 7 && c->Msgs.Msg(0)->Status == 0xB0;
    EXPECT_EQ(kept.NoteOns, 2);   // key 60 and the second track's key 40
    EXPECT_EQ(ctrls, 0);
    // The three events are the controller and the note-on and note-off of key 62. The time
    // signature is reported in a message of its own.
    EXPECT_NE(r.Log().find("3 events beyond bar 1999, the song's last, by the final time map, left out"),
              std::string::npos)
        << r.Log();
    EXPECT_NE(r.Log().find("1 time signature beyond bar 1999"), std::string::npos) << r.Log();
    // Of three signatures read, one is left: the 4/4 at the start was replaced and the 3/4
    // dropped.
    ASSERT_EQ(r.song->TaktArtList.Count(), 1);
    EXPECT_EQ(r.song->TaktArtList.Field(0)->Numerator, 2);
    ExpectTextFormReadsBack(*r.song);
}

// In a format 0 file the channels are split into tracks, channel 0 to song track 2 and channel 1
// to track 3. The controller is at tick 1536, the start of bar 5, so its part begins a bar earlier
// at 1152. Both parts end with bar 7, where the last note is, although channel 1 has nothing after
// bar 5.
TEST(SmfImport, Format0ControllerTrackStartsBeforeItsFirstControllerAndAllEndTogether)
{
    TrackBuilder t;
    ImportNote(t, 0, 0, 60);                           // bar 1
    t.Ev(4 * 384 - 96, {0xB1, 7, 90});           // bar 5, the only event of channel 1
    t.Ev(2 * 384, {0x90, 62, 100}).Ev(96, {0x80, 62, 0});   // bar 7
    t.End();
    Import r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    ASSERT_TRUE(r.result.Ok());
    const TPart &notes = *r.song->Track(2)->Parts->Part(0);
    const TPart &ctrls = *r.song->Track(3)->Parts->Part(0);
    EXPECT_EQ(notes.PartStart, 0);
    EXPECT_EQ(ctrls.PartStart, 3 * 384);
    EXPECT_EQ(ctrls.StartTaktNr, 3);
    EXPECT_EQ(notes.PartEnd, 7 * 384 - 1);
    EXPECT_EQ(ctrls.PartEnd, 7 * 384 - 1);
    // The log of a split file has no sizes: first a line for each track, then a second round of
    // check lines.
    EXPECT_EQ(r.Log(), "Track:  2\nTrack:  3\nCheck Track : 2\nCheck Track : 3\n");
}

TEST_F(SmfImportWithLibrary, TracksTakeInstrumentsFromProgramsAndTheirNames)
{
    TrackBuilder t;
    // The channels come in the order 0, 9, 1 and the tracks follow it: the drums of channel 9
    // become track 3, ahead of channel 1 on track 4.
    t.Ev(0, {0xC0, 19}).Ev(0, {0xC9, 0}).Ev(0, {0xC1, 77});
    ImportNote(t, 0, 0, 60);
    ImportNote(t, 0, 9, 36);
    ImportNote(t, 0, 1, 64);
    t.End();
    Import r(SmfBuilder().Header(0, 1, 96).Track(t).bytes, {}, library.get());
    ASSERT_TRUE(r.result.Ok());
    const TTrackHeader &organ = *r.song->Track(2), &drums = *r.song->Track(3), &other = *r.song->Track(4);
    EXPECT_EQ(*organ.InstrDef, TInstrDef("Out", "Organ", "Church"));
    EXPECT_EQ(organ.TrackName, "Church");
    EXPECT_EQ(organ.SetupByte, 19);
    EXPECT_EQ(drums.InstrDef->FamilyName, "Kit");
    EXPECT_EQ(drums.TrackName, "Kit");
    EXPECT_EQ(drums.TrackType, 1);
    // The definition falls back to a piano of the current device, but under the program's General
    // MIDI name and not the device's own "Grand".
    EXPECT_EQ(*other.InstrDef, TInstrDef("Out", "Piano", "acoustic Grand Piano"));   // no instrument for 77
    EXPECT_EQ(other.TrackName, "Shakuhachi");   // named after its program
    EXPECT_EQ(other.TrackType, 2);
}

// Names are one line: a line break in the file's name becomes a space.
// Without an instrument library an unnamed track is named after its program.
TEST(SmfImport, AnUnnamedTrackIsNamedAfterItsProgram)
{
    TrackBuilder t;
    // Programs count from 0, so 6 is the seventh name of the General MIDI list.
    t.Ev(0, {0xC0, 6}).Ev(0, {0xC1, 0});
    ImportNote(t, 0, 0, 60);
    ImportNote(t, 0, 1, 64);
    t.End();
    Import r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    ASSERT_TRUE(r.result.Ok());
    EXPECT_EQ(r.song->Track(2)->TrackName, "Harpsichord");
    EXPECT_EQ(r.song->Track(3)->TrackName, "acoustic Grand Piano");
}

TEST_F(SmfImportWithLibrary, TrackNamesFromTheFileAreKept)
{
    // Carriage return and line feed are replaced one by one, so the pair leaves two blanks, and
    // the blank from the break at the end is not trimmed.
    const std::pair<std::string, std::string> names[] = {{"Melody", "Melody"}, {"Mel\r\nody\n", "Mel  ody "}};
    for (const auto &[stored, name] : names) {
        SCOPED_TRACE(name);
        TrackBuilder t = NoteTrack(0, 60, 19);
        TrackBuilder named;
        named.Text(0, 0x03, stored);
        // The raw data already closes with an end of track, which must stay the last event, so the
        // name goes in front and End is not called.
        named.Raw(t.data);
        Import r(SmfBuilder().Header(1, 1, 96).Track(named).bytes, {}, library.get());
        EXPECT_EQ(r.song->Track(2)->TrackName, name);
        // A name from the file replaces the instrument's name on the track, but the instrument is
        // still chosen by program 19.
        EXPECT_EQ(r.song->Track(2)->InstrDef->InstrName, "Church");
    }
}

// Chunks without channel events before the music leave hidden tracks; the
// tracks with parts behind them still get their program, instrument and name.
TEST_F(SmfImportWithLibrary, TracksBehindSeveralHiddenOnesAreFinishedToo)
{
    TrackBuilder meta;
    meta.Text(0, 0x01, "info").End();
    SmfBuilder file;
    // The three text chunks take song tracks 2 to 4, so the note tracks are found on 5 and 6.
    file.Header(1, 5, 96).Track(meta).Track(meta).Track(meta);
    file.Track(NoteTrack(0, 60, 0)).Track(NoteTrack(1, 62, 19));
    Import r(file.bytes, {}, library.get());
    ASSERT_TRUE(r.result.Ok());
    const TTrackHeader &last = *r.song->Track(6);
    ASSERT_EQ(last.Parts->Count(), 1);
    EXPECT_EQ(last.SetupByte, 19);
    EXPECT_EQ(last.TrackName, "Church");
    EXPECT_EQ(r.song->Track(5)->TrackName, "Grand");
}

TEST(SmfImport, KaraokeFileWithoutLyricsTakesItsTextEvents)
{
    TrackBuilder t;
    // A slash at the start becomes a line break entry at the same tick and a blank before the
    // syllable, while the backslash inside "lo\you" becomes just a blank. Texts beginning with @
    // or % are information and not sung.
    t.Text(0, 0x01, "@KMIDI KARAOKE FILE").Text(0, 0x01, "%-info").Text(0, 0x01, "/Hel").Text(96, 0x01, "lo\\you");
    ImportNote(t, 0, 0, 60).End();
    TSmfImportOptions options;
    options.Read.KaraokeFile = true;
    Import r(SmfBuilder().Header(0, 1, 96).Track(t).bytes, options);
    // The information texts stay the song's text events.
    EXPECT_EQ(DumpSong(*r.song).substr(DumpSong(*r.song).find("lyric")),
              "lyric 0 \"\\x0D\"\nlyric 0 \" Hel\"\nlyric 96 \"lo you\"\nmeta 0 01 \"@KMIDI KARAOKE FILE\"\n"
              "meta 0 01 \"%-info\"\n");   // the line mark is a line break
}

TEST(SmfImport, KaraokeFileWithLyricsKeepsItsTextEventsAsTexts)
{
    TrackBuilder t;
    // As soon as the file has real lyric events, the text events are not taken for syllables, even
    // with the karaoke option set.
    t.Text(0, 0x01, "Verse").Text(0, 0x05, "Hel").Text(96, 0x05, "lo");
    ImportNote(t, 0, 0, 60).End();
    TSmfImportOptions options;
    options.Read.KaraokeFile = true;
    Import r(SmfBuilder().Header(0, 1, 96).Track(t).bytes, options);
    const std::string dump = DumpSong(*r.song);
    // Compares everything from the first lyric to the end of the dump, so an extra entry behind it
    // would show. Without any lyric, substr would throw and the test fail.
    EXPECT_EQ(dump.substr(dump.find("lyric")), "lyric 0 \"Hel\"\nlyric 96 \"lo\"\ntext 0 \"Verse\"\n");
}

// The lyric and chord lists after importing one track of texts (text events
// "t:TEXT", lyric events "l:TEXT"), 48 ticks apart; capitals "T:" and "L:"
// at the tick of the event before.
std::string ImportedTexts(const std::vector<std::string> &events)
{
    TrackBuilder t;
    for (size_t i = 0; i < events.size(); ++i) {
        const char kind = events[i][0];
        // The first event stands at 0 and each small-letter one 48 ticks after the one before, so
        // the third small-letter event is at 96. The two characters cut off are the kind and its
        // colon.
        t.Text(i == 0 || kind == 'T' || kind == 'L' ? 0 : 48, kind == 't' || kind == 'T' ? 0x01 : 0x05,
               events[i].substr(2));
    }
    // The note starts at the tick of the last text and gives the track a channel event.
    ImportNote(t, 0, 0, 60).End();
    Import r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    std::string out;
    // Break entries are single control characters; printing them as words keeps the expected texts
    // readable and tells a line break from a verse break.
    for (const TStrCounter *e : r.song->KaraokeList)
        out += "lyric " + std::to_string(e->Tick) + " " + (e->Text == "\r" ? "<line>" : e->Text == "\n" ? "<verse>" : e->Text) + "\n";
    for (const TStrCounter *e : r.song->ChordList)
        out += "text " + std::to_string(e->Tick) + " " + e->Text + "\n";
    return out;
}

TEST(SmfImport, SyllablesAreLyricsAndKaraokeMarksAreLineBreaks)
{
    // A backslash in front opens a verse and a slash a line, each as an entry of its own at the
    // syllable's tick. In the last case the capital T events repeat a lyric at the same tick and
    // vanish, while "Fine" has no lyric beside it and stays a text.
    struct Case {
        const char *name;
        std::vector<std::string> events;
        const char *texts;
    } cases[] = {
        {"syllables in text events of a file that does not say it is karaoke, a one-letter word among them",
         {"t:\\Walk", "t:ing", "t: a", "t: long", "t:/the", "t: road", "t: a", "t: lone", "t: and", "t: on"},
         "lyric 0 <verse>\nlyric 0  Walk\nlyric 48 ing\nlyric 96  a\nlyric 144  long\nlyric 192 <line>\n"
         "lyric 192  the\nlyric 240  road\nlyric 288  a\nlyric 336  lone\nlyric 384  and\nlyric 432  on\n"},
        {"chord names in text events stay chord names",
         {"t:C", "t:G", "t:Am", "t:F", "t:C", "t:G", "t:F", "t:C", "t:a"},
         "text 0 C\ntext 48 G\ntext 96 Am\ntext 144 F\ntext 192 C\ntext 240 G\ntext 288 F\ntext 336 C\n"
         "text 384 a\n"},
        {"a few texts stay texts", {"t:Intro", "t:Verse", "t:a"}, "text 0 Intro\ntext 48 Verse\ntext 96 a\n"},
        {"remarks stay texts",
         {"t:Intro", "t:Verse one, softly", "t:Chorus with all voices", "t:Verse two, louder", "t:Bridge in D",
          "t:Chorus again", "t:Solo for the guitar", "t:Chorus, last time", "t:Ending slowing down"},
         "text 0 Intro\ntext 48 Verse one, softly\ntext 96 Chorus with all voices\ntext 144 Verse two, louder\n"
         "text 192 Bridge in D\ntext 240 Chorus again\ntext 288 Solo for the guitar\ntext 336 Chorus, last time\n"
         "text 384 Ending slowing down\n"},
        {"lyric events with their marks; text events doubling them go",
         {"l:/Hel", "T:/Hel", "l:lo", "T:lo", "l:\\a", "T:\\a", "l:/", "t:Fine"},
         "lyric 0 <line>\nlyric 0  Hel\nlyric 48 lo\nlyric 96 <verse>\nlyric 96  a\nlyric 144 <line>\n"
         "text 192 Fine\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportedTexts(c.events), c.texts);
    }
}

TEST(SmfImport, AFileWithoutAKeySignatureGetsTheKeyOfItsNotes)
{
    // Eight bars of D major; the drums' keys do not count.
    const auto file = [](bool signature) {
        // Keys of D major with F sharp (66) and C sharp (73), the two notes that set it apart from
        // C major.
        static const uint8_t Scale[] = {62, 64, 66, 67, 69, 71, 73, 74};
        TrackBuilder t, drums;
        if (signature)
            t.Meta(0, 0x59, {0, 0});   // C major, as written
        // Steps of three through eight notes reach each of them once before repeating, so the 64
        // notes use the scale evenly. At 48 ticks each they fill 3072 ticks, eight bars of 4/4.
        for (int i = 0; i < 64; ++i)
            t.Ev(0, {0x90, Scale[(i * 3) % 8], 90}).Ev(48, {0x80, Scale[(i * 3) % 8], 0});
        // The drums run through all twelve semitones, which would blur the key if channel 9 were
        // counted.
        for (int i = 0; i < 64; ++i)
            drums.Ev(0, {0x99, uint8_t(35 + i % 12), 90}).Ev(48, {0x89, uint8_t(35 + i % 12), 0});
        return SmfBuilder().Header(1, 2, 96).Track(t.End()).Track(drums.End()).bytes;
    };
    Import found(file(false));
    ASSERT_TRUE(found.result.Ok());
    EXPECT_EQ(found.song->TuneList.KeyAtBar(1), 3);   // D
    Import kept(file(true));
    // The notes are the same D major as before, so 0 shows that a written signature is not
    // overruled by them.
    EXPECT_EQ(kept.song->TuneList.KeyAtBar(1), 0);
}

TEST(SmfImport, InformationLyricsAtTheStartAreRemovedOnlyWhenAsked)
{
    TrackBuilder t;
    // All five are at tick 0. Four carry an information mark and go; "Sing" stands between them
    // and stays, so the removal does not stop at the first real syllable.
    for (const char *text : {"DO NOT DUPLICATE", "Sing", "@T Title", "(c) transmission of", "ALL rights reserved"})
        t.Text(0, 0x05, text);
    // The same words as the first text, but away from the start, where they are kept.
    t.Text(96, 0x05, "DO NOT DUPLICATE");
    ImportNote(t, 0, 0, 60).End();
    const Bytes bytes = SmfBuilder().Header(0, 1, 96).Track(t).bytes;
    Import removed(bytes);
    EXPECT_EQ(DumpSong(*removed.song).substr(DumpSong(*removed.song).find("lyric")),
              "lyric 0 \"Sing\"\nlyric 96 \"DO NOT DUPLICATE\"\n");
    TSmfImportOptions keep;
    keep.DeleteInfoLyrics = false;
    // Five lyrics at the start and the one at 96 make six when nothing is removed.
    EXPECT_EQ(Import(bytes, keep).song->KaraokeList.Count(), 6);
}

// A mark counts inside a text too, as in "a%-b", and capitals matter: the same words in small
// letters are not information. A lone percent sign is not a mark.
TEST(SmfImport, InfoLyricMarks)
{
    for (const char *text : {"@L", "a%-b", "%+", "DO NOT DUPL", "by transmission of", "ALL rights res"})
        EXPECT_TRUE(IsInfoLyric(text)) << text;
    for (const char *text : {"Sing", "do not dupl", "%", "all rights reserved"})
        EXPECT_FALSE(IsInfoLyric(text)) << text;
}

TEST(SmfImport, Format0SystemExclusiveMovesIntoTheLastTrackWithParts)
{
    TrackBuilder t;
    t.Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    // The note is at tick 1536, so its part begins at 1152 and does not reach back to the message
    // at tick 0. That is why the message gets a part of its own, placed ahead of the notes.
    ImportNote(t, 4 * 384, 0, 60).End();   // bar 5: the part starts at bar 4
    Import r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    ASSERT_TRUE(r.result.Ok());
    // The messages are moved and not copied: the song's own collection is empty afterwards.
    EXPECT_TRUE(r.song->SysExColl.Empty());
    const TTrackHeader &track = *r.song->Track(2);
    ASSERT_EQ(track.Parts->Count(), 2);
    EXPECT_EQ(track.Parts->Part(0)->PartName, "SysexMSG");
    EXPECT_EQ(track.Parts->Part(0)->Sysex->Count(), 1);
}

TEST_F(SmfImportWithLibrary, StyleSetupFileTakesTheInstrumentsOfTheSetupDevice)
{
    // Added after SetUp, so the current device is still "Out". The device is found by its name
    // once the file has the marker text.
    AddDevice("Setup-Limex-Style", "Strings", "Violin");
    TrackBuilder t = NoteTrack(0, 60, 19);
    TrackBuilder setup;
    setup.Text(0, 0x06, "SETUP_LIMEX_MUSIC").Raw(t.data);
    Import r(SmfBuilder().Header(0, 1, 96).Track(setup).bytes, {}, library.get());
    EXPECT_EQ(*r.song->Track(2)->InstrDef, TInstrDef("Setup-Limex-Style", "Strings", "Violin"));
    EXPECT_EQ(r.song->Track(2)->TrackName, "Church");   // named after the current device's instrument first
    // The same notes without the marker show that the marker, and not the mere presence of the
    // setup device, causes the switch.
    Import plain(SmfBuilder().Header(0, 1, 96).Track(t).bytes, {}, library.get());
    EXPECT_EQ(plain.song->Track(2)->InstrDef->DeviceName, "Out");
}

TEST(SmfImport, CancelledImportLeavesAnEmptySong)
{
    SmfBuilder file;
    file.Header(1, 20, 96);
    // Twenty tracks of twenty notes give the import enough to do for five progress calls. The
    // channels wrap after 16, so tracks 17 to 20 use channels 0 to 3 again.
    for (uint8_t i = 0; i < 20; ++i) {
        TrackBuilder t;
        t.Tempo(0, 400000).Text(0, 0x05, "la");
        for (int n = 0; n < 20; ++n)
            ImportNote(t, 0, uint8_t(i % 16), uint8_t(40 + n));
        file.Track(t.End());
    }
    auto song = std::make_unique<TTapeSong>("test.mid");
    // This resolution is global, and the file uses 96. Setting another value first makes it
    // visible whether a cancelled import puts the old one back.
    TickerResolution.SetPPQ(480);   // the resolution of the song the program shows
    TSmfImport import(*song, {}, nullptr);
    int calls = 0;
    import.OnProgress = [&](double) { return ++calls < 5; };
    const TSmfReadResult result = import.ImportMemory(file.bytes);
    EXPECT_TRUE(result.Cancelled);
    // The fifth call returns false, and the count shows that progress is not reported again after
    // that.
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(TickerResolution.Quarter, 480);
    // The song must look like one nothing was ever imported into, although tempos, lyrics and
    // notes may already have been read when the import stopped.
    TTapeSong fresh("test.mid");
    EXPECT_EQ(DumpSong(*song), DumpSong(fresh));
    EXPECT_EQ(song->Track(1)->TrackName, "RECORD");
    EXPECT_EQ(song->WorkScore, nullptr);
    EXPECT_FALSE(song->FromMidiFile);
}

TEST(SmfImport, MissingOrEmptyFilesAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    const std::string empty = dir.path().toStdString() + "/empty.mid";
    // Opening the stream creates the file; closing it without writing leaves it at zero bytes.
    std::ofstream(empty).close();
    // A directory counts as not found, just like a missing path, while an existing file without
    // content is reported as having no MIDI data.
    struct Case {
        std::string path;
        TSmfIssue issue;
    } cases[] = {{dir.path().toStdString() + "/missing.mid", TSmfIssue::NotFound},
                 {dir.path().toStdString(), TSmfIssue::NotFound},
                 {empty, TSmfIssue::NoMidiData}};
    for (const Case &c : cases) {
        TTapeSong song("x.mid");
        TSmfImport import(song, {}, nullptr);
        const TSmfReadResult result = import.ImportFile(c.path);
        EXPECT_TRUE(result.Refused) << c.path;
        // Has to stop the test here, since calling back on an empty list is undefined.
        ASSERT_FALSE(result.Messages.empty()) << c.path;
        EXPECT_EQ(result.Messages.back().Issue, c.issue) << c.path;
        EXPECT_EQ(import.ImportLog().back(), result.Messages.back().Text) << c.path;
        EXPECT_FALSE(song.FromMidiFile) << c.path;
    }
}

TEST(SmfImport, ReaderMessagesEndTheLog)
{
    TrackBuilder t;
    ImportNote(t, 0, 0, 60);
    Bytes bytes = SmfBuilder().Header(0, 1, 96).Track(t).bytes;   // no end-of-track
    bytes.push_back(0x00);
    bytes.push_back(0x90);   // a file ending inside an event
    Import r(bytes);
    // A file cut off at its end is imported as far as it goes: the result is Ok and Truncated at
    // once, and the reader's message closes the log.
    EXPECT_TRUE(r.result.Ok());
    EXPECT_TRUE(r.result.Truncated);
    EXPECT_EQ(r.log.back(), r.result.Messages.back().Text);
}

TEST(SmfImport, OutlineFindsTheChunksAlsoInARiffWrapper)
{
    TrackBuilder t = NoteTrack(0, 60, 0);
    const Bytes midi = SmfBuilder().Header(1, 2, 96).Track(t).Chunk("XXXX", {1, 2, 3}).Track(t).bytes;
    // The unknown chunk between the tracks and the empty LIST chunk of the wrapper must both be
    // passed over, so the same outline is expected from both forms.
    for (const Bytes &bytes : {midi, WrapRmid(midi, {'L', 'I', 'S', 'T', 0, 0, 0, 0})}) {
        const TSmfChunkOutline outline = OutlineSmfChunks(bytes);
        EXPECT_EQ(outline.Format, 1);
        EXPECT_EQ(outline.TrackLengths, std::vector<uint32_t>({uint32_t(t.data.size()), uint32_t(t.data.size())}));
    }
    // Without any bytes there is no header to take a format from, which is reported as -1.
    EXPECT_EQ(OutlineSmfChunks({}).Format, -1);
}

} // namespace
