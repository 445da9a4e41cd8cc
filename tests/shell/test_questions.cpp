// Every question the program asks about unsaved work, closed with Escape or
// the box's close button: nothing closes, the song stays open and unsaved and
// its work file stays. Help > About and the commands not offered yet.
#include "shellfixture.h"
#include "boxkeys.h"
#include "modaldriver.h"

#include "controls/buttons/speedbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "shell/main/runprogram.h"
#include "shell/song/songwindow.h"
#include "song/instruments/instrlib.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include <functional>

class Questions : public ShellTest {
protected:
    // A real song opened through the program's open path, changed through the
    // song window (its tempo) and backed up to its work file.
    TTapeSong &OpenChangedSong(const char *midi = "bach_846.mid", const char *name = "one.tsn")
    {
        const std::string path = MakeSongFile(midi, name);
        EXPECT_TRUE(window_->OpenFile(path));
        TTapeSong &song = HeldSong();
        window_->ShowTempo(song.TempoAt(0) + 7, true);
        EXPECT_TRUE(song.Modified);
        window_->Backups().Autosave();
        EXPECT_TRUE(QFileInfo::exists(ToQString(song.WorkFileName)));
        return song;
    }
    // The song is open, unsaved, with its work file, and the window is up.
    void ExpectKept(const TTapeSong &song, const std::string &work)
    {
        EXPECT_TRUE(window_->isVisible());
        EXPECT_TRUE(QFileInfo::exists(ToQString(work))) << "its work file stays";
        ASSERT_GE(session_->Songs().IndexOf(&song), 0) << "the song stays open";
        EXPECT_TRUE(song.Modified || song.Unsaved) << "and unsaved";
    }
};

TEST_F(Questions, EscapeAndTheCloseBoxOnEveryQuestionAboutUnsavedWorkKeepTheSongOpenAndItsWorkFile)
{
    struct TPath {
        const char *what;
        // Asks; the inputs answer the questions it asks in order, the last one
        // with the input under test.
        std::function<void(TTapeSong &song)> prepare;
        std::vector<TBoxInput> before;
        std::function<void()> ask;
    };
    int next = 0;
    const TPath paths[] = {
        {"the close button", nullptr, {}, [this] { QTest::mouseClick(window_->Button("CloseBttn"), Qt::LeftButton); }},
        {"File > Close song", nullptr, {}, [this] { window_->Action("Songschliessen")->trigger(); }},
        {"the window's close box", nullptr, {}, [this] { window_->close(); }},
        {"File > Exit", nullptr, {}, [this] { window_->Action("Programmverlassen")->trigger(); }},
        // The changed library is asked about first.
        {"the changed library at the end", [](TTapeSong &) { InstrLib->Modified = true; }, {},
         [this] { window_->close(); }},
        // No to the song, then the band structure's question.
        {"the changed band structure at the end", [](TTapeSong &song) { song.BandModified = true; },
         {TBoxInput::No}, [this] { window_->close(); }},
        // Yes: the open songs are to close; then the song's own question.
        {"closing the open songs for the next one", nullptr, {TBoxInput::Yes},
         [this, &next] {
             window_->OpenFile(MakeSongFile("clair_de_lune.mid", "next" + std::to_string(++next) + ".tsn"));
         }},
    };
    // One run: every question leaves the song open for the next one.
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    TTapeSong &song = OpenChangedSong();
    const std::string work = song.WorkFileName;
    for (const TPath &path : paths) {
        for (const TBoxInput input : {TBoxInput::Escape, TBoxInput::CloseBox}) {
            SCOPED_TRACE(std::string(path.what) + (input == TBoxInput::Escape ? ", Escape" : ", close box"));
            if (path.prepare)
                path.prepare(song);
            std::vector<TBoxInput> inputs = path.before;
            inputs.push_back(input);
            {
                TBoxKeys keys(inputs);
                path.ask();
                EXPECT_EQ(keys.Shown().size(), inputs.size());
            }
            ExpectKept(song, work);
            if (HasFailure())
                return;
            InstrLib->Modified = false;
            song.BandModified = false;
        }
    }
}

