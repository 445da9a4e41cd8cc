/*
 * Checks the print track, which holds the settings of one staff, and the list of such tracks.
 * Tracks are built plain or with their fields filled, written as text or bytes, read back and
 * compared by their text. Records of older versions are put together byte by byte, since they have
 * a reader of their own. The rest covers what a track derives from its staff type, the note map of
 * drum staves, the clef in force at a tick, and what the list does to its tracks together, such as
 * shifting symbols and stacking heights.
 */
#include "layout/printtrack.h"
#include "layouttestutil.h"

#include "foundation/errors.h"
#include "foundation/recordtags.h"
#include "notation/notemap.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TPrintTrackObject> PlainTrack()
{
    // Reset follows the constructor, so the fields it covers have its values and not those passed
    // here. The source may be null, which the tests of a new track use as well.
    auto track = std::make_unique<TPrintTrackObject>(nullptr, 0, 90, 140, 145, 132, 79);
    track->Reset();
    return track;
}

// A print track with every stored field away from its default (no map).
std::unique_ptr<TPrintTrackObject> FilledTrack()
{
    TPrintTrackSource source;
    source.TrackNr = 7;
    source.LyricsOn = source.ChordsOn = source.GitiChordsOn = true;
    source.Name = "Guitar 'lead'";
    // The first number is the count of strings, followed by eight places for their tuning. Six
    // strings are in use, but the two spare places are filled too, so that losing them would show.
    source.Tuning = {6, 64, 59, 55, 50, 45, 38, 35, 31};
    auto t = std::make_unique<TPrintTrackObject>(&source, 10, 95, 150, 120, 140, 70);
    t->SecTrackNr = 8;
    t->SplitKey = 60;
    t->Transpose = -12;
    t->AbsTrans = 3;
    t->FromMeta = true;
    t->AllArr = false;
    t->ShowNoteSymb = 2;
    t->FromLast = t->ToNext = true;
    t->ShortTitle = "Git";
    t->WithHarmFont = t->Brindo = t->SmallNote = t->SingleNote = t->RFromLast = t->RToNext = t->Enharm = true;
    t->yChord = 300;   // larger than yFirst: the binary form stores a negative difference
    t->LEyFirst = 90;
    // Deliberately not 95 + 150 = 245, the height a binary reader works out: the round trip test
    // relies on the difference.
    t->TrackH = 400;
    t->ShowTrack = false;
    t->Voices = 2;
    t->TrackGraficList->AddSymbol(960, 12, 3, 157, 0, 10, 0, 1, nullptr);
    t->TrackGraficList->AddSymbol(1920, -20, 0, 186, 480, 10, 4, 0, nullptr);
    t->FreeTrackTextList->AddText(480, 0, "Solo", false);
    return t;
}

Lines TextOf(const TPrintTrackObject &track)
{
    Lines lines;
    // A track writes its own opening and closing tag, unlike a section, so nothing is added here.
    track.WriteText(lines, "  ");
    return lines;
}

std::unique_ptr<TPrintTrackObject> FromText(const Lines &lines)
{
    // Reading goes through a list, because the list creates the track when it meets the opening
    // tag.
    auto list = std::make_unique<TPrintTrackList>();
    Lines block = {"<PrintTrackList>"};
    block.insert(block.end(), lines.begin(), lines.end());
    block.push_back("</PrintTrackList>");
    int index = 0;
    list->ReadText(block, index, "</PrintTrackList>");
    EXPECT_EQ(index, int(block.size()) - 1);
    EXPECT_EQ(list->Count(), 1);
    // Extract hands over ownership as a pointer to the base type. The cast back to
    // TPrintTrackObject is valid because the list has just created the entry as one.
    return std::unique_ptr<TPrintTrackObject>(static_cast<TPrintTrackObject *>(list->Extract(0).release()));
}

