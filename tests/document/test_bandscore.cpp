// The band song's chord-sheet score and the band song made from the chord list.
#include "document/bandscore.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"

#include "document/song.h"
#include "document/songscores.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/printsection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Symbols = std::vector<std::pair<int32_t, int>>;

// Gives the symbols as pairs of tick and character in the order of the list, so a comparison also
// checks the order in which they were added.
Symbols SymbolsOf(const TScoreData &score)
{
    Symbols result;
    for (int i = 0; i < score.GlobalGraficList->Count(); ++i)
        result.emplace_back(score.GlobalGraficList->Entry(i)->Tick, score.GlobalGraficList->Entry(i)->Char);
    return result;
}

// Adds a part from tick 0 to the last tick of the given bar. Bars count from 1 and a quarter has
// 96 ticks, so four bars of 4/4 end at BarToTick(5) - 1 = 1535.
void AddPart(TTapeSong &song, int trackNr, int32_t bars)
{
    TTrackHeader &track = *song.Track(trackNr);
    track.Condition = 0;
    int index = 0;
    track.CreatePart("P", 0, song.TaktArtList.BarToTick(bars + 1) - 1, song.BeatStyle, bars, 0, index);
}

} // namespace

TEST(BandScore, BandSongFromChordListFillsTheBeats)
{
    TTapeSong song("band");
    AddPart(song, 2, 4);
    song.TaktArtList.SetSignatureAt(384, MakeFieldStyle(3, 4));   // bar 2 on in 3/4
    song.ChordList.AddText(0, 0, "C", false);
    song.ChordList.AddText(96, 0, "F", false);
    // Tick 200 lies between the beats at 192 and 288. The chord is dropped and not moved to a
    // beat, so slot 2 of the first bar stays empty.
    song.ChordList.AddText(200, 0, "X", false);   // between beats
    song.ChordList.AddText(384, 0, "G7@grip", false);
    // Bar 2 has its beats at 384, 480 and 576. This chord falls on 576 and goes to slot 2; the
    // fourth slot of a 3/4 bar stays empty.
    song.ChordList.AddText(384 + 192, 0, "D", false);

    BandSongFromChordList(song, true);
    ASSERT_TRUE(song.BandSong);
    const TBandSong &band = *song.BandSong;
    int32_t lastBar = 0, snapped = 0;
    song.TaktArtList.SnapTick(song.LastTick(), false, lastBar, snapped);
    ASSERT_EQ(band.BarCount(), lastBar + 2);
    // Start mark 4 goes to the first bar and end mark 1 to the last; a bar in between gets no
    // start mark.
    EXPECT_EQ(band.Bar(0)->StartMarks, 4);
    EXPECT_EQ(band.Bar(band.BarCount() - 1)->EndMarks, 1);
    EXPECT_EQ(band.Bar(1)->StartMarks, 0);
    const std::array<std::string, 4> first{"C", "F", "", ""}, second{"G7@grip", "", "D", ""};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(band.Bar(0)->Chords[size_t(slot)].ChordText, first[size_t(slot)]) << slot;
        EXPECT_EQ(band.Bar(1)->Chords[size_t(slot)].ChordText, second[size_t(slot)]) << slot;
    }
}

TEST(BandScore, BandSongFromChordListKeepsBarsWithoutClear)
{
    TTapeSong song("band");
    // The flag chooses between keeping and rebuilding: with false the missing band song is made at
    // its default length, with true it is replaced by one made from the chord list.
    BandSongFromChordList(song, false);   // an empty song: a new band song of 48 bars
    ASSERT_TRUE(song.BandSong);
    EXPECT_EQ(song.BandSong->BarCount(), TBandSong::NewBarCount);

    BandSongFromChordList(song, true);    // bars 1..3
    EXPECT_EQ(song.BandSong->BarCount(), 3);
    EXPECT_EQ(song.BandSong->Bar(2)->BarNr, 3);
    EXPECT_EQ(song.BandSong->Bar(2)->EndMarks, 1);
}

