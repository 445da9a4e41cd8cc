// Names in any script through the program's own paths: a MIDI file named in
// Cyrillic, Chinese and Polish opens through Ctrl+O, shows its names in the
// window title, the track column and the score's head, is saved as a song
// and shows them unchanged when opened again; a song kept in the binary
// form names the characters its byte texts cannot hold before it is saved.
#include "modaldriver.h"
#include "shellfixture.h"

#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/output/pageoutput.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/arrangement/trackroll.h"
#include "shell/song/songform.h"
#include "shell/song/songwindow.h"
#include "shell/song/tapeview.h"
#include "support/fixedmetrics.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString SongTitle = QStringLiteral("Песня — 歌 — Pieśń");
const QStringList TrackNames = {QStringLiteral("Скрипка — 小提琴"), QStringLiteral("Wiolonczela — Pieśń"),
                                QStringLiteral("Gęśl — Grüße")};

} // namespace

class UnicodeNamesShown : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QDir().mkpath(Home("Music"));
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeSong &Song() { return *session_->OwnSong(Form().Song()); }
    TTapeSong *Open(const std::string &path)
    {
        const TOpenResult opening = session_->OpenFile(path);
        EXPECT_TRUE(opening.Song) << opening.Error;
        if (opening.Song)
            window_->ShowSong(*opening.Song);
        return opening.Song;
    }
    void CloseSong()
    {
        TBoxAnswers none({});
        window_->RunCommand("Songschliessen");
        EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
    }
    // What the track column draws, its texts in UTF-8.
    QString TrackColumnDrawing()
    {
        window_->RunCommand("SequenzerMenu");
        auto *tape = dynamic_cast<TTapeView *>(Form().View()->Widget());
        if (!tape)
            return {};
        TTrackRoll &column = *tape->Arrangement().TrackColumn;
        TRecording_Canvas canvas(96);
        column.PaintAll(canvas);
        return QString::fromStdString(canvas.Text());
    }
    // What the score's first page draws.
    QString FirstPageDrawing()
    {
        const TPageOutput output(Song(), 0);
        TFixedMetricsRecording canvas;
        output.PaintPageTo(canvas, 0);
        return QString::fromStdString(canvas.Text());
    }
    // The names where the user meets them: the window title (the file's
    // name), each track's row (as much of the name as the row holds, cut
    // between characters) and the score's head. Returns the track column's
    // drawing.
    QString ExpectNamesShown(const QString &fileName)
    {
        EXPECT_TRUE(window_->windowTitle().contains(fileName)) << window_->windowTitle().toStdString();
        const QString column = TrackColumnDrawing();
        for (const QString &name : TrackNames)
            EXPECT_TRUE(column.contains(name.left(3))) << name.toStdString();
        EXPECT_FALSE(column.contains(QChar(0xFFFD)) || column.contains(QChar(ForeignMark)));
        EXPECT_TRUE(FirstPageDrawing().contains(SongTitle));
        return column;
    }
};

TEST_F(UnicodeNamesShown, AMidiFileNamedInThreeScriptsIsShownSavedAndShownAgainUnchanged)
{
    const QString midi = Home(QStringLiteral("Music/Песня — 歌.mid"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONAVIA_TEST_DATA "/../../document/data/unicode-names.mid"), midi));
    {
        TModalDriver driver({ChooseFile(FromQString(midi)), ImportMidi()});
        QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
    }
    ASSERT_NE(window_->SongWindow(), nullptr);
    const QString column = ExpectNamesShown(QStringLiteral("Песня — 歌"));

    const std::string saved = FromQString(Home(QStringLiteral("Music/Песня — 歌.tsn")));
    {
        TBoxAnswers none({});
        TModalDriver driver({ChooseFile(saved)});
        window_->RunCommand("SaveAsMenu");
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
    }
    const std::string bytes = ReadFileBytes(saved);
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF<WOX Song>"));
    CloseSong();

    ASSERT_TRUE(Open(saved));
    EXPECT_EQ(ExpectNamesShown(QStringLiteral("Песня — 歌.tsn")), column);
}

TEST_F(UnicodeNamesShown, SavingASongKeptInTheBinaryFormNamesTheCharactersItsByteTextsCannotHold)
{
    const std::string binary = FromQString(Home("Music/names.tsn"));
    {
        TTapeSong *imported = Open(SONAVIA_TEST_DATA "/../../document/data/unicode-names.mid");
        ASSERT_TRUE(imported);
        SaveSongBinary(binary, *imported);
        TBoxAnswers no({7});
        window_->RunCommand("Songschliessen");
    }
    const std::string stored = ReadFileBytes(binary);
    // Cancel keeps the file and the song unsaved; OK saves it in the text
    // form, whose names come back whole.
    for (const int answer : {3, 1}) {
        SCOPED_TRACE(answer);
        TTapeSong *song = Open(binary);
        ASSERT_TRUE(song);
        song->Modified = true;
        TBoxAnswers answers({answer});
        window_->RunCommand("SaveMenu");
        ASSERT_EQ(answers.Shown().size(), 1u);
        const QString shown = ToQString(answers.Shown().front());
        EXPECT_TRUE(shown.contains(QStringLiteral("П е с н я 歌 ś ń"))) << shown.toStdString();
        if (answer == 3) {
            EXPECT_TRUE(ReadFileBytes(binary) == stored);
            EXPECT_TRUE(song->Modified);
            song->Modified = false;
            CloseSong();
            continue;
        }
        EXPECT_FALSE(song->Modified);
        EXPECT_TRUE(ReadFileBytes(binary).starts_with("\xEF\xBB\xBF<WOX Song>"));
        CloseSong();
        ASSERT_TRUE(Open(binary));
        ExpectNamesShown(QStringLiteral("names.tsn"));
    }
}