// The bytes of an old record of version v (entry 14) for a drum staff.
std::vector<uint8_t> OldRecord(int v, uint8_t keyType, int32_t legacyMapId, bool noSign)
{
    TFileFormat format;
    // The writer does not look at this entry for the fields below; the version decides here, by
    // hand, which of them the record contains. The order of the calls is the file layout and must
    // not change.
    format.Versions[14] = uint8_t(v);
    return BytesWrittenBy(
        [&](ValueWriter &w) {
            w.WriteWord(rtPrintTrackObject);
            // The first byte is the track number 3 that the tests look for, and the third is the
            // staff type under test.
            for (uint8_t b : {uint8_t(3), uint8_t(0), keyType, uint8_t(54)})
                w.WriteByte(b);
            WriteVersionedInt(w, 5);                                         // Transpose
            for (uint8_t b : {1, 0, 1, 1, 0})                                // Lyrics .. GitCH
                w.WriteByte(b);
            // The last value is a difference: the reader gets the chord distance back as 90 - 11 =
            // 79. The second, 100, is below the text distance 132 on purpose, which makes the
            // reader correct the latter to 100 - 40 = 60.
            for (int32_t y : {90, 100, 145, 132, 90 - 79})                   // page set, yFirst - yChord
                WriteVersionedInt(w, y);
            w.WriteByte(0);                                                  // Voices
            w.WriteByte(1);                                                  // AllArr
            TGraficCollection().WriteTo(w);
            w.WriteByte(1);                                                  // FromLast
            w.WriteByte(0);                                                  // ToNext
            // Version 0 ends with 48 bytes that the reader has to skip. They are not zero, so
            // taking them for real fields would show up in the result.
            if (v == 0) {
                for (int i = 0; i < 48; ++i)
                    w.WriteByte(0xEE);
                return;
            }
            w.WriteString("Drums");
            const TabArray tuning = {4, 43, 38, 33, 28, 0, 0, 0, 0};
            // The nine tuning bytes are written without a length, so the reader has to know their
            // number.
            w.Write(tuning.data(), tuning.size());
            // Version 1 alone stores the texts here; later versions go straight on to the short
            // title.
            if (v == 1) {
                TStrCounterColl texts;
                texts.AddText(96, 0, "fill", false);
                texts.WriteTo(w, true);
            }
            if (v >= 2) {
                w.WriteString("Dr");
                std::array<uint8_t, 256> table{};
                // The table has two bytes per key. The even places get the key's own number, so
                // keys map to themselves, and the odd places stay 0.
                for (size_t i = 0; i < 128; ++i)
                    table[2 * i] = uint8_t(i);
                w.Write(table.data(), table.size());
                w.WriteInt32Raw(legacyMapId);
                w.WriteInt32Raw(4);                                          // nMapLine
                for (uint8_t b : {uint8_t(noSign), uint8_t(0), uint8_t(1), uint8_t(0)})
                    w.WriteByte(b);
            }
        },
        format);
}

}  // namespace

TEST(PrintTrack, ADefaultPrintTrackWritesFiveLines)
{
    // These three keys are written even right after Reset; the other fields are left out while
    // they hold their defaults.
    EXPECT_EQ(TextOf(*PlainTrack()), (Lines{"  <PrintTrackObject>", "   TrackNr=1", "   yDruckBDelta=0",
                                           "   HarmChordBassDelta=80", "  </PrintTrackObject>"}));
}

TEST(PrintTrack, AFilledPrintTrackWritesItsKeysInOrder)
{
    EXPECT_TRUE(MatchesLayoutGolden(TextOf(*FilledTrack()), "printtrack.txt"));
}

TEST(PrintTrack, TextAndBinaryFormsRoundTrip)
{
    const auto track = FilledTrack();
    const Lines text = TextOf(*track);
    const auto fromText = FromText(text);
    EXPECT_EQ(TextOf(*fromText), text);
    // The active offsets are working values and are not stored. After reading text each is 100,
    // after reading bytes they are those of an empty TTrackOffsets.
    EXPECT_EQ(fromText->ActiveOffsets, (TTrackOffsets{100, 100, 100, 100, 100}));

    for (const TFileFormat &format : {TFileFormat()}) {
        const auto bytes = Bytes(*track, format);
        bool atEnd = false;
        const auto back = ReadFromBytes<TPrintTrackObject>(bytes, &atEnd, format);
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(Bytes(*back, format), bytes);
        // What the binary form does not hold comes back from the rules of the reader.
        auto expected = TPrintTrackObject::CreateCopy(*track);
        expected->AbsTrans = 0;
        expected->TrackH = expected->yFirst + expected->yNext;
        expected->LEyFirst = 133;
        expected->LEyNext = 210;
        expected->LEySec = 132;
        expected->LEyText = expected->yText;
        expected->LeyChord = expected->yChord;
        EXPECT_EQ(TextOf(*back), TextOf(*expected)) << format.IntWidth;
        // The stored difference is 95 - 300 = -205, so this holds only if the sign is kept.
        EXPECT_EQ(back->yChord, 300);
        EXPECT_EQ(back->ActiveOffsets, (TTrackOffsets{}));
    }
}

