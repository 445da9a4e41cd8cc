// Track files and band-song files: a track moved between songs and track
// numbers, band songs loaded into a song or into a new one, and the files
// each refuses.
#include "document/files/bandsongfiles.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/woxlist.h"
#include "song/partkinds.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string PathIn(const QTemporaryDir &dir, const std::string &name)
{
    return dir.path().toStdString() + "/" + name;
}

// A file that cannot be opened gives an empty vector here, not an error, so a missing file shows
// up only in what the caller does with the bytes.
std::vector<uint8_t> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating lets the tests reuse one file name from case to case: nothing of a longer earlier
// file stays behind the new bytes.
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A length byte and the text in a field of size bytes.
void WriteShortString(ValueWriter &writer, const std::string &text, size_t size)
{
    // The field starts zeroed, so the bytes after the text are zero: "G7" in 21 bytes becomes 2,
    // 'G', '7' and 18 zeros. The text must have at most size - 1 characters, as the copy below has
    // no bound of its own.
    std::vector<uint8_t> field(size, 0);
    field[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), field.begin() + 1);
    writer.Write(field.data(), field.size());
}

// One bar of the fixture. The chord goes into the first of the bar's four slots; the names are
// written for header type 1 only, and a list shorter than three is filled up with "[Strategie]".
struct FixtureBar {
    std::string chord;
    std::vector<std::string> strategies;   // old layout: the three names of the first slot
};

// A band-song file of the header type with one bar per entry. A header of
// type 1 has no version table, so its chord slots are read in the oldest
// layout (three strategy names); the tables of the other types give the
// flags (27 for the first slot of every bar).
std::vector<uint8_t> BandSongFile(uint16_t headerType, uint8_t meter, const std::vector<FixtureBar> &bars)
{
    TMemoryStream stream;
    {
        // Header types 1 and 2 share the value format 2; the others use the format of their own
        // number.
        ValueWriter writer(stream, TFileFormat::Of(headerType <= 2 ? 2 : int16_t(headerType)));
        // The type-1 header is put together by hand: the magic word, the kind 1, the type 1 and a
        // name field of 31 bytes, with the record following at once. TFileHeader writes the header
        // of the other types.
        if (headerType == 1) {
            writer.WriteWord(FileHeaderMagic);
            writer.WriteByte(1);
            writer.WriteWord(1);
            WriteCharArray(writer, "band", 31);
        } else {
            TFileHeader header(1, headerType);
            header.WriteTo(writer);
        }
        writer.WriteWord(0);
        // The meter byte is 0 for 4/4 and 1 for 3/4, the two values the tests pass.
        writer.WriteByte(meter);
        for (int i = 0; i < 2; ++i)
            writer.WriteWord(uint16_t(bars.size()));
        writer.WriteWord(8);
        uint16_t number = 0;
        for (const FixtureBar &bar : bars) {
            writer.WriteWord(0);
            writer.WriteWord(++number);
            // The number was raised while it was written above, so it is already 1 in the first
            // bar, which alone gets the 4.
            writer.WriteByte(number == 1 ? 4 : 0);
            writer.WriteByte(0);
            writer.WriteByte(0);
            // Every bar has four slots whatever it contains, so the three without a chord are
            // written too, with empty texts.
            for (int slot = 0; slot < 4; ++slot) {
                writer.WriteByte(1);
                WriteShortString(writer, slot == 0 ? bar.chord : "", 21);
                WriteShortString(writer, "", 6);
                if (headerType == 1) {
                    // Three names of 21 bytes each take the place of the flags. For
                    // {"[Strategie]", "Custom", "[Strategie]"} the first slot gets these three,
                    // and each later slot gets the placeholder three times.
                    for (size_t s = 0; s < 3; ++s)
                        WriteShortString(writer, slot == 0 && s < bar.strategies.size() ? bar.strategies[s] : "[Strategie]",
                                         21);
                } else {
                    // In the newer layout a slot ends with the flags and eight zero bytes instead
                    // of the names. 27 and 31 differ in the bit of value 4, so a test can tell the
                    // first slot's flags from those of the others.
                    writer.WriteWord(slot == 0 ? 27 : 31);
                    const uint8_t reserved[8] = {};
                    writer.Write(reserved, sizeof reserved);
                }
            }
        }
        // The values have to be out of the writer before the stream's bytes are taken below.
        writer.Flush();
    }
    return stream.Bytes();
}

