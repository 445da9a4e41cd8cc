// The MIDI file import dialog: the header values it shows, its options kept
// in the settings, a reading that fills the song, a file that cannot be
// read, a damaged file, cancelling a long reading, and how it looks.
#include "dialogs/songdialogs/loadsmfdlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "midifiles/smfbuilder.h"
#include "platform/canvas/recordingcanvas.h"
#include "desktoppalettes.h"
#include "support/golden.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// Writes small MIDI files into a temporary folder, opens the import dialog on them and checks the
// song, the log and the stored options. A test calls Prepare with folder, name and song, shows the
// dialog and clicks StartReadBtn, which stores the options and reads the file before the click
// returns. The reading lets events run while it works, so a timer started before the click fires
// in the middle of it; tests use this to sample the progress and to cancel. The outcome is then
// read from result(), LastResult() and the fixture's song.
const std::string BuiltProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";

// The English texts, a settings store of its own for each test, and the
// light desktop palette with an 11-point font.
class LoadSmfDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Font and palette belong to the whole application, so they are kept here and put back in
        // TearDown; otherwise later tests in the same process would run with these.
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(11);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        // The store starts without any option in it, and the dialog then shows its options
        // checked. A test that wants one off must store false before it builds the dialog.
        SettingsFile = std::make_unique<TConfigFile>(dir.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(BuiltProgramFolder + "s_vanto_gb.cfd", LanguageFileVersion);
        LanguageFile->Load();
    }
    void TearDown() override
    {
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    // Returns the bare name and not the path, because Prepare takes folder and name apart. The
    // stream closes as the method returns, so the file is complete when the dialog opens it.
    std::string Write(const std::string &name, const Bytes &bytes)
    {
        std::ofstream out(dir.path().toStdString() + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return name;
    }
    std::string Folder() const { return dir.path().toStdString() + "/"; }
    static std::vector<std::string> Log(const TLoadSMFDlg &dlg)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < dlg.WorkListBox->count(); ++i)
            lines.push_back(FromQString(dlg.WorkListBox->item(i)->text()));
        return lines;
    }
    static std::string Text(const QLabel *label) { return FromQString(label->text()); }
    // Looks at each place a reading fills: the parts of the tracks, which count from 1, the lyrics
    // and chord lists, the MIDI mark and the work score. Anything a refused or cancelled import
    // left behind there makes it false.
    static bool SongIsEmpty(const TTapeSong &song)
    {
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            if (song.Track(t)->Parts->Count() > 0)
                return false;
        return song.KaraokeList.Empty() && song.ChordList.Empty() && !song.FromMidiFile && !song.WorkScore;
    }

    QTemporaryDir dir;
    // The fixture owns the song and the dialogs get a plain pointer. Tests that open several
    // dialogs in a loop pass the same song to each, so what one leaves in it is seen by the next.
    std::unique_ptr<TTapeSong> song = std::make_unique<TTapeSong>("song.mid");

private:
    QFont savedFont_;
    QPalette savedPalette_;
    std::unique_ptr<TConfigFile> savedSettings_;
    std::unique_ptr<TConfigFile> savedLanguage_;
};

// Each track starts with the lyric "la", so notes and lyrics can be told apart when one of them is
// switched off. A note starts at once and ends 96 ticks later, so two notes run from 0 to 96 and
// from 96 to 192. The channel is joined to the status byte and must stay within 0 to 15.
TrackBuilder NoteTrack(uint8_t ch, uint8_t key, int notes)
{
    TrackBuilder t;
    t.Text(0, 0x05, "la");
    for (int n = 0; n < notes; ++n)
        t.Ev(0, {uint8_t(0x90 | ch), key, 100}).Ev(96, {uint8_t(0x80 | ch), key, 0});
    return t.End();
}

// The channel wraps after 16 tracks and the key after 40: track index 16 gets channel 0 and key
// 64, index 39 channel 7 and key 87. Keys thus stay below 128 for any number of tracks.
Bytes Format1File(int tracks, int notes)
{
    SmfBuilder file;
    file.Header(1, uint16_t(tracks), 96);
    for (int i = 0; i < tracks; ++i)
        file.Track(NoteTrack(uint8_t(i % 16), uint8_t(48 + i % 40), notes));
    return file.bytes;
}