TEST(PrintTrack, TwoByteIntegersRoundTrip)
{
    auto track = PlainTrack();
    track->Transpose = 7;
    track->yChord = 20;
    // The integer width belongs to the format, not to the bytes, so writing and reading need the
    // same one. The difference 90 - 20 = 70 fits easily into two bytes.
    const auto bytes = Bytes(*track, ShortIntegers());
    bool atEnd = false;
    const auto back = ReadFromBytes<TPrintTrackObject>(bytes, &atEnd, ShortIntegers());
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(back->Transpose, 7);
    EXPECT_EQ(back->yChord, 20);
    EXPECT_EQ(Bytes(*back, ShortIntegers()), bytes);
}

TEST(PrintTrack, OldRecordsOfEveryVersionRead)
{
    struct Case {
        int v;
        std::string title;
        uint8_t strings;
        int texts;
        bool noSign;
        bool map;
    };
    // Each row follows from what its version stores: version 0 has no title or tuning and gets a
    // blank and six strings, version 1 adds both and the texts, and versions 2 and 3 bring the
    // sign flag and the map instead of the texts.
    const Case cases[] = {
        {0, " ", 6, 0, false, false},
        {1, "Drums", 4, 1, false, false},
        {2, "Drums", 4, 0, true, true},
        {3, "Drums", 4, 0, true, true},
    };
    for (const Case &c : cases) {
        TFileFormat format;
        format.Versions[14] = uint8_t(c.v);
        bool atEnd = false;
        TMemoryStream stream(OldRecord(c.v, 8, 0, true));
        ValueReader reader(stream, format);
        const auto t = TPrintTrackObject::CreateFromOldReader(reader);
        atEnd = reader.AtEnd();
        // Being at the end proves that the reader took exactly the bytes of that version. One
        // field too many or too few would shift whatever follows the record in a file.
        EXPECT_TRUE(atEnd) << c.v;
        EXPECT_EQ(t->TrackNr, 3);
        EXPECT_EQ(t->TrackTitle, c.title) << c.v;
        EXPECT_EQ(t->TabArray[0], c.strings) << c.v;
        EXPECT_EQ(t->FreeTrackTextList->Count(), c.texts) << c.v;
        EXPECT_EQ(t->NoSign, c.noSign) << c.v;
        EXPECT_EQ(t->NoteMap != nullptr, c.map) << c.v;
        EXPECT_EQ(t->MapTyp, c.map ? 1 : 0) << c.v;
        EXPECT_EQ(t->yText, 60) << c.v;   // yNext below yText: yNext - 40
        EXPECT_EQ(t->yChord, 79);
        // The height is worked out from the first two distances, 90 + 100.
        EXPECT_EQ(t->TrackH, 190);
        EXPECT_FALSE(t->FromMeta);
    }
}

TEST(PrintTrack, OldNoSignSurvivesOnlyOnDrumAndAccordionStaves)
{
    for (int v : {2, 3}) {
        TFileFormat format;
        format.Versions[14] = uint8_t(v);
        TMemoryStream stream(OldRecord(v, 0, 0, true));
        ValueReader reader(stream, format);
        // The record has staff type 0 and the flag set. Version 2 drops the flag for this type,
        // version 3 keeps it.
        EXPECT_EQ(TPrintTrackObject::CreateFromOldReader(reader)->NoSign, v == 3) << v;
    }
    TFileFormat format;
    format.Versions[14] = 3;
    // A map id of -1 means no map, even on the drum staff type 8 that gets one with id 0.
    TMemoryStream stream(OldRecord(3, 8, -1, false));
    ValueReader reader(stream, format);
    const auto t = TPrintTrackObject::CreateFromOldReader(reader);
    EXPECT_EQ(t->NoteMap, nullptr);
    EXPECT_EQ(t->MapTyp, 0);
}