// The marks are bits, and each gives its own symbol. Bar 2 of a 4/4 song covers ticks 384 to 767:
// start marks sit at 384, end marks at 767. Start marks 4 and 16 also put a 130 on the tick before
// the bar, 383. Marks 3 and 3 give two symbols at each end, the lower bit first.
TEST(BandScore, MarksBecomeSymbols)
{
    struct Case {
        uint8_t start, end;
        Symbols expected;
    } cases[] = {
        {1, 0, {{384, 128}}},
        {4, 0, {{383, 130}, {384, 129}}},
        {2, 0, {{384, 126}}},
        {8, 0, {{384, 132}}},
        {16, 0, {{383, 130}, {384, 101}}},
        {0, 1, {{767, 131}}},
        {0, 2, {{767, 127}}},
        {0, 4, {{767, 106}}},
        {3, 3, {{384, 128}, {384, 126}, {767, 131}, {767, 127}}},
    };
    for (const Case &c : cases) {
        TTapeSong song("marks");
        song.BandScore = std::make_unique<TScoreData>(rkScore);
        // A leftover text shows whether building clears the old score first.
        song.BandScore->GlobalTexts->AddText(5, 0, "stale", false);
        song.BandSong = std::make_unique<TBandSong>(0);
        // Chords and marks are emptied in all bars, so that the symbols found come from the one
        // bar set below.
        for (int i = 0; i < song.BandSong->BarCount(); ++i) {
            song.BandSong->Bar(i)->Chords = {};
            song.BandSong->Bar(i)->StartMarks = song.BandSong->Bar(i)->EndMarks = 0;
        }
        song.BandSong->Bar(1)->StartMarks = c.start;
        song.BandSong->Bar(1)->EndMarks = c.end;
        BuildBandScore(song);
        EXPECT_EQ(SymbolsOf(*song.BandScore), c.expected) << int(c.start) << " " << int(c.end);
        EXPECT_TRUE(song.BandScore->GlobalTexts->Empty());
        ASSERT_EQ(song.BandScore->FieldList->Count(), 1);
        // The whole band song is laid out as a single range of bars.
        EXPECT_EQ(song.BandScore->FieldList->Range(0)->BarNum, TBandSong::NewBarCount);
    }
    // The last tick of a 6/8 bar.
    TTapeSong eighths("eighths");
    eighths.TaktArtList.SetSignatureAt(0, MakeFieldStyle(6, 8));
    eighths.BandScore = std::make_unique<TScoreData>(rkScore);
    eighths.BandSong = std::make_unique<TBandSong>(0);
    // A 6/8 bar has 6 * 48 = 288 ticks, so its end mark belongs on tick 287.
    eighths.BandSong->Bar(0)->StartMarks = 0;
    eighths.BandSong->Bar(0)->EndMarks = 2;
    BuildBandScore(eighths);
    EXPECT_EQ(SymbolsOf(*eighths.BandScore), (Symbols{{287, 127}}));

    // A mark before the first bar stays at its start.
    TTapeSong song("first");
    song.BandScore = std::make_unique<TScoreData>(rkScore);
    song.BandSong = std::make_unique<TBandSong>(0);
    // Elsewhere mark 4 puts a 130 one tick before the bar. At tick 0 there is no such place, so
    // just the 129 remains.
    song.BandSong->Bar(0)->StartMarks = 4;
    BuildBandScore(song);
    EXPECT_EQ(SymbolsOf(*song.BandScore), (Symbols{{0, 129}}));
}

TEST(BandScore, BuildBandScoreNeedsScoreAndBandSong)
{
    TTapeSong song("none");
    song.BandSong = std::make_unique<TBandSong>(0);
    // Nothing is created here: without a score the call leaves the song as it was, even though a
    // band song exists.
    BuildBandScore(song);
    EXPECT_FALSE(song.BandScore);
}

TEST(BandScore, ChordSlotsAtTheBarsOfTheSong)
{
    TTapeSong song("chordslots");
    song.TaktArtList.SetSignatureAt(0, MakeFieldStyle(3, 4));
    song.BandScore = std::make_unique<TScoreData>(rkScore);
    song.BandSong = std::make_unique<TBandSong>(1);
    // The third bar. At 3 * 96 = 288 ticks a bar it starts at 576, and slot 2 lies two beats later
    // at 768. The fourth slot has no beat in 3/4, so its text is left out and two texts remain.
    TBandBar &bar = *song.BandSong->Bar(2);
    bar.Chords[0].ChordText = "Am";
    bar.Chords[2].ChordText = "E7";
    bar.Chords[3].ChordText = "beyond the meter";
    BuildBandScore(song);
    const TStrCounterColl &texts = *song.BandScore->GlobalTexts;
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(texts.Entry(0)->Tick, 576);
    EXPECT_EQ(texts.Entry(0)->GetText(), "Am");
    EXPECT_EQ(texts.Entry(1)->Tick, 576 + 192);
}