// Closes the message box the dialog shows, and notes its text.
class MessageBoxCloser {
public:
    // The message box keeps the click that opened it from returning, so it has to be closed from a
    // timer that runs in the box's own event loop. It looks every 10 milliseconds until a box is
    // visible.
    MessageBoxCloser()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (WOXMessageDlg && WOXMessageDlg->isVisible()) {
                // The texts are noted before the box is ended, with "#" between the two lines so
                // one comparison covers both.
                text = FromQString(WOXMessageDlg->Text1->text()) + "#" + FromQString(WOXMessageDlg->Text2->text());
                WOXMessageDlg->done(1);
            }
        });
        timer_.start(10);
    }
    std::string text;

private:
    // The timer is a member and sends the signal itself, so the function that uses this object
    // cannot be called after the object is gone.
    QTimer timer_;
};

// The name of 24 characters stays as it is, while longer ones become three dots and their last 25
// characters. A name of 25 therefore gains the dots without losing a character, and one of 30
// loses its first five, "01234".
TEST(LoadSmfDlgNames, LongFileNamesShowTheirEnd)
{
    EXPECT_EQ(ShortSmfFileName("abcdefghijklmnopqrstu.mid"), "...abcdefghijklmnopqrstu.mid");   // 25
    EXPECT_EQ(ShortSmfFileName("abcdefghijklmnopqrst.mid"), "abcdefghijklmnopqrst.mid");         // 24
    EXPECT_EQ(ShortSmfFileName("0123456789abcdefghijklmnopqrst"), "...56789abcdefghijklmnopqrst");   // 30
}

TEST_F(LoadSmfDlgTest, TheFileNameLosesItsFrontOnlyWhereTheFieldHasNoRoom)
{
    // 120 letters in front are far more than the field can hold, while the ending stays short
    // enough to be shown whole.
    const std::string name = Write(std::string(120, 'x') + " the end.mid", Format1File(1, 1));
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), name, song.get());
    const QString shown = dlg.NameOut->text();
    EXPECT_TRUE(shown.startsWith(QChar(0x2026)) && shown.endsWith(" the end.mid")) << Text(dlg.NameOut);
    EXPECT_LE(dlg.NameOut->fontMetrics().horizontalAdvance(shown), dlg.NameOut->contentsRect().width());
    EXPECT_EQ(dlg.NameOut->toolTip(), ToQString(name));
    // A wider field shows more of it, up to the whole name.
    dlg.show();
    // Resized while visible, so the resize event arrives at once and the text is worked out anew.
    // The full name has to come from what the dialog kept, as the shown text had already lost its
    // front.
    dlg.NameOut->resize(4000, dlg.NameOut->height());
    EXPECT_EQ(Text(dlg.NameOut), name);
}

TEST_F(LoadSmfDlgTest, PrepareShowsTheHeaderValues)
{
    const std::string name = Write("a song with a long name.kar", Format1File(3, 1));
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), name, song.get());
    EXPECT_EQ(Text(dlg.NameOut), name);   // whole where the field has room
    EXPECT_EQ(Text(dlg.FormatOut), "1");
    EXPECT_EQ(Text(dlg.NTrackOut), "  3");
    // The six blanks make the field 8 wide only for a size of two digits; a larger test file here
    // would need fewer of them.
    EXPECT_EQ(Text(dlg.SizeOut), "      " + std::to_string(Format1File(3, 1).size()));   // 8 wide
    EXPECT_EQ(Text(dlg.ppQOut), "96");
    EXPECT_TRUE(dlg.KaraokeFile());
    EXPECT_TRUE(dlg.Options().Read.KaraokeFile);
    EXPECT_EQ(FromQString(dlg.windowTitle()), "Import MIDI File");

    TLoadSMFDlg other;
    // Five letters that are no MIDI header: Prepare has to leave the fields empty and not fail.
    other.Prepare(Folder(), Write("text.mid", {'h', 'e', 'l', 'l', 'o'}), song.get());
    EXPECT_EQ(Text(other.NameOut), "");
    EXPECT_EQ(Text(other.FormatOut), "");
    EXPECT_FALSE(other.KaraokeFile());
}

