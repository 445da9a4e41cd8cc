// Saving is atomic for every song form: a failed save raises a write error
// and leaves the old file as it was.
#include "songfiles/fixturesong.h"
#include "songfiles/oldsongs.h"

#include "document/files/bandsongfiles.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/inlinecodes.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Hidden files are counted too, so a leftover temporary file whose name starts with a dot would
// show. Subfolders are not counted.
int SavedFilesIn(const std::string &folder)
{
    return int(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size());
}

TEST(SongSaving, AWriteThatStopsHalfwayLeavesTheOldFile)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    // Three bytes go out before the exception, so the failure comes after writing has begun. It is
    // a read error on purpose: the caller must still see EWriteError, whatever the writer callback
    // threw.
    auto failing = [](TStream &out) {
        out.Write("new", 3);
        throw EReadError("the stream broke");
    };
    EXPECT_THROW(WriteFileAtomically(path, failing), EWriteError);
    EXPECT_EQ(FileBytes(path), "old contents");
    EXPECT_EQ(SavedFilesIn(folder.Path("")), 1) << "no temporary file is left behind";
}

// The disk fills up or the writer is stopped midway: the old file stays
// whole, no temporary file is left, and the save reports the error.
TEST(SongSaving, EveryFormThatCannotBeWrittenWholeLeavesTheOldFile)
{
    auto song = BuildFixtureSong("song.tsn");
    song->Track(3)->Setup("Many", 2, 2, 0, 100, 0, nullptr, true);
    int index = -1;
    TPart *part = song->Track(3)->CreatePart("Long", 0, 80 * 384 - 1, song->BeatStyle, 4, 1, index);
    // 80 bars of 384 ticks with a note every 48 ticks give 30720 / 48 = 640 notes. The last starts
    // at 30672 and ends at 30712, still inside the part, which ends at 30719. This bulk lifts
    // every form above the larger limit.
    for (int32_t tick = 0; tick < 80 * 384; tick += 48) {
        part->Notes->AddMsg(tick, 0x90, 60, 100, 0, nullptr);
        part->Notes->AddMsg(tick + 40, 0x80, 60, 0, 0, nullptr);
    }
    struct {
        const char *Form;
        void (*Save)(const std::string &, TTapeSong &);
    } cases[] = {
        {"text", [](const std::string &path, TTapeSong &s) { SaveSongText(path, s, 0); }},
        {"binary", [](const std::string &path, TTapeSong &s) { SaveSongBinary(path, s); }},
        {"track file", [](const std::string &path, TTapeSong &s) { SaveTrackFile(path, s, 3); }},
    };
    // Below the file sizes (the text form's whole, the binary form's
    // buffered write), above the old contents.
    for (rlim_t limit : {rlim_t(1000), rlim_t(20000)}) {
        // Every form runs under both limits, each time in a fresh folder, so the count of one file
        // below holds for that save alone.
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Form) + ", limit " + std::to_string(limit));
            TTestFolder folder;
            const std::string path = folder.Path("song.tsn");
            PutFileBytes(path, "old contents");
            {
                // The limit lives only in this block. It has to be gone before the same save is
                // repeated below, which must then succeed.
                TFileSizeLimit sizeLimit(limit);
                try {
                    c.Save(path, *song);
                    ADD_FAILURE() << "saved beyond the limit";
                } catch (const EWriteError &e) {
                    // The file and the system's reason, as on a full disk.
                    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
                    // This is the system's text for a write beyond the file size limit, so the
                    // reason must survive the way from the failed write into the exception's
                    // message.
                    EXPECT_NE(std::string(e.what()).find("File too large"), std::string::npos) << e.what();
                }
            }
            EXPECT_EQ(FileBytes(path), "old contents");
            EXPECT_EQ(SavedFilesIn(folder.Path("")), 1) << "no temporary file is left behind";
            // The same song and form now save to the same path. A size above the limit proves that
            // the limit stopped the first attempt, and not some other trouble with the song.
            c.Save(path, *song);
            EXPECT_GT(FileBytes(path).size(), size_t(limit)) << "written whole without the limit";
        }
    }
}

TEST(SongSaving, BothFormsReplaceTheFileWhole)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    SaveSongBinary(path, *song);
    // The binary form is recognised by its first two bytes and the text form by its first line,
    // ten characters plus CR and LF. The second save goes over the first, so each form also
    // replaces the other.
    EXPECT_EQ(FileBytes(path).substr(0, 2), std::string("\x90\x01", 2));
    SaveSongText(path, *song, 0);
    EXPECT_EQ(FileBytes(path).substr(0, 12), "<WOX Song>\r\n");
    EXPECT_EQ(SavedFilesIn(folder.Path("")), 1);
}