TEST(PrintTrack, KeysInsideAQuotedTitleAreText)
{
    // Two keys may share a line outside quotes, and both are read. Inside the quoted title the
    // same kind of text must not switch Chords on or change the track number from 4 to 9.
    const Lines lines = {"<PrintTrackObject>", " TrackNr=4 Lyrics=TRUE", " TrackTitle='x Chords=TRUE TrackNr=9'",
                         " ShortTitle='KeyType=8'", "</PrintTrackObject>"};
    const auto t = FromText(lines);
    EXPECT_EQ(t->TrackNr, 4);
    EXPECT_TRUE(t->Lyrics);
    EXPECT_FALSE(t->Chords);
    EXPECT_EQ(t->KeyType, 0);
    EXPECT_EQ(t->TrackTitle, "x Chords=TRUE TrackNr=9");
    EXPECT_EQ(t->ShortTitle, "KeyType=8");
}

TEST(PrintTrack, LineEditorOffsetsAreWrittenOnlyWhenTheyDiffer)
{
    auto t = PlainTrack();
    // The constructor derives 126 from yFirst 90. Setting 90 makes the value differ from its
    // default, so its key has to appear in the text.
    t->LEyFirst = 90;
    const Lines text = TextOf(*t);
    EXPECT_NE(std::find(text.begin(), text.end(), "   LEyFirst=90"), text.end());
    EXPECT_EQ(FromText(text)->LEyFirst, 90);
}

TEST(PrintTrack, BadStoredValuesFailTheReadCleanly)
{
    // Track numbers run from 1 to 64, so 0 and 65 are tried on both sides of the range. The tuning
    // line claims nine strings where there is room for eight.
    for (const char *line : {" TrackNr=300", " TrackNr=0", " TrackNr=65", " SplitKey=256", " Voices=-1",
                             " SecTrackNr=99", " TabArray=9,1,2,3,4,5,6,7,8"}) {
        const Lines lines = {"<PrintTrackObject>", line, "</PrintTrackObject>"};
        auto list = std::make_unique<TPrintTrackList>();
        int index = -1;
        EXPECT_THROW(list->ReadText(lines, index, "</PrintTrackList>"), ERangeError) << line;
    }
    // An unknown staff type in a text is not an error but becomes 0. In the binary form below, 16
    // in that place throws.
    const Lines keyType = {"<PrintTrackObject>", " KeyType=99", "</PrintTrackObject>"};
    EXPECT_EQ(FromText(keyType)->KeyType, 0);

    struct Patch { size_t offset; uint8_t value; };
    const auto bytes = Bytes(*FilledTrack());
    // The record tag takes the first two bytes, so offset 2 is the track number, and 0 and 65 fail
    // there as they do in the text.
    for (Patch p : {Patch{2, 0}, Patch{2, 65}, Patch{3, 70}, Patch{4, 16}}) {
        auto bad = bytes;
        bad[p.offset] = p.value;
        EXPECT_THROW(ReadFromBytes<TPrintTrackObject>(bad), ERangeError) << p.offset;
    }
    auto cut = bytes;
    cut.resize(bytes.size() / 2);
    EXPECT_THROW(ReadFromBytes<TPrintTrackObject>(cut), EReadError);
    const std::vector<uint8_t> oversized = {0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 2, 1, 0};
    EXPECT_THROW(ReadFromBytes<TPrintTrackList>(oversized), EReadError);
}

TEST(PrintTrack, NewPrintTracksTakeTheirStaffType)
{
    struct Case {
        uint8_t staff;
        uint8_t headerVoices;
        uint8_t voices;
        int32_t height;
    };
    // The height is 90 + 140 = 230, plus the 145 of the second staff for types that have one. Type
    // 9 depends on the header too: with its voices at 0 it has a second staff, with 2 it gets one
    // voice and the lower height.
    for (Case c : {Case{0, 0, 0, 230}, Case{1, 0, 1, 375}, Case{9, 0, 0, 375}, Case{9, 2, 1, 230},
                   Case{12, 0, 0, 230}, Case{15, 0, 0, 375}}) {
        TPrintTrackSource source;
        source.Voices = c.headerVoices;
        const TPrintTrackObject t(&source, c.staff, 90, 140, 145, 132, 79);
        EXPECT_EQ(t.Voices, c.voices) << int(c.staff);
        EXPECT_EQ(t.TrackH, c.height) << int(c.staff);
        EXPECT_TRUE(t.Strophen && t.GlobSymb && t.Volten && t.AllArr);
    }
    struct Rounding { int32_t ySec, leySec; };
    // Both products end in a half, 145 x 1.1 = 159.5 and 135 x 1.1 = 148.5, and go to the even
    // neighbour: 160 and 148. Rounding halves up would give 149 for the second.
    for (Rounding r : {Rounding{145, 160}, Rounding{135, 148}}) {
        const TPrintTrackObject t(nullptr, 0, 90, 140, r.ySec, 132, 79);
        EXPECT_EQ(t.LEySec, r.leySec) << r.ySec;
    }
    const TPrintTrackObject plain(nullptr, 0, 90, 140, 145, 132, 79);
    EXPECT_EQ(plain.LEyFirst, 126);
    EXPECT_EQ(plain.LEyNext, 196);
}

