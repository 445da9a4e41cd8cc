// Song templates: the defaults of a template and its tracks, and what
// applying a template does to a new song's maps, tracks and first score.
#include "document/files/templates.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"

#include "song/instrtestutil.h"   // after the song headers: Qt's "slots" macro

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Shared setup for the template tests: a small instrument library with one output device and three
// families of one instrument each. Layout() builds a template whose tracks refer to those
// instruments by name, a test passes it to ApplyLayoutToSong with the same library, and
// ControllersAtStart() reads back what was written into a part. Templates hold a bare pointer to
// the library, so the fixture keeps it alive for the whole test.
class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<TInstrLib>("test.lbr", 5);
        auto device = std::make_unique<TOutDevice>("Out", 0, dtGeneralMidi, false);
        TInstrFamily *piano = device->AddFamily("Piano", 1, ftMelodic);
        // The family and instrument names are the keys the tests use later, so a changed spelling
        // here must be changed in every Layout() call and every expected TInstrDef.
        piano->Items.Add(std::make_unique<TInstrument>("acoustic Grand Piano", 0, 0, uint16_t(0), 0));
        TInstrFamily *bass = device->AddFamily("Bass", 1, ftMelodic);
        bass->Items.Add(std::make_unique<TInstrument>("Finger", 33, 0, uint16_t(0), 0));
        TInstrFamily *kit = device->AddFamily("Kit", 1, ftDrums);
        kit->Items.Add(std::make_unique<TInstrument>("Kick", 0, 36, uint16_t(0), 0));
        // AddDevice is handed a named pointer to the base type, so the device is moved into one
        // first. From then on the local device pointer is null, and the device is looked up by
        // name.
        std::unique_ptr<TDevice> owned = std::move(device);
        library->AddDevice(owned);
        // Makes "Out" the current device; the test of Reset expects the new piano track to land on
        // it.
        library->SelectOutDevice(library->FindOutDevice("Out"));
    }

    // A template of the given tracks: (family, instrument) each.
    std::unique_ptr<TLayout> Layout(const std::vector<std::pair<const char *, const char *>> &instruments)
    {
        auto result = std::make_unique<TLayout>("/songs", "New.tsnv", nullptr, library.get());
        TLayout &layout = *result;
        // Whatever tracks the constructor may have put in are dropped, so the template holds just
        // the given pairs.
        layout.Tracks.ClearItems();
        int number = 0;
        for (const auto &[family, instrument] : instruments) {
            // Numbers start at 1, and the track derives its name and channel from them: the second
            // pair becomes "Instrument 2" on channel 1.
            auto track = std::make_unique<TLayoutTrackObject>(++number);
            // The pair is not checked against the library here, which lets a test name an
            // instrument the library lacks.
            track->Instrument = std::make_unique<TInstrDef>("Out", family, instrument);
            layout.Tracks.Add(std::move(track));
        }
        // The count is a field of its own beside the list, so it is brought in line by hand.
        layout.TrackCount = layout.Tracks.Count();
        return result;
    }

    // Controller number -> value of the messages at tick 0 of the part.
    static std::map<int, int> ControllersAtStart(const TPart &part)
    {
        std::map<int, int> values;
        const TMidiList *msgs = nullptr;
        // With any other return value the map stays empty, so a part without such messages
        // compares unequal to expected controllers instead of being read through a null list.
        if (part.Ctrls->MsgsAt(0, msgs) == 1)
            for (int i = 0; i < msgs->Count(); ++i)
                if (msgs->Msg(i)->Status == 176)
                    values[msgs->Msg(i)->Data1] = msgs->Msg(i)->Data2;
        return values;
    }

    // Declared before the library, so it is constructed first and destroyed last: the library is
    // already gone when the guard's destructor runs.
    InstrStateGuard guard;
    std::unique_ptr<TInstrLib> library;
};