// Adds a part with a single note, so that a test can see whether notes travel with their part. The
// track number must exist in the song, since the track is used unchecked.
TPart *AddPart(TTapeSong &song, int trackNr, int32_t start, int32_t end)
{
    TTrackHeader &track = *song.Track(trackNr);
    track.Condition = 0;
    int index = -1;
    TPart *part = track.CreatePart("Verse", start, end, 2, 1, 0, index);
    // A MIDI note-on for key 64 with velocity 90 at tick 0, and its note-off 96 ticks later.
    part->Notes->AddMsg(0, 0x90, 64, 90, 0, nullptr);
    part->Notes->AddMsg(96, 0x80, 64, 0, 0, nullptr);
    return part;
}

// ---- Track files ----

TEST(TrackFile, ATrackMovesToAnotherTrackNumberWithItsSettingsAndParts)
{
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "bass.trk");
    TTapeSong source("a.tsn");
    TTrackHeader &track = *source.Track(3);
    // The distinct numbers make a mix-up of fields visible: 5 must come back as the MIDI channel
    // and 88 as the volume.
    track.Setup("Bass", 2, 5, 0, 88, 0, nullptr, true);
    track.Transpose = -12;
    track.KeyTyp = 4;
    AddPart(source, 3, 0, 383);
    // The second part starts at 768, not directly behind the first one, so its start must come
    // from the file and cannot follow from the end of its neighbour.
    AddPart(source, 3, 768, 1151);
    SaveTrackFile(path, source, 3);

    TTapeSong target("b.tsn");
    ASSERT_TRUE(LoadTrackFile(path, target, 10));
    const TTrackHeader &loaded = *target.Track(10);
    // The track was number 3 when it was saved; the number asked for on loading must win.
    EXPECT_EQ(loaded.TrackNr, 10);
    EXPECT_TRUE(loaded.Selected);
    EXPECT_EQ(loaded.TrackName, "Bass");
    EXPECT_EQ(loaded.MidiChannel, 5);
    EXPECT_EQ(loaded.HdrVolume, 88);
    EXPECT_EQ(loaded.Transpose, -12);
    EXPECT_EQ(loaded.KeyTyp, 4);
    ASSERT_EQ(loaded.Parts->Count(), 2);
    EXPECT_EQ(loaded.Parts->Part(1)->PartStart, 768);
    EXPECT_EQ(loaded.Parts->Part(0)->Notes->Count(), source.Track(3)->Parts->Part(0)->Notes->Count());
    EXPECT_TRUE(target.Modified);
    // The target's own track 3 stays empty: the source's number must not decide where the parts
    // go.
    EXPECT_EQ(target.Track(3)->Parts->Count(), 0);
}

TEST(TrackFile, FilesThatAreNotTrackFilesLeaveTheSongUnchanged)
{
    QTemporaryDir dir;
    TMemoryStream songHeader;
    {
        ValueWriter writer(songHeader);
        // A header of another kind in a valid form: the file must be refused for its kind and not
        // because it cannot be read.
        TFileHeader header(4, 4);
        header.WriteTo(writer);
        writer.Flush();
    }
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"binary song (kind 4)", songHeader.Bytes()},
        {"text song", {'<', 'W', 'O', 'X', ' ', 'S', 'o', 'n', 'g', '>', '\r', '\n'}},
        {"empty file", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn(dir, "x.trk");
        WriteBytes(path, c.bytes);
        TTapeSong song("s.tsn");
        // Comparing the address shows that the track object itself was kept, which equal contents
        // would not prove.
        const TTrackHeader *before = song.Track(10);
        // A foreign file is answered with false. The next test covers the other way to fail, an
        // exception for a track file that breaks off.
        EXPECT_FALSE(LoadTrackFile(path, song, 10));
        EXPECT_EQ(song.Track(10), before);
        EXPECT_FALSE(song.Modified);
    }
}