TEST_F(LoadSmfDlgTest, OptionsComeFromTheSettingsAndAreStoredWhenReading)
{
    // Stored before the dialog is built, as the check boxes are expected to show these values from
    // the start. 1813 belongs to the lyrics and 1821 to DeleteInfoLyrics.
    SettingsFile->SetBoolean(1813, false);
    SettingsFile->SetBoolean(1821, false);
    TLoadSMFDlg dlg;
    EXPECT_TRUE(dlg.LoadNotes->Checked());
    EXPECT_FALSE(dlg.LoadLyrics->Checked());
    EXPECT_FALSE(dlg.DeleteInfoLyrics->Checked());
    EXPECT_FALSE(dlg.Options().Read.LoadLyrics);
    EXPECT_FALSE(dlg.Options().DeleteInfoLyrics);

    dlg.Prepare(Folder(), Write("s.mid", Format1File(1, 1)), song.get());
    dlg.show();
    // One option goes from on to off and the other from off to on, so both directions are seen in
    // the settings afterwards.
    QTest::mouseClick(dlg.LoadNotes, Qt::LeftButton);
    QTest::mouseClick(dlg.LoadLyrics, Qt::LeftButton);
    EXPECT_FALSE(dlg.LoadNotes->Checked());
    QTest::mouseClick(dlg.StartReadBtn, Qt::LeftButton);
    struct Stored {
        int32_t id;
        bool value;
    } stored[] = {{1812, false}, {1813, true}, {1814, true}, {1815, true}, {1816, true},
                  {1817, true},  {1818, true}, {1819, true}, {1820, true}, {1821, false}};
    // The default passed in is the opposite of the expected value, so an option that was never
    // stored fails the check and does not pass by chance.
    for (const Stored &s : stored)
        EXPECT_EQ(SettingsFile->GetBoolean(s.id, !s.value), s.value) << s.id;
    EXPECT_TRUE(song->KaraokeList.Count() == 1);   // lyrics read, notes not
    // The file's first track goes to song track 2. Its part exists even with the notes switched
    // off; the part's note list is what stays empty.
    EXPECT_TRUE(song->Track(2)->Parts->Part(0)->Notes->Empty());
}

TEST_F(LoadSmfDlgTest, ReadingFillsTheSongAndClosesWithOk)
{
    const std::string name = Write("three.mid", Format1File(3, 2));
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), name, song.get());
    dlg.show();
    QTest::mouseClick(dlg.StartReadBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    // isHidden tells that the button itself was hidden. Its isVisible would be false in any case,
    // since the dialog around it has closed.
    EXPECT_TRUE(dlg.CancelBtn->isHidden());
    EXPECT_EQ(dlg.PercentBar->value(), 100);
    // The three file tracks land on song tracks 2, 3 and 4.
    for (int t : {2, 3, 4})
        EXPECT_EQ(song->Track(t)->Parts->Count(), 1) << t;
    EXPECT_TRUE(song->FromMidiFile);
    EXPECT_NE(song->WorkScore, nullptr);
    const std::vector<std::string> log = Log(dlg);
    // Three tracks in the file give four lines, the last one for track 4 with size 0. A wrong
    // count ends the test here because log[3] is read below.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].substr(0, 9), "Track:  1");
    EXPECT_EQ(log[3], "Track:  4     Size:     0");
    EXPECT_EQ(dlg.WorkListBox->currentRow(), 3);
}

TEST_F(LoadSmfDlgTest, ProgressAndLogAreShownWhileReading)
{
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), Write("ten.mid", Format1File(10, 20)), song.get());
    dlg.show();
    std::vector<int> percents;
    std::vector<int> logLines;
    QTimer sampler;
    // With an interval of 0 the timer fires whenever the reading lets events run, so each tick is
    // a look at the dialog in the middle of its work.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Ticks outside the reading are dropped, as the buttons and options have other states
        // then.
        if (!dlg.Reading())
            return;
        percents.push_back(dlg.PercentBar->value());
        logLines.push_back(dlg.WorkListBox->count());
        EXPECT_FALSE(dlg.StartReadBtn->isEnabled());
        EXPECT_FALSE(dlg.LoadNotes->isEnabled());
        EXPECT_TRUE(dlg.CancelBtn->isEnabled());
    });
    sampler.start(0);
    QTest::mouseClick(dlg.StartReadBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Shows that events did run during the reading; front() and back() below also need at least
    // one sample.
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // A bar that jumped from 0 to 100 would be sorted as well, so at least one value in between is
    // asked for.
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }));
    EXPECT_GT(logLines.back(), logLines.front());   // a line for each track chunk as it is read
}