TEST(SongSaving, ASongTheBinaryFormCannotHoldIsNotSavedAndTheOldFileStays)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    for (int32_t tick = 0; tick < 70000; ++tick)
        song->KaraokeList.AddText(tick, 0, "la", false);
    // The flag is set by hand so that the check after the failed save means something: a save that
    // cleared it too early would leave it false.
    song->Modified = true;
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    EXPECT_THROW(SaveSongBinary(path, *song), EWriteError);
    EXPECT_EQ(FileBytes(path), "old contents");
    EXPECT_TRUE(song->Modified) << "a failed save does not count as saved";
    // The fixture's own two arrangements and two meta events must be all that is left, so whatever
    // the attempt added to the song has been removed although it ended in an exception.
    EXPECT_EQ(song->ArrangeList.Count(), 2);
    EXPECT_EQ(song->MetaEvents.Count(), 2) << "the control texts are taken out again";
    // The same song goes to the same path in text form. The expected 70002 are the 70000 texts
    // added here and the two the fixture song brings along.
    SaveSongText(path, *song, 0);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(path, read, false));
    EXPECT_EQ(read->KaraokeList.Count(), 70002) << "the text form holds it whole";
}

TEST(SongSaving, ALyricWhoseVerseTheBinaryFormWouldLoseStopsTheBinarySave)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    // The text carries font codes and the verse code 3. The binary save must refuse it instead of
    // dropping the verse.
    song->Track(2)->Parts->Part(0)->Lyrics->AddText(200, 3, BuildFontCode("la", 1, true, false, false, false, 8, "Arial"),
                                                    false);
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    try {
        SaveSongBinary(path, *song);
        ADD_FAILURE() << "saved with the verse dropped";
    } catch (const EWriteError &e) {
        // The message quotes the bare syllable without its font codes, so the user can find it in
        // the song.
        EXPECT_NE(std::string(e.what()).find("'la'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FileBytes(path), "old contents");
    SaveSongText(path, *song, 0);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(path, read, false));
    const TStrCounterColl &lyrics = *read->Track(2)->Parts->Part(0)->Lyrics;
    // Entry(2) is the lyric added above, after the two of the fixture song; the count is asserted
    // first because the entry is then used.
    ASSERT_EQ(lyrics.Count(), 3);
    EXPECT_EQ(lyrics.Entry(2)->GetSuffixCode(), 3) << "the text form keeps it";
}

TEST(SongSaving, AChannelTheBinaryReaderRefusesIsRefusedByTheTextReaderToo)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    // The file is written by hand because the program refuses to save a song with such a channel.
    // MidiChannel is the eighth line, and the error is expected to end its line number with "8)".
    WriteTextLines(path, {"<WOX Song>", " <Data>", " </Data>", " <TrackList>", "  <TrackData>", "   TrackNr=3", "   TrackName='Odd'",
                          "   MidiChannel=98", "  </TrackData>", " </TrackList>", "</WOX Song>"});
    std::unique_ptr<TTapeSong> song;
    try {
        OpenSongFile(path, song, false);
        ADD_FAILURE() << "a channel of 98 is read";
    } catch (const EReadError &e) {
        EXPECT_NE(std::string(e.what()).find("8)"), std::string::npos) << "the line of the channel: " << e.what();
    }
    EXPECT_FALSE(song);
}

// The text form without the line naming the file and without track 1,
// which opening a song sets up as the recording track.
std::string DumpWithoutName(TTapeSong &song)
{
    // Both cuts work on the dump's exact text and indentation, and a piece that is not found is
    // simply left out of the cutting.
    std::string dump = TextDump(song);
    const size_t name = dump.find("  SongName=");
    if (name != std::string::npos)
        dump.erase(name, dump.find('\n', name) - name + 1);
    // The newline after the 1 keeps tracks 10 to 19 from matching. The cut runs to the first
    // closing tag after the match, which is track 1's own, and takes that tag along.
    const size_t record = dump.find("  <TrackData>\n   TrackNr=1\n");
    if (record != std::string::npos) {
        const std::string end = "  </TrackData>\n";
        dump.erase(record, dump.find(end, record) + end.size() - record);
    }
    return dump;
}

// What the MIDI reader leaves out or cannot read of a file.
std::string MidiLosses(const std::string &path)
{
    // The file is read into a song used only here. An empty result means the file was accepted and
    // nothing was reported apart from the two kinds of message filtered out below, which do not
    // count as losses.
    TTapeSong back(path);
    const TSmfReadResult result = TSmfReader(back, {}).ReadFile(path);
    std::string lost = result.Ok() ? "" : "refused ";
    for (const TSmfMessage &message : result.Messages)
        if (message.Issue != TSmfIssue::NotesAdjusted && message.Issue != TSmfIssue::TooManyTracks)
            lost += message.Text + " ";
    return lost;
}