TEST(TrackFile, ADamagedTrackFileRaisesAnErrorNamingItAndKeepsTheTrack)
{
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "cut.trk");
    TTapeSong source("a.tsn");
    source.Track(2)->Setup("Lead", 2, 1, 0, 100, 0, nullptr, true);
    AddPart(source, 2, 0, 383);
    SaveTrackFile(path, source, 2);
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Only the tail is lost, so the file still starts as a track file and the reading fails on the
    // way, after the point where a foreign file would have been turned down.
    bytes.resize(bytes.size() - 20);
    WriteBytes(path, bytes);

    TTapeSong song("s.tsn");
    const TTrackHeader *before = song.Track(4);
    try {
        LoadTrackFile(path, song, 4);
        // Reached only when the load returns normally. A try block is used because the message has
        // to be looked at; an exception of another type passes the handler and fails the test.
        ADD_FAILURE() << "no error";
    } catch (const SonaviaError &e) {
        EXPECT_NE(std::string(e.what()).find("cut.trk"), std::string::npos) << e.what();
    }
    EXPECT_EQ(song.Track(4), before);
    EXPECT_FALSE(song.Modified);
}

TEST(TrackFile, TrackNumbersOutsideTheSongAreRangeErrors)
{
    QTemporaryDir dir;
    TTapeSong song("s.tsn");
    // No save succeeds in this test, so the range error on loading must come from the track number
    // and not from anything in a file.
    for (int trackNr : {0, 65}) {
        EXPECT_THROW(SaveTrackFile(PathIn(dir, "t.trk"), song, trackNr), ERangeError);
        EXPECT_THROW(LoadTrackFile(PathIn(dir, "t.trk"), song, trackNr), ERangeError);
    }
}

// ---- Band-song files ----

TEST(BandSongFile, LoadsIntoTheCurrentSongOnlyWhenTheMeterMatches)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        uint16_t headerType;
        uint8_t meter;
        uint8_t songNumerator;   // of the current song's bar 1 (x/4)
        bool loaded;
        int32_t code;
    } cases[] = {
        {"4/4 band song, 4/4 song", 3, 0, 4, true, bslLoaded},
        {"4/4 band song, header type 4", 4, 0, 4, true, bslLoaded},
        {"3/4 band song, 3/4 song", 3, 1, 3, true, bslLoaded},
        {"3/4 band song, 4/4 song", 3, 1, 4, false, bslMeterMismatch},
        {"4/4 band song, 3/4 song", 4, 0, 3, false, bslMeterMismatch},
        {"header type 5", 5, 0, 4, false, bslUnknownHeader},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn(dir, "tune.bsn");
        WriteBytes(path, BandSongFile(c.headerType, c.meter, {{"C", {}}, {"G7", {}}}));
        TTapeSong song("s.tsn");
        // Sets the meter of the current song, which the file's meter byte has to match: 0 goes
        // with a numerator of 4, and 1 with 3.
        song.TaktArtList.ResetFrom(0, c.songNumerator, 4);
        // The song already has a band song, so the checks can tell a replaced one from a kept one.
        // Its address is taken before the move empties the pointer, and is later only compared,
        // since a successful load may have deleted the object.
        auto before = std::make_unique<TBandSong>(0);
        const TBandSong *old = before.get();
        song.BandSong = std::move(before);
        std::unique_ptr<TTapeSong> created;
        int32_t code = -1;
        EXPECT_EQ(LoadBandSongFile(path, &song, created, code), c.loaded);
        EXPECT_EQ(code, c.code);
        // With a current song given, the result goes into that song; no new one is made, whether
        // the load succeeds or not.
        EXPECT_EQ(created, nullptr);
        if (c.loaded) {
            ASSERT_NE(song.BandSong.get(), old);
            EXPECT_EQ(song.BandSong->BarCount(), 2);
            EXPECT_EQ(song.BandSong->Bar(1)->Chords[0].ChordText, "G7");
            EXPECT_EQ(song.BandSong->Bar(0)->Chords[0].Flags, 27);
            EXPECT_TRUE(song.BandFromFile);
            // Loading by hand makes the file's path the title. LoadBandSongBeside, tested further
            // down, leaves the title alone.
            EXPECT_EQ(song.DisplayTitle, path);
        } else {
            EXPECT_EQ(song.BandSong.get(), old);
            EXPECT_FALSE(song.BandFromFile);
            EXPECT_EQ(song.DisplayTitle, "s.tsn");
        }
    }
}