TEST_F(Templates, ATemplateTrackIsNamedByItsNumberWithAChannelUpTo14)
{
    // The channel is the number less one up to track 14 (channel 13), while track 15 falls back to
    // channel 0. Of these tracks only the first starts with chords and lyrics on.
    const struct {
        int number;
        uint8_t channel;
        bool chordsAndLyrics;
    } cases[] = {{1, 0, true}, {2, 1, false}, {14, 13, false}, {15, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const TLayoutTrackObject track(c.number);
        EXPECT_EQ(track.Name, "Instrument " + std::to_string(c.number));
        EXPECT_EQ(track.MidiChannel, c.channel);
        EXPECT_EQ(track.ChordsOn, c.chordsAndLyrics);
        EXPECT_EQ(track.LyricsOn, c.chordsAndLyrics);
        EXPECT_EQ(track.Volume, 100);
        EXPECT_EQ(track.Pan, 64);
    }
    EXPECT_EQ(TLayoutTrackObject(3, "Bass").Name, "Bass");
}

TEST_F(Templates, ResetGivesOnePianoTrackOnTheCurrentDevice)
{
    TLayout layout("/songs/templates", "Band.tsnv", nullptr, library.get());
    // Tempo and track count are moved off the values expected below, so the checks show that Reset
    // sets them and does not merely leave them alone.
    layout.Tempo = 90;
    layout.TrackCount = 3;
    // The one path is split at its last slash into folder and file name, and both replace those
    // given to the constructor.
    layout.Reset("/songs/other/Quartet.tsnv");
    EXPECT_EQ(layout.Folder, "/songs/other");
    EXPECT_EQ(layout.FileName, "Quartet.tsnv");
    EXPECT_EQ(layout.Tempo, 120);
    EXPECT_EQ(layout.TrackCount, 1);
    EXPECT_EQ(layout.Title, "Title");
    EXPECT_EQ(layout.Resolution, 96);
    ASSERT_EQ(layout.Tracks.Count(), 1);
    const TLayoutTrackObject &track = *layout.Tracks.Track(0);
    EXPECT_EQ(track.Name, "Instrument 1");
    EXPECT_EQ(*track.Instrument, TInstrDef("Out", "Piano", "acoustic Grand Piano"));
    EXPECT_EQ(track.MidiChannel, 0);
}

TEST_F(Templates, ANewLayoutsTitleIsInTheLanguageInUse)
{
    // The language file is a global, so it is set aside here and put back after the loop. A failed
    // EXPECT_EQ does not leave the test, so the restore is still reached.
    std::unique_ptr<TConfigFile> saved = std::move(LanguageFile);
    for (const auto &[file, title] : {std::pair{"s_vanto_gb.cfd", "Title"}, std::pair{"s_vanto_d.cfd", "Titel"}}) {
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/" + file, LanguageFileVersion);
        LanguageFile->Load();
        // The title is picked while the layout is constructed, so a fresh one is made after each
        // language file is loaded.
        EXPECT_EQ(TLayout("/songs", "Noname.lot", nullptr, library.get()).Title, title) << file;
    }
    LanguageFile = std::move(saved);
}

TEST_F(Templates, TemplateTracksFillSongTracksFrom7On)
{
    TTapeSong song("/songs/New.tsn");
    // Track 3 lies below the range a template fills; its name and volume 77 must survive, and it
    // must get no part.
    song.Track(3)->Setup("Kept", 2, 4, 0, 77, 0, nullptr, false);
    const auto owned = Layout({{"Piano", "acoustic Grand Piano"}, {"Bass", "Finger"}, {"Kit", "Kick"}});
    TLayout &layout = *owned;
    // Only the second track's pan, reverb and volume are changed, so the other two show the
    // defaults 64, 0 and 100 beside it.
    layout.Tracks.Track(1)->Pan = 20;
    layout.Tracks.Track(1)->Reverb = 50;
    layout.Tracks.Track(1)->Volume = 90;
    // Without this the third track would have channel 2, its number less one.
    layout.Tracks.Track(2)->MidiChannel = 9;
    ApplyLayoutToSong(layout, song, *library, nullptr);

    EXPECT_EQ(song.Track(3)->TrackName, "Kept");
    EXPECT_EQ(song.Track(3)->HdrVolume, 77);
    EXPECT_EQ(song.Track(3)->Parts->Count(), 0);
    const struct {
        int trackNr;
        const char *name;
        const char *family;
        uint8_t trackType;
        uint8_t channel;
        uint8_t volume;
        int pan;
        int reverb;
    } cases[] = {
        {7, "Instrument 1", "Piano", 2, 0, 100, 64, 0},
        {8, "Instrument 2", "Bass", 2, 1, 90, 20, 50},
        {9, "Instrument 3", "Kit", 1, 9, 100, 64, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trackNr);
        const TTrackHeader &track = *song.Track(c.trackNr);
        EXPECT_EQ(track.TrackName, c.name);
        EXPECT_EQ(track.InstrDef->FamilyName, c.family);
        EXPECT_EQ(track.TrackType, c.trackType);
        EXPECT_EQ(track.MidiChannel, c.channel);
        EXPECT_EQ(track.HdrVolume, c.volume);
        EXPECT_EQ(track.Condition, 0);
        ASSERT_EQ(track.Parts->Count(), 1);
        EXPECT_EQ(track.Parts->Part(0)->PartName, "A");
        // Controller 10 is pan and 91 is reverb. The maps are compared whole, so an extra
        // controller at tick 0 fails too; the volume is expected in the track header instead.
        const std::map<int, int> expected{{10, c.pan}, {91, c.reverb}};
        EXPECT_EQ(ControllersAtStart(*track.Parts->Part(0)), expected);
    }
    // Three template tracks use up song tracks 7 to 9, so the next one must stay without a part.
    EXPECT_EQ(song.Track(10)->Parts->Count(), 0);
}

TEST_F(Templates, ADrumMapStaffMakesADrumTrack)
{
    auto savedMaps = std::move(NoteMapLibrary);   // no stored map has the number
    // Either a drum family or staff kind 8 gives track type 1. A kit instrument is kept, but the
    // melodic piano on staff kind 8 is replaced by the "Side Stick" of "GM Drumset"; with staff
    // kind 0 it stays a piano of type 2.
    const struct {
        const char *family;
        const char *instrument;
        uint8_t staffKind;
        uint8_t trackType;
        TInstrDef expected;
    } cases[] = {
        {"Kit", "Kick", 0, 1, {"Out", "Kit", "Kick"}},
        {"Kit", "Kick", 8, 1, {"Out", "Kit", "Kick"}},
        {"Piano", "acoustic Grand Piano", 8, 1, {"Out", "GM Drumset", "Side Stick"}},
        {"Piano", "acoustic Grand Piano", 0, 2, {"Out", "Piano", "acoustic Grand Piano"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.staffKind));
        TTapeSong song("/songs/New.tsn");
        const auto owned = Layout({{c.family, c.instrument}});
        owned->Tracks.Track(0)->StaffKind = c.staffKind;
        owned->Tracks.Track(0)->MapNr = 3;
        ApplyLayoutToSong(*owned, song, *library, nullptr);
        const TTrackHeader &track = *song.Track(7);
        EXPECT_EQ(track.TrackType, c.trackType);
        EXPECT_EQ(*track.InstrDef, c.expected);
    }
    // Later tests in the same process use this global too, so the maps go back.
    NoteMapLibrary = std::move(savedMaps);
}

TEST_F(Templates, AnInstrumentTheLibraryDoesNotKnowIsNotApplied)
{
    TTapeSong song("/songs/New.tsn");
    // Neither the family nor the instrument is in the fixture's library. Track 7 still gets its
    // part, but keeps the piano and volume 100 instead of taking the template's 50, and no pan or
    // reverb is written.
    const auto owned = Layout({{"Brass", "Horn"}});
    TLayout &layout = *owned;
    layout.Tracks.Track(0)->Volume = 50;
    ApplyLayoutToSong(layout, song, *library, nullptr);
    const TTrackHeader &track = *song.Track(7);
    EXPECT_EQ(track.InstrDef->FamilyName, "Piano");
    EXPECT_EQ(track.HdrVolume, 100);
    ASSERT_EQ(track.Parts->Count(), 1);
    EXPECT_TRUE(track.Parts->Part(0)->Ctrls->Empty());
}

TEST_F(Templates, MeterBarsResolutionTempoAndKeyOfTheSong)
{
    // The part's last tick is bars times ticks per bar, less one, as it starts at 0. In 3/4 at 96
    // ticks per quarter a bar has 3 * 96 = 288 ticks, so 32 bars end at 9215; 8 bars of 4/4 at 192
    // end at 8 * 768 - 1 = 6143.
    const struct {
        uint8_t numerator;
        int32_t resolution;
        int32_t bars;
        int32_t partEnd;
    } cases[] = {
        {3, 96, 32, 32 * 288 - 1},
        {4, 96, 8, 8 * 384 - 1},
        {4, 192, 8, 8 * 768 - 1},
    };
    for (const auto &c : cases) {
        // Folds both values into one number for the trace, such as 4192 for four quarters at 192.
        SCOPED_TRACE(int(c.numerator) * 1000 + c.resolution);
        TTapeSong song("/songs/New.tsn");
        const auto owned = Layout({{"Piano", "acoustic Grand Piano"}});
        TLayout &layout = *owned;
        layout.Numerator = c.numerator;
        layout.Subdivision = 2;
        layout.Resolution = c.resolution;
        layout.BarCount = c.bars;
        layout.Tempo = 88;
        layout.Key = 7;
        ApplyLayoutToSong(layout, song, *library, nullptr);
        EXPECT_EQ(song.ppQTickerRes, c.resolution);
        // Applying a template also changes the program-wide resolution, not just the song's.
        EXPECT_EQ(TickerResolution.PPQ, c.resolution);
        ASSERT_EQ(song.TaktArtList.Count(), 1);
        EXPECT_EQ(song.TaktArtList.Field(0)->FieldStyle(), MakeFieldStyle(c.numerator, 4));
        EXPECT_EQ(song.TaktArtList.Field(0)->Aufteilung, 2);
        EXPECT_EQ(song.MasterTempo, 88);
        EXPECT_EQ(song.TuneList.GetFirstKey(), 7);
        const TPart &part = *song.Track(7)->Parts->Part(0);
        EXPECT_EQ(part.PartStart, 0);
        EXPECT_EQ(part.PartEnd, c.partEnd);
    }
    // The last case leaves the global at 192, so 96 is set again for the tests that follow.
    TickerResolution.SetPPQ(96);
}

TEST_F(Templates, TheFirstScoreTakesTitlePagesScaleAndStaffGroups)
{
    TTapeSong song("/songs/New.tsn");
    const auto owned =
        Layout({{"Piano", "acoustic Grand Piano"}, {"Bass", "Finger"}, {"Piano", "acoustic Grand Piano"}});
    TLayout &layout = *owned;
    layout.Title = "Song for three";
    layout.Scale = 104;
    layout.Compactness = 7;
    layout.TopBorder = 300;
    layout.LeftBorder = 400;
    layout.Header = 500;
    layout.TitleItalic = true;
    // Ungrouping the second track cuts its link to the third: its toNext and the third's fromLast
    // are both false below.
    layout.Tracks.Track(1)->Grouped = false;
    // A hidden track still gets its entry in the print list, only with ShowTrack off, so three
    // entries are expected.
    layout.Tracks.Track(2)->Shown = false;
    ApplyLayoutToSong(layout, song, *library, nullptr);

    ASSERT_EQ(song.ArrangeList.Count(), 1);
    TScoreData &score = *song.ArrangeList.Entry(0)->Score;
    const TPrintSectionData &section = *score.PrintSection;
    EXPECT_EQ(section.Ti1, "Song for three");
    // The scale of 104 is multiplied by 0.02, which gives 2.08.
    EXPECT_DOUBLE_EQ(section.NotSize, 2.08);
    EXPECT_EQ(section.NotSpace, 1);
    EXPECT_EQ(section.FirstHH, 500);
    EXPECT_EQ(section.MTStyle, 2);
    EXPECT_EQ(score.TM, 300);
    EXPECT_EQ(score.LM, 400);

    const TPrintTrackList &tracks = *section.PrintTrackList;
    ASSERT_EQ(tracks.Count(), 3);
    // Each fromLast repeats the toNext of the row before, and the first row has none. The last row
    // keeps toNext true although no staff follows it. The first staff also has a larger yFirst
    // than the others, 85 against 65.
    const struct {
        uint8_t trackNr;
        bool fromLast, toNext, shown;
        int32_t yFirst;
    } cases[] = {
        {7, false, true, true, 85},
        {8, true, false, true, 65},
        {9, false, true, false, 65},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TPrintTrackObject &print = *tracks.Track(i);
        EXPECT_EQ(print.TrackNr, cases[i].trackNr);
        EXPECT_EQ(print.FromLast, cases[i].fromLast);
        EXPECT_EQ(print.ToNext, cases[i].toNext);
        EXPECT_EQ(print.ShowTrack, cases[i].shown);
        EXPECT_EQ(print.yFirst, cases[i].yFirst);
    }
    EXPECT_EQ(tracks.Track(0)->yNext, 140);
}

} // namespace