// Every form a song read is saved in reads back: the text form into the
// same song (it is never refused), the binary form into the same song where
// it reports nothing lost, the MIDI file without anything left out; or the
// save is refused and the old file stays.
TEST(SongSaving, EverySongReadSavesInEachFormThatReadsBackOrIsRefused)
{
    TTestFolder folder;
    // Each source is a file name with its bytes. The old layouts are built in memory and the
    // others come from the test data, where the part after the last slash becomes the name, so the
    // file keeps its extension when it is opened.
    std::vector<std::pair<std::string, std::string>> sources = {
        {"old1.tsn", OldSongType1()},          {"old2.tsn", OldSongType2(2)},
        {"old5.tsn", OldSongType2(5)},         {"old3.tsn", OldSongType3()},
        {"score.tsn", OldSongType2WithScore()},
    };
    for (const char *name : {"midifiles/data/format1.mid", "midifiles/data/stylesections.mid",
                             "midifiles/data/pattern-restruck-same-tick.mid", "midifiles/data/quirk-format2.mid",
                             "scores/data/popsong.kar", "musicxml/data/voices.xml"})
        sources.emplace_back(std::string(name).substr(std::string(name).rfind('/') + 1),
                             FileBytes(std::string(SONAVIA_TEST_DATA "/../../") + name));
    for (const auto &[name, bytes] : sources) {
        SCOPED_TRACE(name);
        PutFileBytes(folder.Path(name), bytes);
        TOpenedFile opened = OpenAnyFile(folder.Path(name));
        ASSERT_TRUE(opened.Song) << opened.Error;
        TTapeSong &song = *opened.Song;
        const std::string old = "old contents";
        const std::string text = folder.Path("text.tsn"), binary = folder.Path("binary.tsn"),
                          midi = folder.Path("song.mid");
        // The three targets are reset for every source, so a refused save is compared with known
        // contents and not with what the previous song left there.
        PutFileBytes(text, old);
        PutFileBytes(binary, old);
        PutFileBytes(midi, old);
        // The text form holds every song read.
        try {
            SaveSongText(text, song, 0);
            std::unique_ptr<TTapeSong> back;
            ASSERT_TRUE(OpenSongFile(text, back, false));
            EXPECT_EQ(DumpWithoutName(*back), DumpWithoutName(song));
        } catch (const EWriteError &e) {
            ADD_FAILURE() << e.what();
            EXPECT_EQ(FileBytes(text), old);
        }
        // Three outcomes are accepted. A save without losses must give the same dump, a save that
        // reports losses must at least open again, and a refused save must leave the old contents.
        try {
            const std::string lost = SaveSongBinary(binary, song);
            std::unique_ptr<TTapeSong> back;
            ASSERT_TRUE(OpenSongFile(binary, back, false));
            if (lost.empty())
                EXPECT_EQ(DumpWithoutName(*back), DumpWithoutName(song));
        } catch (const EWriteError &e) {
            EXPECT_EQ(FileBytes(binary), old) << e.what();
        }
        try {
            // A MIDI file that was written must read back without losses. As with the binary form,
            // a refusal passes if the old file is untouched.
            SaveSongAsSMF(song, midi, false, true, nullptr);
            EXPECT_EQ(MidiLosses(midi), "");
        } catch (const EWriteError &e) {
            EXPECT_EQ(FileBytes(midi), old) << e.what();
        }
    }
}

// Opened from either form, a song's arrangements lay out with the page
// view's offsets, as they did before the save: printing a song just opened
// shows the systems where the saved song had them.
TEST(SongSaving, ASongOpenedLaysOutItsArrangementsWithThePageViewOffsets)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    const std::string text = folder.Path("text.tsn"), binary = folder.Path("binary.tsn");
    SaveSongText(text, *song, 0);
    SaveSongBinary(binary, *song);
    for (const std::string &path : {text, binary}) {
        SCOPED_TRACE(path);
        std::unique_ptr<TTapeSong> read;
        ASSERT_TRUE(OpenSongFile(path, read, false));
        const TPrintTrackList &tracks = *read->GetScoreData(0)->PrintSection->PrintTrackList;
        // Without this check an empty track list would skip the loop and the test would pass
        // without comparing anything.
        ASSERT_GT(tracks.Count(), 0);
        for (int i = 0; i < tracks.Count(); ++i) {
            const TPrintTrackObject &t = *tracks.Track(i);
            // The outer parentheses keep the commas inside the braces from being taken as separate
            // arguments of the macro.
            EXPECT_EQ(t.ActiveOffsets, (TTrackOffsets{t.yFirst, t.yNext, t.ySec, t.yText, t.yChord})) << i;
        }
    }
}

