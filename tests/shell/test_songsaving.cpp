// Saving through the program's own save path: an imported song saved with
// Save as is written in the text form, and a song kept in the binary form
// asks before it is saved in another form, Cancel and Escape keeping the file.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/dialogs/messagedlg.h"
#include "dialogs/songdialogs/loadsmfdlg.h"
#include "document/files/bandsongfiles.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "scoreeditor/output/pageoutput.h"
#include "shell/song/songwindow.h"
#include "song/document/banddata.h"
#include "support/fixedmetrics.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Every page of the song's first arrangement as the recording surface
// records it.
std::vector<std::string> RecordedPages(TTapeSong &song)
{
    const TPageOutput output(song, 0);
    std::vector<std::string> pages;
    for (int p = 0; p < output.PageCount(); ++p) {
        TFixedMetricsRecording canvas;
        output.PaintPageTo(canvas, p);
        pages.push_back(canvas.Text());
    }
    return pages;
}

// The first line in which two recordings differ, both sides.
std::string FirstRecordedDifference(const std::string &a, const std::string &b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return {};
    const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    const auto line = [&](const std::string &s) { return s.substr(from, s.find('\n', from) - from); };
    return ":\n" + line(a) + "\n" + line(b);
}

bool HoldsTextForm(const std::string &bytes) { return StartsAsSongText(bytes); }

// The text form after its SongName line: the file's name as the song had it
// when written.
std::string AfterSongName(const std::string &bytes)
{
    const size_t name = bytes.find("SongName=");
    return name == std::string::npos ? bytes : bytes.substr(bytes.find('\n', name));
}

bool HoldsBinaryForm(const std::string &bytes)
{
    return bytes.size() >= 2 && (uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8)) == FileHeaderMagic;
}

// Presses Escape in the program's message box when it comes up and keeps
// its text.
class TEscapeFromBox {
public:
    TEscapeFromBox() : timer_(new QTimer)
    {
        QObject::connect(timer_, &QTimer::timeout, [this] {
            TWOXMessageDlg *box = WOXMessageDlg;
            if (!box || !box->isVisible() || box->property("escaped").toBool())
                return;
            box->setProperty("escaped", true);
            shown = FromQString(box->Text1->text() + "#" + box->Text2->text());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        timer_->start(5);
    }
    ~TEscapeFromBox() { delete timer_; }
    std::string shown;

private:
    QTimer *timer_;
};

} // namespace

class SongSaving : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        window_->show();
    }
    TTapeSong *Open(const std::string &path)
    {
        const TOpenResult opening = session_->OpenFile(path);
        TTapeSong *song = opening.Song;
        EXPECT_TRUE(song) << opening.Error;
        if (song)
            window_->ShowSong(*song);
        return song;
    }
    void CloseSong()
    {
        TBoxAnswers none({});
        window_->RunCommand("Songschliessen");
        EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
    }
};

