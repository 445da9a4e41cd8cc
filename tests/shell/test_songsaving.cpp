// Saving through the program's own save path: an imported song saved with
// Save as reopens with the same pages, and a song kept in the binary form
// asks before a save would lose values, Cancel and Escape keeping the file.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/messagedlg.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "scoreeditor/pageoutput.h"
#include "support/fixedmetrics.h"

#include <QDir>
#include <QFile>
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

bool HoldsTextForm(const std::string &bytes) { return bytes.starts_with("<WOX Song>"); }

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
        std::string error;
        TTapeSong *song = session_->OpenFile(path, error);
        EXPECT_TRUE(song) << error;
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

TEST_F(SongSaving, AnImportedSongSavedAsReopensWithTheSamePages)
{
    for (const char *name : {"bach_846.mid", "concerto_for_orchestra_1.mid"}) {
        SCOPED_TRACE(name);
        TTapeSong *song = Open(ScoresData(name));
        ASSERT_TRUE(song);
        const std::vector<std::string> pages = RecordedPages(*song);
        const int printed = WriteArrangementsPdf(*song, {0}, FromQString(Home("before.pdf")));
        const std::string path = FromQString(Home("Songs/")) + name + ".tsn";
        {
            TBoxAnswers none({});
            TModalDriver driver({ChooseFile(path)});
            window_->RunCommand("SaveAsMenu");
            EXPECT_TRUE(driver.Done());
            EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
        }
        // The form the dialog's "Song (*.tsn)" names keeps the whole song.
        ASSERT_TRUE(HoldsTextForm(ReadFileBytes(path)));
        EXPECT_EQ(song->SongName, path);
        EXPECT_EQ(song->SaveFormat, 5);
        CloseSong();
        ASSERT_EQ(session_->Songs().Count(), 0);

        TTapeSong *reopened = Open(path);
        ASSERT_TRUE(reopened);
        const std::vector<std::string> again = RecordedPages(*reopened);
        ASSERT_EQ(again.size(), pages.size());
        for (size_t p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(again[p] == pages[p]) << "page " << p + 1;
        EXPECT_EQ(WriteArrangementsPdf(*reopened, {0}, FromQString(Home("after.pdf"))), printed);
        // Saved again where it was read from, it stays in the text form.
        reopened->Modified = true;
        window_->RunCommand("SaveMenu");
        EXPECT_TRUE(HoldsTextForm(ReadFileBytes(path)));
        CloseSong();
    }
}

// A song read from a binary file that the binary form keeps whole is saved
// in it without a question; once it holds a value the form cannot keep, Save
// names the value and asks. Yes saves in the text form, No in the binary
// form without it; Cancel and Escape leave the file byte for byte.
TEST_F(SongSaving, ASaveThatWouldLoseValuesAsksFirstAndCancelKeepsTheFile)
{
    const std::string path = FromQString(Home("Songs/binary.tsn"));
    {
        std::string error;
        TTapeSong *imported = session_->OpenFile(ScoresData("bach_846.mid"), error);
        ASSERT_TRUE(imported) << error;
        QDir().mkpath(Home("Songs"));
        SaveSongBinary(path, *imported);
        session_->Songs().CloseSong(imported);
    }
    const std::string stored = ReadFileBytes(path);
    ASSERT_TRUE(HoldsBinaryForm(stored));
    {
        TTapeSong *song = Open(path);
        ASSERT_TRUE(song);
        EXPECT_TRUE(BinaryFormLosses(*song).empty());
        song->Modified = true;
        TBoxAnswers none({});
        window_->RunCommand("SaveMenu");
        EXPECT_TRUE(none.Shown().empty()) << none.Shown().front();
        EXPECT_TRUE(HoldsBinaryForm(ReadFileBytes(path)));
        EXPECT_FALSE(song->Modified);
        CloseSong();
    }

    struct Case {
        const char *What;
        int Answer;   // 0: Escape pressed
        bool Written, Text;
    };
    const Case cases[] = {
        {"Cancel", 3, false, false},
        {"Escape", 0, false, false},
        {"Yes", 1, true, true},
        {"No", 7, true, false},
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
        EXPECT_NE(shown.find("binary.tsn"), std::string::npos) << shown;
        EXPECT_NE(shown.find("BeatStyle"), std::string::npos) << shown;
        const std::string bytes = ReadFileBytes(path);
        if (!c.Written) {
            EXPECT_TRUE(bytes == stored);
            EXPECT_TRUE(song->Modified);
            song->Modified = false;
            CloseSong();
            continue;
        }
        EXPECT_FALSE(song->Modified);
        EXPECT_EQ(HoldsTextForm(bytes), c.Text);
        EXPECT_EQ(HoldsBinaryForm(bytes), !c.Text);
        EXPECT_EQ(song->SaveFormat, c.Text ? 5 : 4);
        CloseSong();
        std::unique_ptr<TTapeSong> back;
        ASSERT_TRUE(OpenSongFile(path, back, false));
        EXPECT_EQ(back->BeatStyle, c.Text ? beatStyle : 0);
    }
}