// A score setting that is off where a new score has it on is kept.
TEST(SongSaving, AScoreSettingOffWhereANewScoreHasItOnReadsBackOff)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    // Off is the telling value: a writer that left the setting out, or a reader that ignored it,
    // would bring back the default, which is on.
    song->GetScoreData(0)->PrintSection->GroupAllways = false;
    const std::string path = folder.Path("song.tsn");
    SaveSongText(path, *song, 0);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(path, read, false));
    EXPECT_FALSE(read->GetScoreData(0)->PrintSection->GroupAllways);
}

// A song whose forms would not read back is not saved in them.
TEST(SongSaving, ASongThatWouldNotReadBackIsNotSaved)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    song->Track(2)->MidiChannel = 98;
    for (const char *name : {"text.tsn", "binary.tsn"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.Path(name);
        PutFileBytes(path, "old contents");
        try {
            if (std::string(name) == "text.tsn")
                SaveSongText(path, *song, 0);
            else
                SaveSongBinary(path, *song);
            ADD_FAILURE() << "saved";
        } catch (const EWriteError &e) {
            // The refusal must name the file the user asked for, even though that file was not
            // touched.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_EQ(FileBytes(path), "old contents");
    }
}

// The refusal says why in the language of the program: a part counting a
// negative number of bars, as edits once left one.
TEST(SongSaving, ARefusedSaveSaysWhyInTheLanguageOfTheProgram)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    TPart *part = nullptr;
    // The search stops at the first track holding a part, since a found part ends the loop
    // condition.
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
        if (song->Track(t)->Parts->Count() > 0)
            part = song->Track(t)->Parts->Part(0);
    ASSERT_NE(part, nullptr);
    part->TaktNum = -2;
    const std::string path = folder.Path("refused.tsn");
    // The language of the program comes back however the test ends.
    struct TKeptLanguage {
        // The global language file is moved out here and moved back by the destructor, which also
        // runs when an assertion returns early or an exception leaves the test.
        std::unique_ptr<TConfigFile> Saved = std::move(LanguageFile);
        ~TKeptLanguage() { LanguageFile = std::move(Saved); }
    } kept;
    // The expected texts break off after "0..", so the upper limit of the range may change without
    // touching this test.
    const struct {
        const char *File;
        std::vector<std::string> Parts;
    } cases[] = {
        {"s_vanto_gb.cfd", {path + " cannot be saved: the song would not read back from its file (The value -2 of TaktNum "
                            "lies outside 0..", "Nothing was written."}},
        {"s_vanto_d.cfd", {path + " kann nicht gespeichert werden: der Song würde aus seiner Datei nicht wieder gelesen "
                           "(Wert -2 von TaktNum liegt außerhalb von 0..", "Es wurde nichts geschrieben."}},
    };
    for (const auto &c : cases) {
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/" + c.File, LanguageFileVersion);
        LanguageFile->Load();
        // Declared outside the try block, the text stays empty if the save goes through, and the
        // searches below then fail.
        std::string refusal;
        try {
            SaveSongText(path, *song, 0);
        } catch (const EWriteError &e) {
            refusal = e.what();
        }
        for (const std::string &expected : c.Parts)
            EXPECT_NE(refusal.find(expected), std::string::npos) << c.File << ": " << refusal;
        // No file stood at this path before, so a refused save must not leave a new one either.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    }
}

TEST(SongSaving, AFileThatCannotBeCreatedRaisesAWriteError)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    // The folder "missing" is not created by the test, so the target cannot be opened and both
    // forms must report that as a write error.
    EXPECT_THROW(SaveSongText(folder.Path("missing/song.tsn"), *song, 0), EWriteError);
    EXPECT_THROW(SaveSongBinary(folder.Path("missing/song.tsn"), *song), EWriteError);
}

// Mode 0 gives .tsn and mode 9 gives .tsnv, replacing an extension or adding one. In "/s.d/a" the
// dot belongs to the folder and must not be taken for the start of an extension.
TEST(SongSaving, TheTextFormTakesTheExtensionOfItsMode)
{
    struct {
        const char *Given;
        int Mode;
        const char *Written;
    } cases[] = {
        {"/s/a.tsn", 0, "/s/a.tsn"},
        {"/s/a.mid", 0, "/s/a.tsn"},
        {"/s/a", 0, "/s/a.tsn"},
        {"/s/a.tsn", 9, "/s/a.tsnv"},
        {"/s.d/a", 9, "/s.d/a.tsnv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SongTextFileName(c.Given, c.Mode), c.Written) << c.Given;
}

TEST(SongSaving, ATemplateOpensUntitled)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    // The name is given without an extension, and mode 9 adds .tsnv, which is why the file is
    // opened under that name below. The song then takes the path it was opened from as its name,
    // yet counts as untitled.
    SaveSongText(folder.Path("song"), *song, 9);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(folder.Path("song.tsnv"), read, false));
    EXPECT_TRUE(read->Untitled);
    EXPECT_EQ(read->SongName, folder.Path("song.tsnv"));
}

} // namespace