TEST_F(Questions, AQuestionAboutAnotherSongClosedWithEscapeOpensNothing)
{
    // The band-song question: into the current song, or a song of its own.
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    TTapeSong &song = OpenChangedSong();
    const std::string band = FromQString(Home("Songs/x.bsf"));
    {
        QFile file(ToQString(band));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const int before = session_->Songs().Count();
    {
        TBoxKeys keys({TBoxInput::Escape});
        EXPECT_FALSE(window_->OpenFile(band));
        EXPECT_EQ(keys.Shown().size(), 1u);
    }
    EXPECT_EQ(session_->Songs().Count(), before);
    EXPECT_EQ(&window_->SongWindow()->Song(), &song);
}

TEST_F(Questions, AboutShowsTheProgramsVersionOverTheSongAndCommandsNotOfferedAreOff)
{
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    TTapeSong &song = OpenChangedSong();
    {
        TBoxKeys keys({TBoxInput::Yes});
        window_->Action("ProgrammInfo")->trigger();
        ASSERT_EQ(keys.Shown().size(), 1u);
        EXPECT_NE(keys.Shown()[0].find(ProgramVersion()), std::string::npos) << keys.Shown()[0];
    }
    ASSERT_NE(window_->SongWindow(), nullptr) << "the song stays shown";
    EXPECT_EQ(&window_->SongWindow()->Song(), &song);
    EXPECT_EQ(window_->StartForm(), nullptr);

    // The start window and the commands that would only say they are not offered.
    for (const char *name : {"ShowStartDlg", "StimmenSplitMenu", "HarmonikaMap", "RecordingEinstellungen",
                             "Harmoniser", "GlobalesFadeOut", "Export_Fvp_Player"})
        EXPECT_FALSE(window_->Action(name)->isEnabled()) << name;
    // The arrangement menu's split, with one arrangement or several.
    QMenu *menu = window_->ScoreMenu();
    window_->RebuildScoreMenu(song);
    EXPECT_FALSE(menu->findChild<QAction *>(QStringLiteral("ArrangesplittenMenu"))->isEnabled());
}

// A song imported from a MIDI file or a MusicXML score holds no more than its
// file: closed unchanged it goes without a question; changed, it asks.
TEST_F(Questions, AnImportedSongClosedUnchangedAsksNothingAndChangedAsksToBeSaved)
{
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    QDir().mkpath(Home("Music"));
    const std::string midi = FromQString(Home("Music/hymn.mid"));
    ASSERT_TRUE(QFile::copy(ToQString(ScoresData("choir_hymn.mid")), ToQString(midi)));
    const std::string xml = FromQString(Home("Music/score.xml"));
    {
        QFile file(ToQString(xml));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-timewise version=\"3.1\">\n"
                   "<measure number=\"1\">\n<part id=\"P1\">\n"
                   "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>\n"
                   "</part>\n</measure>\n</score-timewise>\n");
    }
    struct TCase {
        const char *What;
        std::string Path;
        bool Changed;
    };
    const TCase cases[] = {
        {"a MIDI file, unchanged", midi, false},
        {"a MusicXML score, unchanged", xml, false},
        {"a MIDI file, its tempo changed", midi, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        {
            TModalDriver driver({ImportMidi()});
            ASSERT_TRUE(window_->OpenFile(c.Path));
        }
        TTapeSong &song = HeldSong();
        EXPECT_FALSE(window_->Button("SaveBttn")->isEnabled() && !c.Changed) << "nothing to save";
        if (c.Changed)
            window_->ShowTempo(song.TempoAt(0) + 3, true);
        TBoxKeys keys({TBoxInput::No});
        QTest::mouseClick(window_->Button("CloseBttn"), Qt::LeftButton);
        EXPECT_EQ(keys.Shown().size(), c.Changed ? 1u : 0u);
        EXPECT_EQ(session_->Songs().Count(), 0);
    }
}