TEST(BandSongFile, WithoutACurrentSongA34BandSongMakesANew34Song)
{
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "waltz.bsn");
    WriteBytes(path, BandSongFile(4, 1, {{"F", {}}}));
    std::unique_ptr<TTapeSong> created;
    int32_t code = -1;
    // A null song asks for a new one. There is no meter to compare with, so the meter byte 1 sets
    // the new song's meter instead of being checked against it.
    ASSERT_TRUE(LoadBandSongFile(path, nullptr, created, code));
    EXPECT_EQ(code, bslLoaded);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->SongName, path);
    EXPECT_EQ(created->DisplayTitle, path);
    EXPECT_TRUE(created->BandFromFile);
    ASSERT_EQ(created->TaktArtList.Count(), 1);
    EXPECT_EQ(created->TaktArtList.Field(0)->FieldStyle(), MakeFieldStyle(3, 4));
    EXPECT_EQ(created->Track(1)->TrackName, "RECORD");
    ASSERT_NE(created->BandSong, nullptr);
    EXPECT_EQ(created->BandSong->Meter, 1);
}

TEST(BandSongFile, OldLayoutsReadTheStrategyNamesWhateverWasReadBefore)
{
    QTemporaryDir dir;
    // A file of the current layout first: its version table must not carry
    // over to the old file, whose type-1 header has none.
    const std::string current = PathIn(dir, "new.bsn");
    WriteBytes(current, BandSongFile(3, 0, {{"C", {}}}));
    std::unique_ptr<TTapeSong> created;
    int32_t code = -1;
    ASSERT_TRUE(LoadBandSongFile(current, nullptr, created, code));

    // Type 1 stores no flags; they follow from the names. The second of the three is not the
    // placeholder, which takes the bit of value 2 out of 31 and leaves 29. For type 2 the fixture
    // leaves the names out and writes 27 itself.
    const struct {
        uint16_t headerType;
        uint16_t firstFlags;
    } cases[] = {{1, 29}, {2, 27}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headerType);
        const std::string old = PathIn(dir, "old.bsn");
        WriteBytes(old, BandSongFile(c.headerType, 0, {{"Dm", {"[Strategie]", "Custom", "[Strategie]"}}}));
        // The song of the previous load is still in created, so each call must also replace what
        // it finds there.
        ASSERT_TRUE(LoadBandSongFile(old, nullptr, created, code));
        const TBandBar &bar = *created->BandSong->Bar(0);
        EXPECT_EQ(bar.Chords[0].ChordText, "Dm");
        EXPECT_EQ(bar.Chords[0].Flags, c.firstFlags);
        // The second slot has no names of its own: three placeholders in type 1 give the full 31,
        // the value that type 2 has written out.
        EXPECT_EQ(bar.Chords[1].Flags, 31);
    }
}

TEST(BandSongFile, ANameWithoutTheBandSongExtensionIsRefusedUnread)
{
    TTapeSong song("s.tsn");
    std::unique_ptr<TTapeSong> created;
    int32_t code = -1;
    // The file does not exist: nothing is opened.
    EXPECT_FALSE(LoadBandSongFile("/nonexistent/tune.tsn", &song, created, code));
    EXPECT_EQ(code, bslNotBandSongName);
    EXPECT_EQ(song.BandSong, nullptr);
}

TEST(BandSongFile, ADamagedFileRaisesAnErrorNamingItAndChangesNoSong)
{
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "cut.bsn");
    std::vector<uint8_t> bytes = BandSongFile(3, 0, {{"C", {}}, {"F", {}}});
    // A slot of this layout takes 1 + 21 + 6 + 2 + 8 = 38 bytes, so 30 missing bytes end the file
    // inside the last slot of the second bar. By then the header and the whole first bar have been
    // read, and still none of it may reach the song.
    bytes.resize(bytes.size() - 30);
    WriteBytes(path, bytes);
    TTapeSong song("s.tsn");
    std::unique_ptr<TTapeSong> created;
    int32_t code = -1;
    try {
        LoadBandSongFile(path, &song, created, code);
        ADD_FAILURE() << "no error";
    } catch (const SonaviaError &e) {
        EXPECT_NE(std::string(e.what()).find("cut.bsn"), std::string::npos) << e.what();
    }
    EXPECT_EQ(song.BandSong, nullptr);
    EXPECT_EQ(created, nullptr);
}

} // namespace