TEST_F(LoadSmfDlgTest, MissingOrUnreadableFileIsReportedAndTheDialogStaysOpen)
{
    // Two ways to fail: a file that does not exist, and one that opens but has no bytes.
    for (const std::string &name : {std::string("gone.mid"), Write("empty.mid", {})}) {
        TLoadSMFDlg dlg;
        dlg.Prepare(Folder(), name, song.get());
        dlg.show();
        // Has to exist before the click, because the message box opens inside the click and holds
        // it until the box is closed.
        MessageBoxCloser closer;
        QTest::mouseClick(dlg.StartReadBtn, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible()) << name;
        EXPECT_NE(dlg.result(), QDialog::Accepted) << name;
        EXPECT_TRUE(dlg.LastResult().Refused) << name;
        EXPECT_EQ(closer.text, "The file could not be read.#" + name);
        // Log(dlg).back() needs at least one line, so an empty log ends the test here.
        ASSERT_FALSE(Log(dlg).empty()) << name;
        EXPECT_EQ(Log(dlg).back(), dlg.LastResult().Messages.back().Text) << name;
        EXPECT_FALSE(dlg.CancelBtn->isHidden()) << name;
        // The song is shared by both rounds, so a refused file must leave nothing in it for the
        // next one either.
        EXPECT_TRUE(SongIsEmpty(*song)) << name;
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << name;
    }
}

TEST_F(LoadSmfDlgTest, DamagedFileShowsItsMessagesBeforeTheSongIsTaken)
{
    Bytes bytes = Format1File(1, 1);
    bytes.resize(bytes.size() - 3);   // the end-of-track cut off inside
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), Write("cut.mid", bytes), song.get());
    dlg.show();
    QTest::mouseClick(dlg.StartReadBtn, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.LastResult().Truncated);
    EXPECT_EQ(Log(dlg).back(), dlg.LastResult().Messages.back().Text);
    // A damaged file takes two clicks. The first reads what is there and leaves the dialog open
    // with its messages, with the button now reading "OK"; the second accepts the song already
    // read.
    EXPECT_EQ(dlg.StartReadBtn->Caption(), "OK");
    EXPECT_FALSE(dlg.CancelBtn->isHidden());
    EXPECT_EQ(song->Track(2)->Parts->Count(), 1);
    QTest::mouseClick(dlg.StartReadBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(song->Track(2)->Parts->Count(), 1);   // not read a second time
}

TEST_F(LoadSmfDlgTest, CancelDuringTheReadingLeavesAnEmptySong)
{
    enum class Way { CancelButton, Escape, CloseBox };
    for (Way way : {Way::CancelButton, Way::Escape, Way::CloseBox}) {
        TLoadSMFDlg dlg;
        // 40 tracks of 60 notes keep the reading busy long enough for a queued event to arrive
        // before it is done.
        dlg.Prepare(Folder(), Write("long.mid", Format1File(40, 60)), song.get());
        dlg.show();
        bool pressedWhileReading = false;
        // Queued before the click and run when the reading first lets events through. The flag
        // records whether the reading was under way, so a cancel that came too early or too late
        // fails the test by itself.
        QTimer::singleShot(0, &dlg, [&] {
            pressedWhileReading = dlg.Reading();
            switch (way) {
            case Way::CancelButton: QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton); break;
            case Way::Escape: QTest::keyClick(&dlg, Qt::Key_Escape); break;
            case Way::CloseBox: dlg.close(); break;
            }
        });
        QTest::mouseClick(dlg.StartReadBtn, Qt::LeftButton);
        EXPECT_TRUE(pressedWhileReading) << int(way);
        EXPECT_TRUE(dlg.LastResult().Cancelled) << int(way);
        // All three ways have to end alike, with the cancelled reading closing the dialog as
        // rejected, so that the caller does not take the song.
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << int(way);
        EXPECT_FALSE(dlg.isVisible()) << int(way);
        EXPECT_LT(dlg.PercentBar->value(), 100) << int(way);
        EXPECT_TRUE(SongIsEmpty(*song)) << int(way);
    }
}