TEST(PrintTrack, DrumStavesTakeTheFirstLibraryMap)
{
    // Without a library a drum staff has no map. Lookups must still work then: they answer 254 for
    // no key and 0 for no flag.
    const TPrintTrackObject none(nullptr, 8, 90, 140, 145, 132, 79, nullptr);
    EXPECT_EQ(none.NoteMap, nullptr);
    EXPECT_EQ(none.MapTyp, 0);
    EXPECT_EQ(none.MapNotationKey(36), 254);
    EXPECT_EQ(none.MapKeyFlag(36), 0);
    EXPECT_EQ(none.MapMidiKey(60), 254);

    TNotenMapList library;
    auto map = std::make_unique<TNotenMap>("Brindo drums", "DRUM", 3, 0, 0, 0, 0, 0, 0);
    map->Values->Add(std::make_unique<TMapValue>(36, 64, 2, "Kick", 0, 0, 0));
    // The key table is built after the value is added, so that it includes key 36, and before the
    // list takes the map over.
    map->BuildKeyTable();
    library.Add(std::move(map));
    TPrintTrackObject drums(nullptr, 8, 90, 140, 145, 132, 79, &library);
    ASSERT_NE(drums.NoteMap, nullptr);
    EXPECT_EQ(drums.MapTyp, drums.NoteMap->Kind);
    EXPECT_EQ(drums.nMapLine, 3);
    // The two lookups are opposites: MIDI key 36 is written as key 64, and 64 leads back to 36.
    // Keys end at 127, so 128 gets 254 like a key without an entry.
    EXPECT_EQ(drums.MapNotationKey(36), 64);
    EXPECT_EQ(drums.MapNotationKey(128), 254);
    EXPECT_EQ(drums.MapMidiKey(64), 36);
    EXPECT_EQ(drums.IsBrindoTrack(), drums.MapTyp != 0);
}

TEST(PrintTrack, ClefAtTick)
{
    auto t = PlainTrack();
    TGraficCollection &symbols = *t->TrackGraficList;
    symbols.AddSymbol(0, 0, 0, 186, 960, 10, 0, 0, nullptr);     // octave line down, ticks 0..960
    symbols.AddSymbol(480, 0, 4, 157, 0, 10, 0, 0, nullptr);     // clef 4, upper staff
    symbols.AddSymbol(480, 0, 2, 158, 0, 10, 0, 1, nullptr);     // clef 2, lower staff
    symbols.AddSymbol(1920, 0, 0x103, 159, 0, 10, 0, 0, nullptr);
    struct Case {
        bool withShift, lower, exact;
        int32_t tick;
        uint8_t clef;
        int32_t shiftOrTick;
        bool onLower;
    };
    const Case cases[] = {
        {false, false, false, 100, 0, 0, false},
        {false, false, false, 480, 4, 480, false},
        {false, true, false, 500, 2, 480, true},
        {true, false, false, 960, 4, -7, false},
        {true, false, false, 961, 4, 0, false},
        {false, false, false, 2000, 3, 1920, false},   // the low byte of Data
        {false, false, true, 480, 0, 0, false},        // exact mode: only code 159
        {false, false, true, 1920, 3, 1920, false},
        {false, false, true, 1919, 0, 0, false},
    };
    for (const Case &c : cases) {
        // Both results start with values no case expects together, so a call that leaves them
        // unwritten fails.
        int32_t shift = -99;
        bool onLower = true;
        EXPECT_EQ(t->ClefAtTick(c.withShift, c.lower, c.exact, c.tick, 0, shift, onLower), c.clef) << c.tick;
        EXPECT_EQ(shift, c.shiftOrTick) << c.tick;
        EXPECT_EQ(onLower, c.onLower) << c.tick;
    }
}