TEST(BandSongFile, AWrittenBandSongReadsBackWithEveryMarkMaskAndText)
{
    QTemporaryDir dir;
    TBandSong band(1);
    TBandBar &first = *band.Bar(0);
    first.StartMarks = TBandBar::bmIntro | TBandBar::bmPartStart;
    first.Chords[0].ChordText = "Am7";
    first.Chords[0].Flags = 5;
    // The field has 21 bytes with the length in front, so 20 of the 30 characters survive; the
    // comparison below cuts the original to the same length.
    first.Chords[2].ChordText = std::string(30, 'x');   // longer than its field
    first.Chords[2].ShortText = "Am";
    // Marking the last bar as well as the first shows a reader that gets out of step somewhere
    // between them.
    TBandBar &last = *band.Bar(band.BarCount() - 1);
    last.EndMarks = TBandBar::bmFine | TBandBar::bmRepeatEnd;
    last.Reserved = 7;
    last.Chords[3].ChordText = "G7";
    const std::string path = PathIn(dir, "sheet.bsn");
    SaveBandSongFile(path, band);

    TTapeSong song("s.tsn");
    // The band song was made with meter 1, so the song must be in 3/4 or the load would be
    // refused.
    song.TaktArtList.ResetFrom(0, 3, 4);
    std::unique_ptr<TTapeSong> created;
    int32_t code = -1;
    ASSERT_TRUE(LoadBandSongFile(path, &song, created, code));
    const TBandSong &read = *song.BandSong;
    EXPECT_EQ(read.Meter, 1);
    ASSERT_EQ(read.BarCount(), band.BarCount());
    for (int i = 0; i < band.BarCount(); ++i) {
        SCOPED_TRACE(i);
        const TBandBar &a = *band.Bar(i), &b = *read.Bar(i);
        EXPECT_EQ(b.BarNr, a.BarNr);
        EXPECT_EQ(b.StartMarks, a.StartMarks);
        EXPECT_EQ(b.EndMarks, a.EndMarks);
        EXPECT_EQ(b.Reserved, a.Reserved);
        for (size_t s = 0; s < 4; ++s) {
            EXPECT_EQ(b.Chords[s].Kind, a.Chords[s].Kind);
            EXPECT_EQ(b.Chords[s].ChordText, a.Chords[s].ChordText.substr(0, 20));
            EXPECT_EQ(b.Chords[s].ShortText, a.Chords[s].ShortText);
            EXPECT_EQ(b.Chords[s].Flags, a.Chords[s].Flags);
        }
    }
    // Written again, the same bytes.
    const std::string again = PathIn(dir, "again.bsn");
    // The overlong chord was already cut by the first save, so the second one has nothing left to
    // shorten and the files must be equal.
    SaveBandSongFile(again, read);
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));
}

TEST(BandSongFile, TheFileBesideASongComesBackWithItKeepingTheSongsTitle)
{
    QTemporaryDir dir;
    const std::string songFile = PathIn(dir, "tune.tsn");
    EXPECT_EQ(BandSongFileBeside(songFile), PathIn(dir, "tune.bsn"));
    TBandSong band(0);
    band.Bar(4)->Chords[0].ChordText = "F";
    band.Bar(4)->StartMarks = TBandBar::bmRepeatBegin;

    TTapeSong song(songFile);
    // A title unlike any path makes it visible below if the load overwrites it.
    song.DisplayTitle = "Tune";
    // A missing file is an ordinary answer of false here, not an error.
    EXPECT_FALSE(LoadBandSongBeside(songFile, song));   // none there yet
    SaveBandSongFile(BandSongFileBeside(songFile), band);
    ASSERT_TRUE(LoadBandSongBeside(songFile, song));
    EXPECT_EQ(song.BandSong->Bar(4)->Chords[0].ChordText, "F");
    EXPECT_EQ(song.BandSong->Bar(4)->StartMarks, TBandBar::bmRepeatBegin);
    EXPECT_EQ(song.DisplayTitle, "Tune");
    // Unlike a band song loaded by hand, one that comes with its song does not count as taken from
    // a file.
    EXPECT_FALSE(song.BandFromFile);

    TTapeSong waltz(songFile);
    // The saved band song has meter 0, which is 4/4, so the same file that loaded above must be
    // refused for a song in 3/4.
    waltz.TaktArtList.ResetFrom(0, 3, 4);
    EXPECT_FALSE(LoadBandSongBeside(songFile, waltz));   // another meter
    EXPECT_EQ(waltz.BandSong, nullptr);
}