TEST_F(LoadSmfDlgTest, TheKeyboardAloneSetsEveryOptionAndStartsTheImport)
{
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), Write("keys.mid", Format1File(2, 2)), song.get());
    dlg.show();
    // Focus and accelerators work in the active window, so without this wait the keys below could
    // go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Tab runs through the ten options in the order of the form; the space
    // bar turns each off as a click would, and tells the same events.
    TC2_CheckBox *const options[] = {dlg.LoadNotes,  dlg.LoadLyrics,     dlg.LoadChords, dlg.LoadPrgChange,
                                     dlg.LoadPitchWheel, dlg.LoadCtrl,   dlg.LoadSysex,  dlg.LoadMetaEvents,
                                     dlg.LyricTabs,  dlg.DeleteInfoLyrics};
    std::vector<std::string> events;
    for (TC2_CheckBox *box : options) {
        // The box is captured by value because the loop variable ends with each round, while the
        // list of events is shared by all the handlers.
        QObject::connect(box, &TC2_CheckBox::OnClick, [&events, box] { events.push_back(box->Caption() + " click"); });
        QObject::connect(box, &TC2_CheckBox::OnChange, [&events, box] { events.push_back(box->Caption() + " change"); });
    }
    for (TC2_CheckBox *box : options) {
        // Stops at the first wrong focus, since the following keys would otherwise reach another
        // control and blur the cause.
        ASSERT_EQ(QApplication::focusWidget(), box) << box->Caption();
        ASSERT_TRUE(box->Checked()) << box->Caption();
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_FALSE(box->Checked()) << box->Caption();
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // Ten boxes with a click and a change each make 20 events, and the click comes before the
    // change.
    EXPECT_EQ(events.size(), 20u);
    EXPECT_EQ(events.front(), "&Notes click");
    EXPECT_EQ(events[1], "&Notes change");
    EXPECT_EQ(QApplication::focusWidget(), dlg.WorkListBox);
    // Shift+Tab goes back; the accelerators reach any option from anywhere.
    QTest::keyClick(dlg.WorkListBox, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg.DeleteInfoLyrics);
    // Alt+N is the accelerator marked in "&Notes". It switches the option back on and takes the
    // focus along, although the focus was on another box.
    QTest::keyClick(dlg.DeleteInfoLyrics, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(dlg.LoadNotes->Checked());
    EXPECT_EQ(QApplication::focusWidget(), dlg.LoadNotes);
    QTest::keyClick(dlg.LoadNotes, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(dlg.LoadChords->Checked());
    // Back to the log, then the buttons: Import, Cancel, Help.
    dlg.WorkListBox->setFocus();
    QTest::keyClick(dlg.WorkListBox, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.StartReadBtn);
    QTest::keyClick(dlg.StartReadBtn, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.CancelBtn);
    QTest::keyClick(dlg.CancelBtn, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.HelpBtn);
    // The import's accelerator starts the reading; the dialog ends with OK.
    QTest::keyClick(dlg.HelpBtn, Qt::Key_I, Qt::AltModifier);
    // Runs the event loop until the result is there or the time is up, since the import need not
    // have ended when the key click returns.
    QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
    // Every option was switched off above and two accelerators switched notes and chords on again,
    // so 1812 and 1814 alone are stored as true.
    struct Stored {
        int32_t id;
        bool value;
    } stored[] = {{1812, true},  {1813, false}, {1814, true},  {1815, false}, {1816, false},
                  {1817, false}, {1818, false}, {1819, false}, {1820, false}, {1821, false}};
    for (const Stored &s : stored)
        EXPECT_EQ(SettingsFile->GetBoolean(s.id, !s.value), s.value) << s.id;
    EXPECT_EQ(song->Track(2)->Parts->Count(), 1);
    EXPECT_FALSE(song->Track(2)->Parts->Part(0)->Notes->Empty());   // the notes were read
    EXPECT_TRUE(song->KaraokeList.Empty());                         // the lyrics were not
}

TEST_F(LoadSmfDlgTest, TheFormGrowsWithTheDesktopFont)
{
    QFont large(QStringLiteral("Liberation Sans"));
    large.setPointSize(14);
    // Replaces the 11-point font of SetUp before the dialog is built, so that the form is laid out
    // for the larger one. TearDown puts the application's font back.
    QApplication::setFont(large);
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), Write("big.mid", Format1File(1, 1)), song.get());
    // The bound is 540 * 3 / 2 = 810 pixels.
    EXPECT_GT(dlg.width(), 540 * 3 / 2);
    // Each option's caption fits its box, and the boxes stay inside their group.
    for (TC2_CheckBox *box : {dlg.LoadSysex, dlg.DeleteInfoLyrics, dlg.LyricTabs}) {
        const QFontMetrics metrics(box->font());
        EXPECT_GE(box->height(), metrics.height() + 6) << box->Caption();
        // The "&" marks the accelerator and is not drawn as a character, so it is taken out before
        // the caption is measured.
        EXPECT_GE(box->width(), 18 + metrics.horizontalAdvance(ToQString(box->Caption()).remove(QLatin1Char('&'))))
            << box->Caption();
        // The box's geometry counts from its parent's corner, so its right edge can be compared
        // with the parent's width directly.
        EXPECT_LE(box->geometry().right(), box->parentWidget()->width()) << box->Caption();
    }
}