// The sheet has one meter, of three or four quarters: 3/8 is laid out as three and 5/8 as four. In
// 5/8 the chord of bar 2 stands at tick 240 of the song but at 384 of the sheet.
TEST(BandScore, CreateBandScoreLaysTheBandSongOutInOneMeter)
{
    struct Case {
        uint16_t style;
        int numerator;
        uint8_t meter;
    } cases[] = {{MakeFieldStyle(3, 4), 3, 1}, {MakeFieldStyle(4, 4), 4, 0}, {MakeFieldStyle(5, 8), 4, 0},
                 {MakeFieldStyle(3, 8), 3, 1}};
    for (const Case &c : cases) {
        TTapeSong song("create");
        song.TaktArtList.SetSignatureAt(0, c.style);
        AddPart(song, 2, 2);
        song.ChordList.AddText(song.TaktArtList.BarToTick(2), 0, "Dm", false);
        // The song has neither a score nor a band song yet, so both are made by this call.
        CreateBandScore(song, {});
        SCOPED_TRACE(c.numerator);
        ASSERT_TRUE(song.BandScore);
        ASSERT_TRUE(song.BandSong);
        EXPECT_EQ(song.BandSong->Meter, c.meter);
        const TScoreData &score = *song.BandScore;
        // Bar 2 of the band song sits at one uniform bar length.
        ASSERT_GE(score.GlobalTexts->Count(), 1);
        EXPECT_EQ(score.GlobalTexts->Entry(0)->Tick, c.numerator * 96);
        EXPECT_EQ(score.GlobalTexts->Entry(0)->GetText(), "Dm");
        const Symbols symbols = SymbolsOf(score);
        EXPECT_EQ(symbols.front(), (std::pair<int32_t, int>{0, 129}));
        const int32_t bars = song.BandSong->BarCount();
        // The closing symbol sits on the last tick of the last bar, counted in the sheet's uniform
        // bars and not in the song's own.
        EXPECT_EQ(symbols.back(), (std::pair<int32_t, int>{bars * c.numerator * 96 - 1, 131}));

        EXPECT_EQ((std::array<int32_t, 4>{score.TM, score.BM, score.LM, score.RM}),
                  (std::array<int32_t, 4>{236, 236, 236, 236}));
        const TPrintSectionData &s = *score.PrintSection;
        EXPECT_FALSE(s.Schlussl);
        EXPECT_EQ(s.FirstHH, 20);
        EXPECT_DOUBLE_EQ(s.NotSize, 1.8);
        EXPECT_EQ(s.CHigh, 60);
        EXPECT_EQ(s.TNrHigh, 30);
        EXPECT_EQ(s.BarsPLine, 3);
        EXPECT_TRUE(s.Ti1.empty() && s.TeL1.empty() && s.TeL2.empty() && s.TeR1.empty() && s.TeR2.empty());
        ASSERT_EQ(score.FieldList->Count(), 1);
        EXPECT_EQ(score.FieldList->Range(0)->BarNum, bars);
        ASSERT_EQ(s.PrintTrackList->Count(), 1);
        const TPrintTrackObject &p = *s.PrintTrackList->Track(0);
        // The sheet prints a single track, showing chords but no lyrics, verses or global symbols.
        EXPECT_EQ(p.TrackNr, 1);
        EXPECT_EQ(p.ActiveOffsets, (TTrackOffsets{110, 120, 160, 100, 80}));
        EXPECT_TRUE(p.TrackTitle.empty());
        EXPECT_TRUE(p.Chords);
        EXPECT_FALSE(p.Lyrics || p.Strophen || p.GlobSymb);
    }
}

// BandFromFile protects a band song that is there: its own chord "Bb" appears in the score, and
// the "C" of the chord list is ignored.
TEST(BandScore, ABandSongFromAFileIsKept)
{
    TTapeSong song("file");
    song.BandFromFile = true;
    song.BandSong = std::make_unique<TBandSong>(0);
    song.BandSong->Bar(0)->Chords[0].ChordText = "Bb";
    song.ChordList.AddText(0, 0, "C", false);
    CreateBandScore(song, {});
    EXPECT_EQ(song.BandSong->BarCount(), TBandSong::NewBarCount);
    ASSERT_GE(song.BandScore->GlobalTexts->Count(), 1);
    EXPECT_EQ(song.BandScore->GlobalTexts->Entry(0)->GetText(), "Bb");

    // Without a band song one is made from the chord list even then.
    TTapeSong bare("bare");
    bare.BandFromFile = true;
    bare.ChordList.AddText(0, 0, "C", false);
    CreateBandScore(bare, {});
    ASSERT_TRUE(bare.BandSong);
    EXPECT_EQ(bare.BandSong->Bar(0)->Chords[0].ChordText, "C");
}