// Save as of an imported song writes the text form without a question;
// closed and opened again, the song shows the same pages and prints as many,
// holds what was saved (saved again, the same bytes), and Save keeps it in
// that form. The songs: keyboards, a choir with and without its words (a
// choir without words is one by its voices' program), an orchestra, a band
// and drums, each imported through the import dialog.
TEST_F(SongSaving, AnImportedSongSavedAsReopensWithTheSamePages)
{
    struct TCase {
        const char *File;
        bool Lyrics;
    };
    const TCase cases[] = {
        {"bach_846.mid", true},         {"the_entertainer.mid", true}, {"choir_hymn.mid", true},
        {"choir_hymn.mid", false},      {"popsong.kar", true},         {"drum_groove.mid", true},
        {"concerto_for_orchestra_1.mid", true},
    };
    QDir().mkpath(Home("Music"));
    QDir().mkpath(Home("Songs"));
    for (const TCase &c : cases) {
        const std::string file(c.File);
        // Names no other is the start of: the file dialog completes what is typed.
        const std::string stem = (c.Lyrics ? "" : "wordless_") + file.substr(0, file.find('.'));
        SCOPED_TRACE(stem);
        const std::string midi = FromQString(Home("Music/")) + stem + file.substr(file.find('.'));
        ASSERT_TRUE(QFile::copy(ToQString(ScoresData(c.File)), ToQString(midi)));
        {
            TModalDriver driver({[&c](QWidget &dialog) {
                auto &import = dynamic_cast<TLoadSMFDlg &>(dialog);
                if (import.LoadLyrics->Checked() != c.Lyrics)
                    QTest::mouseClick(import.LoadLyrics, Qt::LeftButton);
                for (int i = 0; i < 2 && import.isVisible(); ++i)
                    QTest::mouseClick(import.StartReadBtn, Qt::LeftButton);
            }});
            ASSERT_TRUE(window_->OpenFile(midi));
        }
        TTapeSong *song = &HeldSong();
        const std::vector<std::string> pages = RecordedPages(*song);
        const int printed = WriteArrangementsPdf(*song, {0}, FromQString(Home("before.pdf")));
        const std::string path = FromQString(Home("Songs/")) + stem + ".tsn";
        {
            TBoxAnswers none({});
            TModalDriver driver({ChooseFile(path)});
            window_->RunCommand("SaveAsMenu");
            EXPECT_TRUE(driver.Done());
            EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
        }
        // The form the dialog's "Song (*.tsn)" names keeps the whole song.
        const std::string saved = ReadFileBytes(path);
        ASSERT_TRUE(HoldsTextForm(saved));
        EXPECT_EQ(song->SongName, path);
        EXPECT_EQ(song->SaveFormat, 5);
        EXPECT_TRUE(BinaryFormLosses(*song).size() > 0) << "the binary form would have lost values";
        CloseSong();
        ASSERT_EQ(session_->Songs().Count(), 0);

        ASSERT_TRUE(window_->OpenFile(path));
        TTapeSong *reopened = &HeldSong();
        const std::vector<std::string> shown = RecordedPages(*reopened);
        ASSERT_EQ(shown.size(), pages.size());
        for (size_t p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(shown[p] == pages[p]) << "page " << p + 1 << FirstRecordedDifference(pages[p], shown[p]);
        EXPECT_EQ(WriteArrangementsPdf(*reopened, {0}, FromQString(Home("after.pdf"))), printed);
        std::unique_ptr<TTapeSong> fresh;
        ASSERT_TRUE(OpenSongFile(path, fresh, false));
        SaveSongText(path, *fresh, 0);
        EXPECT_TRUE(AfterSongName(ReadFileBytes(path)) == AfterSongName(saved));
        // Saved again where it was read from, it stays in the text form.
        reopened->Modified = true;
        {
            TBoxAnswers none({});
            window_->RunCommand("SaveMenu");
            EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
        }
        EXPECT_TRUE(HoldsTextForm(ReadFileBytes(path)));
        EXPECT_FALSE(reopened->Modified);
        CloseSong();
    }
}

// A song kept in the binary form is saved in it without a question while
// the form keeps it whole; once it holds a value the form cannot keep, Save
// names the value and asks. OK saves in the text form; Cancel and Escape
// leave the file byte for byte.
TEST_F(SongSaving, ASaveThatWouldLoseValuesAsksFirstAndCancelKeepsTheFile)
{
    const std::string path = FromQString(Home("Songs/binary.tsn"));
    QDir().mkpath(Home("Songs"));
    {
        const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
        TTapeSong *imported = opening.Song;
        ASSERT_TRUE(imported) << opening.Error;
        SaveSongBinary(path, *imported);
        session_->Songs().CloseSong(imported);
    }
    const std::string stored = ReadFileBytes(path);
    ASSERT_TRUE(HoldsBinaryForm(stored));

    struct Case {
        const char *What;
        int Answer;   // 0: Escape pressed
        bool Written;
    };
    const Case cases[] = {
        {"Cancel", 3, false},
        {"Escape", 0, false},
        {"OK", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        WriteFileAtomically(path, stored);
        TTapeSong *song = Open(path);
        ASSERT_TRUE(song);
        const uint8_t beatStyle = song->BeatStyle == 2 ? 3 : 2;
        song->BeatStyle = beatStyle;   // a value the binary form does not keep
        song->Modified = true;
        std::string shown;
        if (c.Answer == 0) {
            TEscapeFromBox escape;
            window_->RunCommand("SaveMenu");
            shown = escape.shown;
        } else {
            TBoxAnswers answers({c.Answer});
            window_->RunCommand("SaveMenu");
            ASSERT_EQ(answers.Shown().size(), 1u);
            shown = answers.Shown().front();
        }
        EXPECT_NE(shown.find("<binary.tsn>"), std::string::npos) << shown;
        EXPECT_NE(shown.find("BeatStyle"), std::string::npos) << shown;
        const std::string bytes = ReadFileBytes(path);
        if (!c.Written) {
            EXPECT_TRUE(bytes == stored);
            EXPECT_TRUE(song->Modified);
            EXPECT_EQ(song->SaveFormat, 4);
            song->Modified = false;
            CloseSong();
            continue;
        }
        EXPECT_FALSE(song->Modified);
        EXPECT_TRUE(HoldsTextForm(bytes));
        EXPECT_EQ(song->SaveFormat, 5);
        CloseSong();
        std::unique_ptr<TTapeSong> back;
        ASSERT_TRUE(OpenSongFile(path, back, false));
        EXPECT_EQ(back->BeatStyle, beatStyle);
    }
}

// Save as writes the new name into the file, in either form; a save that
// fails keeps the old name.
TEST_F(SongSaving, SaveAsStoresTheNewNameInTheFile)
{
    TTapeSong *song = Open(ScoresData("bach_846.mid"));
    ASSERT_TRUE(song);
    QDir().mkpath(Home("Songs"));
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const std::string path = FromQString(Home("Songs/")) + (mode == 1 ? "t.tsn" : "b.tsn");
        session_->AskSongFileName = [&](TTapeSong &, int) { return path; };
        ASSERT_TRUE(session_->SaveSongAs(*song, mode));
        EXPECT_EQ(song->SongName, path);
        std::unique_ptr<TTapeSong> stored;
        ASSERT_TRUE(OpenSongFile(path, stored, true));
        EXPECT_EQ(stored->SongName, path);
    }
    const std::string before = song->SongName;
    // A folder that is a file: the write fails.
    const std::string blocked = FromQString(Home("Songs/t.tsn")) + "/x.tsn";
    session_->AskSongFileName = [&](TTapeSong &, int) { return blocked; };
    EXPECT_ANY_THROW(session_->SaveSongAs(*song, 1));
    EXPECT_EQ(song->SongName, before);
}

// A band song taken into a song is saved beside it and comes back with it,
// in both song forms; the file it came from stays as it was.
TEST_F(SongSaving, TheBandSongOfASongIsSavedBesideItAndComesBackWithIt)
{
    QDir().mkpath(Home("Songs"));
    const std::string origin = FromQString(Home("sheet.bsn"));
    TBandSong sheet(0);
    sheet.Bar(2)->Chords[0].ChordText = "Dm7";
    sheet.Bar(2)->StartMarks = TBandBar::bmCoda;
    SaveBandSongFile(origin, sheet);
    const QByteArray originBytes = [&] {
        QFile file(QString::fromStdString(origin));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        TTapeSong *song = Open(ScoresData("bach_846.mid"));
        ASSERT_TRUE(song);
        TOpenOptions into;
        into.AskBandSongTarget = [] { return 1; };
        ASSERT_TRUE(session_->OpenFile(origin, into).Song);
        ASSERT_TRUE(song->BandSong);
        song->BandSong->Bar(2)->Chords[2].ChordText = "G7";   // as the band editor would
        song->BandModified = true;

        const std::string path = FromQString(Home("Songs/")) + (mode == 1 ? "text.tsn" : "binary.tsn");
        session_->AskSongFileName = [&](TTapeSong &, int) { return path; };
        ASSERT_TRUE(session_->SaveSongAs(*song, mode));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(BandSongFileBeside(path))));
        CloseSong();

        TTapeSong *again = Open(path);
        ASSERT_TRUE(again);
        ASSERT_TRUE(again->BandSong);
        EXPECT_EQ(again->BandSong->Bar(2)->Chords[0].ChordText, "Dm7");
        EXPECT_EQ(again->BandSong->Bar(2)->Chords[2].ChordText, "G7");
        EXPECT_EQ(again->BandSong->Bar(2)->StartMarks, TBandBar::bmCoda);
        EXPECT_FALSE(again->Modified);
        CloseSong();
    }
    QFile file(QString::fromStdString(origin));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), originBytes);
}