TEST_F(Templates, TheWizardsTranspositionChordsLyricsAndAllaBreveReachTheSong)
{
    TTapeSong song("/songs/New.tsn");
    const auto owned = Layout({{"Piano", "acoustic Grand Piano"}, {"Bass", "Finger"}});
    TLayout &layout = *owned;
    // Both halves of the meter are set to 2 for a 2/2 bar.
    layout.Numerator = layout.Denominator = 2;
    layout.OptionValue = 1;
    TLayoutTrackObject &first = *layout.Tracks.Track(0);
    TLayoutTrackObject &second = *layout.Tracks.Track(1);
    // The two tracks get opposite settings, and chords and lyrics differ within each, so a swap of
    // tracks or of the two switches would show.
    first.ChordsOn = false;
    first.LyricsOn = true;
    second.ChordsOn = true;
    second.LyricsOn = false;
    // The sign turns round on the way into the song: an offset of -12 must arrive as a
    // transposition of +12, in the track and in its print track.
    second.Offset = -12;   // the list's "+12" item
    ApplyLayoutToSong(layout, song, *library, nullptr);

    EXPECT_EQ(song.Track(7)->Transpose, 0);
    EXPECT_EQ(song.Track(8)->Transpose, 12);
    EXPECT_FALSE(song.Track(7)->ChordsOn);
    EXPECT_TRUE(song.Track(7)->LyricsOn);
    EXPECT_TRUE(song.Track(8)->ChordsOn);
    EXPECT_FALSE(song.Track(8)->LyricsOn);

    const TPrintSectionData &section = *song.ArrangeList.Entry(0)->Score->PrintSection;
    EXPECT_TRUE(section.AllaBreveOn);
    const TPrintTrackList &tracks = *section.PrintTrackList;
    ASSERT_EQ(tracks.Count(), 2);
    EXPECT_FALSE(tracks.Track(0)->Chords);
    EXPECT_TRUE(tracks.Track(0)->Lyrics);
    EXPECT_EQ(tracks.Track(0)->Transpose, 0);
    EXPECT_TRUE(tracks.Track(1)->Chords);
    EXPECT_FALSE(tracks.Track(1)->Lyrics);
    EXPECT_EQ(tracks.Track(1)->Transpose, 12);

    // The same template, still in 2/2, goes to a second song with the option off, which shows that
    // the option and not the meter alone turns alla breve on.
    TTapeSong plain("/songs/Plain.tsn");
    layout.OptionValue = 0;
    ApplyLayoutToSong(layout, plain, *library, nullptr);
    EXPECT_FALSE(plain.ArrangeList.Entry(0)->Score->PrintSection->AllaBreveOn);
}