TEST(PrintTrack, ListOperations)
{
    TPrintTrackList list;
    list.Add(FilledTrack());
    list.Add(PlainTrack());
    list.Track(1)->KeyType = 12;
    EXPECT_EQ(list.TrackAt(-1), nullptr);
    EXPECT_EQ(list.TrackAt(2), nullptr);
    EXPECT_EQ(list.FindTrack(7), list.Track(0));
    EXPECT_TRUE(PrintTrackListHasTrack(list, 1));
    EXPECT_FALSE(list.HasTrack(2));
    EXPECT_TRUE(list.HasNoteStaff());
    EXPECT_TRUE(list.HasNonAccordionStaff());
    EXPECT_TRUE(list.HasBrindoTrack());

    const Lines before = TextOf(*list.Track(0));
    // A shift of 0 changes nothing. The next call moves what lies at tick 960 or later, so the
    // symbol goes to 1056 while the text at 480 stays. The last one starts at 0 and moves both
    // back by 96.
    list.ShiftSymbols(500, 0);
    EXPECT_EQ(TextOf(*list.Track(0)), before);
    list.ShiftSymbols(960, 96);
    EXPECT_EQ(list.Track(0)->TrackGraficList->Entry(0)->Tick, 1056);
    EXPECT_EQ(list.Track(0)->FreeTrackTextList->Entry(0)->Tick, 480);
    list.ShiftSymbols(0, -96);
    EXPECT_EQ(list.Track(0)->TrackGraficList->Entry(0)->Tick, 960);
    EXPECT_EQ(list.Track(0)->FreeTrackTextList->Entry(0)->Tick, 384);
    list.ScaleTicks(0.5);
    EXPECT_EQ(list.Track(0)->TrackGraficList->Entry(0)->Tick, 480);

    list.Track(0)->ActiveOffsets = {10, 20, 30, 0, 0};
    list.Track(1)->ActiveOffsets = {1, 2, 3, 0, 0};
    // Heights come from the active offsets, and each track starts where the one before it ends.
    // The first is hidden and takes no room, so the second also starts at 100; its height is 1 + 2
    // = 3 without the third distance.
    list.LayoutTrackHeights(100);
    EXPECT_EQ(list.Track(0)->TrackTop, 100);
    EXPECT_EQ(list.Track(0)->TrackH, 0);   // hidden
    EXPECT_EQ(list.Track(1)->TrackTop, 100);
    EXPECT_EQ(list.Track(1)->TrackH, 3);
    list.Track(0)->ShowTrack = true;
    list.LayoutTrackHeights(0);
    EXPECT_EQ(list.Track(0)->TrackH, 60);   // staff with tablature: ySec counts

    // The source is hidden, but a copy starts as shown: ShowTrack is not carried over.
    EXPECT_TRUE(TPrintTrackObject::CreateCopy(*FilledTrack())->ShowTrack);
}

TEST(PrintTrack, GlobalSymbolsMoveToTheArrangement)
{
    TPrintTrackList list;
    list.Add(PlainTrack());
    list.Add(PlainTrack());
    for (int i = 0; i < 2; ++i) {
        // Both tracks get the same three symbols. Codes 110 and 240 count as global and leave the
        // tracks, 120 stays. The four symbols taken out become two entries, because the same
        // symbol from the second track is not added again.
        list.Track(i)->TrackGraficList->AddSymbol(96, 5, 1, 110, 0, 10, 0, 0, nullptr);
        list.Track(i)->TrackGraficList->AddSymbol(192, 5, 1, 120, 0, 10, 0, 0, nullptr);
        list.Track(i)->TrackGraficList->AddSymbol(288, 7, 2, 240, 0, 10, 0, 0, nullptr);
    }
    TGraficCollection arrangement;
    list.MoveGlobalSymbols(arrangement);
    ASSERT_EQ(arrangement.Count(), 2);
    EXPECT_EQ(arrangement.Entry(0)->Char, 110);
    EXPECT_EQ(arrangement.Entry(1)->yPos, 7);
    EXPECT_EQ(list.Track(0)->TrackGraficList->Count(), 1);
    EXPECT_EQ(list.Track(1)->TrackGraficList->Count(), 1);
}