TEST_F(LoadSmfDlgTest, ControlsMatchTheGoldenRecording)
{
    TLoadSMFDlg dlg;
    dlg.Prepare(Folder(), Write("look.mid", Format1File(2, 1)), song.get());
    dlg.show();
    (void)QTest::qWaitForWindowExposed(&dlg);
    TRecording_Canvas canvas;
    // Notes each control's place in the dialog's own coordinates, since the controls sit inside
    // groups. A control that moves or changes size then shows in the recording even when its
    // painting stays the same.
    auto place = [&](const char *name, QWidget *control) {
        const QPoint at = control->mapTo(&dlg, QPoint(0, 0));
        canvas.Note(std::string(name) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                    std::to_string(control->width()) + "x" + std::to_string(control->height()));
    };
    // The order of these lists is the order of the recording, so moving an entry changes the
    // golden text. The first pair spells its type out, and the other entries are converted to it.
    for (auto [name, box] : {std::pair<const char *, TC2_WOXGroupBox *>{"GroupBox1", dlg.GroupBox1},
                             {"GroupBox2", dlg.GroupBox2},
                             {"GroupBox4", dlg.GroupBox4},
                             {"GroupBox3", dlg.GroupBox3}}) {
        place(name, box);
        // Paints straight onto the recording canvas, so the text holds the drawing calls and not
        // the pixels of a screen.
        box->Paint(canvas);
    }
    for (auto [name, box] : {std::pair<const char *, TC2_CheckBox *>{"LoadNotes", dlg.LoadNotes},
                             {"LoadLyrics", dlg.LoadLyrics},
                             {"LoadChords", dlg.LoadChords},
                             {"LoadPrgChange", dlg.LoadPrgChange},
                             {"LoadPitchWheel", dlg.LoadPitchWheel},
                             {"LoadCtrl", dlg.LoadCtrl},
                             {"LoadSysex", dlg.LoadSysex},
                             {"LoadMetaEvents", dlg.LoadMetaEvents},
                             {"LyricTabs", dlg.LyricTabs},
                             {"DeleteInfoLyrics", dlg.DeleteInfoLyrics}}) {
        place(name, box);
        box->Paint(canvas);
    }
    for (auto [name, button] : {std::pair<const char *, TC2_BitBttn *>{"StartReadBtn", dlg.StartReadBtn},
                                {"CancelBtn", dlg.CancelBtn},
                                {"HelpBtn", dlg.HelpBtn}}) {
        place(name, button);
        button->Paint(canvas);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/load_smf_dialog.txt"));
    // To look at: SONAVIA_SAVE_GRABS=folder writes the dialog as it shows.
    if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        dlg.grab().save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + QStringLiteral("/load_smf_dialog.png"));
}

} // namespace