// A song of notes gets a chord sheet of the bars of its music and chords,
// with no bars added after them.
TEST(BandScore, AChordSheetEndsWithTheMusicOrTheLastChord)
{
    // A note-off one tick into bar 3 does not count that bar, which gives 2 bars. A chord in bar 5
    // extends the same music to 5. A note-off a full beat into bar 6 does count, which gives 6,
    // even with the last chord in bar 2.
    struct Case {
        int32_t NoteOffBar, NoteOffTick;   // the last note-off, ticks into its bar
        int32_t ChordBar;
        int Bars;
    } cases[] = {{3, 1, 1, 2}, {3, 1, 5, 5}, {6, 96, 2, 6}};
    for (const Case &c : cases) {
        TTapeSong song("band");
        // The part is longer than any expected result, so its length is seen not to decide the
        // number of bars.
        AddPart(song, 2, 8);
        TPart &part = *song.Track(2)->Parts->Part(0);
        // Status 0x90 starts the note and 0x80 ends it; the time of the second one is what the
        // case varies.
        part.Notes->AddMsg(0, 0x90, 60, 100, 0, nullptr);
        part.Notes->AddMsg(song.TaktArtList.BarToTick(c.NoteOffBar) + c.NoteOffTick, 0x80, 60, 0, 0, nullptr);
        song.ChordList.AddText(song.TaktArtList.BarToTick(c.ChordBar), 0, "C", false);
        BandSongFromChordList(song, true);
        EXPECT_EQ(song.BandSong->BarCount(), c.Bars) << c.NoteOffBar << " " << c.ChordBar;
    }
}

// The chord sheet's page foot speaks the program's language, also where the
// settings hold a page word an earlier version stored as its default.
TEST(BandScore, TheChordSheetsPageWordFollowsTheProgramsLanguage)
{
    QTemporaryDir dir;
    // Takes the two global files away for the test and puts them back at its end, also when an
    // assertion returns early. It is declared after the directory, so the test's own files are
    // gone before the directory is deleted.
    struct TRestore {
        std::unique_ptr<TConfigFile> Settings = std::move(SettingsFile), Texts = std::move(LanguageFile);
        ~TRestore()
        {
            SettingsFile = std::move(Settings);
            LanguageFile = std::move(Texts);
        }
    } restore;
    // A stored "Seite" under 'e' or "Page" under 'd' gives way to the word of the current
    // language. "p." is no language's default and is kept as the user's own.
    const struct {
        char Letter;
        const char *Stored;   // the page word setting; empty: none
        const char *Word;
    } cases[] = {{'e', "", "Page"}, {'d', "", "Seite"}, {'e', "Seite", "Page"}, {'d', "Page", "Seite"},
                 {'e', "p.", "p."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.Letter) + " " + c.Stored);
        // New for each case, so that a page word stored by the case before cannot carry over.
        SettingsFile = std::make_unique<TConfigFile>(dir.filePath("settings.cfd").toStdString(), SettingsFileVersion);
        SettingsFile->SetString(sidLanguageLetter, std::string(1, c.Letter));
        if (*c.Stored)
            SettingsFile->SetString(sidPageWord, c.Stored);
        // The real language file of the program is loaded, so the expected words are those a user
        // would see.
        LanguageFile = std::make_unique<TConfigFile>(
            std::string(SONAVIA_PROGRAM_DIR) + "/" + LanguageFileOfLetter(c.Letter), LanguageFileVersion);
        LanguageFile->Load();
        TTapeSong song("band");
        AddPart(song, 2, 2);
        song.ChordList.AddText(0, 0, "C", false);
        // Both globals have to be in place by now, as the page word is settled while the score is
        // made.
        CreateBandScore(song, TSongScoreDefaults{});
        ASSERT_TRUE(song.BandScore);
        EXPECT_EQ(song.BandScore->PrintSection->PageString, c.Word);
    }
}
