// The style instruments dialog as the user meets it: opened modally on the
// fixture style with the session's instrument library, driven by the mouse
// and by the keys in plain and in generator mode. It edits a copy: OK hands
// the settings back, Cancel leaves the style's bytes as they were, Save
// writes the style to its file and clears its modified mark.
#include "stylemodel/bandfixture.h"

#include "desktoppalettes.h"
#include "support/golden.h"

#include "controls/panels/groupbox.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "sequencer/midichannel.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"
#include "styles/windows/styleinstrumentdlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>

using namespace bandfixture;

namespace {

// A missing file gives an empty vector rather than an error, so comparing two results does not by
// itself prove that the file exists.
std::vector<uint8_t> BytesOnDisk(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Answers the channel popups that open while it lives by clicking the
// channel's button, and keeps the channels each offered.
class ChannelPopupAnswer {
public:
    // The popup is modal and holds up the click that opened it, so the answer has to come from a
    // timer running in the popup's event loop. Build this before that click. The channel counts
    // from 0.
    explicit ChannelPopupAnswer(int channel)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, channel] {
            // The cast gives null while no modal window is open or while the style dialog itself
            // is the active one, so those ticks pass without effect.
            auto *popup = qobject_cast<TMIDIChannel *>(QApplication::activeModalWidget());
            if (!popup || !popup->isVisible())
                return;
            uint16_t offered = 0;
            // Bit c stands for channel c counted from 0: if only the first and the tenth button
            // were enabled, the mask would be 0x0201.
            for (int c = 0; c < 16; ++c)
                offered |= uint16_t(popup->Button(c)->isEnabled() ? 1u << c : 0u);
            Offered.push_back(offered);
            QTest::mouseClick(popup->Button(channel), Qt::LeftButton);
            // A disabled button ignores the click and would leave the popup open for good, so it
            // is then rejected. The test goes on and fails on the channel instead of hanging.
            if (popup->isVisible())
                popup->reject();
        });
        timer_.start(5);
    }
    std::vector<uint16_t> Offered;

private:
    QTimer timer_;
};

// Closes the message boxes that open while it lives and counts them.
class BoxCloser {
public:
    // The owner is the dialog under test. It is modal too, so without the comparison with it the
    // timer would reject the dialog instead of the box above it.
    explicit BoxCloser(QWidget *owner)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, owner] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || box == owner || !box->isVisible())
                return;
            // Counted before it is closed, so the number is right by the time the call that opened
            // the box returns.
            ++Shown;
            box->reject();
        });
        timer_.start(5);
    }
    int Shown = 0;

private:
    QTimer timer_;
};

// The English texts of the program's text source in a language file in
// memory, for the pictures and the recording; none again afterwards.
class EnglishTexts {
public:
    EnglishTexts()
    {
        // The program's own texts are set aside and the destructor puts them back, so the object
        // has to live as long as any window that reads texts during the test.
        saved_ = std::move(LanguageFile);
        LanguageFile = std::make_unique<TConfigFile>(QDir::tempPath().toStdString() + "/missing-language.cfd", 1212);
        LanguageFile->Load();
        QFile source(QStringLiteral(SONAVIA_TEST_DATA "/../../../data/lang/gb.txt"));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
        while (!source.atEnd()) {
            const QString line = QString::fromUtf8(source.readLine()).remove(QLatin1Char('\n'));
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            // A line is a number, a tab and the text: "12", tab, "Volume" sets text 12. Without a
            // tab, left(-1) returns the whole line, which might itself be a number, so the tab is
            // checked along with the conversion.
            bool number = false;
            const int id = line.left(tab).toInt(&number);
            if (tab > 0 && number)
                LanguageFile->SetString(id, FromQString(line.mid(tab + 1)));
        }
    }
    ~EnglishTexts() { LanguageFile = std::move(saved_); }

private:
    std::unique_ptr<TConfigFile> saved_;
};

class StyleInstrumentDialog : public ::testing::Test {
protected:
    // The steps depend on each other: the folders and variables first, then the session that reads
    // them, then the window and the MIDI port, which need the session.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString home = dir_.path();
        for (const auto &[name, value] : std::map<std::string, QString>{
                 {"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_DATA_HOME", home + "/.local/share"},
                 {"XDG_RUNTIME_DIR", home + "/run"}, {"XDG_DOCUMENTS_DIR", home + "/Documents"}}) {
            // Null stands for a variable that was not set, and TearDown then removes it instead of
            // setting it to an empty text.
            saved_[name] = qgetenv(name.c_str());
            qputenv(name.c_str(), value.toUtf8());
        }
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.SoundFontPath.clear();
        options.Engine.MemoryPort = true;
        session_ = std::make_unique<TProgramSession>(options);
        window_ = std::make_unique<TVanto>(*session_);
        // The library's output device is tied to the port in memory, and the same port is then
        // opened as the only output with no input, so no MIDI hardware is needed.
        session_->Library()->CurrentOutDevice()->DevPort = MidiEngine()->MemoryPortNumber();
        TMidiPortSet out{};
        MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
        ASSERT_TRUE(MidiOpenPorts(out, {}, -1));

        path_ = FromQString(home) + "/fixture.sty";
        // The style is given its path and written there at once, so the tests start with a style
        // and a file that agree and can tell whether either one changed.
        style_ = FixtureStyle();
        style_->FileName = path_;
        SaveStyleFile(path_, *style_);
    }
    void TearDown() override
    {
        // The hook is static and would outlast the test, while the function a test puts there
        // refers to that test's local variables.
        TPrgChgWahlDlg::RunModal = nullptr;
        window_.reset();
        session_.reset();
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name.c_str()) : qputenv(name.c_str(), value);
    }

    // The dialog run modally as its callers run it, driven by drive while
    // it is open (rejected afterwards when drive left it open); whether the
    // style was changed.
    bool Run(bool generatorMode, const std::function<void(TStyleInstrumentDlg &)> &drive)
    {
        // RunStyleInstrumentDlg returns only when the dialog closes, so drive is called from a
        // timer inside the dialog's event loop.
        bool driven = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TStyleInstrumentDlg *>(QApplication::activeModalWidget());
            if (driven || !dialog || !dialog->isVisible())
                return;
            // Set before drive is called, because drive itself lets events run, for instance while
            // a popup is open, and the next tick would otherwise start it a second time.
            driven = true;
            (void)QTest::qWaitForWindowActive(dialog);
            drive(*dialog);
            // A failed ASSERT inside drive only leaves that function, so the dialog may still be
            // open. Without the reject the modal call would not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start(5);
        const bool changed = RunStyleInstrumentDlg(window_.get(), *style_, generatorMode, session_->Library());
        // Fails when the dialog never appeared, so that a run without any of the checks in drive
        // does not pass.
        EXPECT_TRUE(driven);
        return changed;
    }

    // The original style with an edit applied: what the dialog should hand back.
    std::unique_ptr<TStyleObject> Expected(const std::function<void(TStyleObject &)> &edit) const
    {
        auto expected = TStyleObject::CreateCopy(*style_);
        edit(*expected);
        return expected;
    }

    static const TStyleInstr &Edited(TStyleInstrumentDlg &d, int row)
    {
        // The reference points into the dialog's working copy, not into style_, and holds no
        // longer than the dialog does.
        return *d.EditedStyle()->Instruments[size_t(row)];
    }
    static void Click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    static void ClickRow(QListWidget *list, int row)
    {
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list. The row must exist and be in view.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // Sends a key to the widget with the focus, as the keyboard does.
    static void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // The key goes to whichever control has the focus, so a wrong tab order shows up as a
        // wrong edit. The assertion ends this helper only, not the test that called it.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    static void MoveHeld(QWidget *widget, QPoint to)
    {
        // The event names no button as its cause but the left one as still held, which is how Qt
        // describes a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(widget->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // The event is delivered before the call returns, so the next line of a test can already
        // check its effect.
        QApplication::sendEvent(widget, &move);
    }

    // The folder comes first among the members so that it goes last, after everything that has
    // files in it.
    QTemporaryDir dir_;
    std::map<std::string, QByteArray> saved_;
    std::unique_ptr<TProgramSession> session_;
    std::unique_ptr<TVanto> window_;
    std::string path_;
    std::unique_ptr<TStyleObject> style_;
};

TEST_F(StyleInstrumentDialog, PlainModeByMouseEditsTheCopyAtOnceAndOkHandsItBack)
{
    const std::vector<uint8_t> before = StyleFileBytes(*style_);
    // Refers to the instrument in the style itself. The checks inside the dialog use it to show
    // that the edits have not reached the style, and they stop using it before OK is clicked.
    const TStyleInstr &piano = *style_->Instruments[2];
    ASSERT_TRUE(piano.Instrument);
    // A mask of 0 from the library means no restriction here: the check after the run then expects
    // all sixteen channels, 0xFFFF.
    const uint16_t allowed = session_->Library()->ChannelMask(*piano.Instrument);
    uint8_t draggedVolume = 0;
    // Has to outlive the run, as the popup opens inside it and the offered channels are checked
    // after it. 5 is the channel shown as 6.
    ChannelPopupAnswer popups(5);
    EnglishTexts texts;   // the title's word
    const bool changed = Run(false, [&](TStyleInstrumentDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Style: Fixture"));
        EXPECT_EQ(d.SpurListe->count(), 5);
        EXPECT_EQ(d.SpurListe->currentRow(), 0);
        EXPECT_FALSE(d.StylegeneratorOptions->isVisible());
        EXPECT_TRUE(d.SpeichernBtn->isVisible());
        // With the generator options hidden the dialog is shorter, and the whole OK button must
        // still lie inside it.
        EXPECT_LT(d.OkBtn->y() + d.OkBtn->height(), d.height());

        ClickRow(d.SpurListe, 2);
        // Compares addresses: the selected instrument must be the very object in the copy, not an
        // equal one elsewhere.
        EXPECT_EQ(d.SelectedInstrument(), d.EditedStyle()->Instruments[2].get());
        EXPECT_EQ(d.EditName->text(), QStringLiteral("Piano "));
        // The button counts from 1 and the style from 0, so channel 1 in the style reads "2". The
        // panels below put a space before their text.
        EXPECT_EQ(d.MIDIChannelBttn->Caption(), "2");
        EXPECT_EQ(d.InstrumentPanel->text(), QStringLiteral(" acoustic Grand Piano"));
        EXPECT_EQ(d.FamilyPanel->text(), QStringLiteral(" Piano"));
        EXPECT_EQ(d.VolScroller->GetValue(), 100);
        EXPECT_TRUE(d.OnOffBtn->Down());

        // Off by a click: the copy at once, the style not yet.
        Click(d.OnOffBtn);
        EXPECT_FALSE(Edited(d, 2).Active);
        EXPECT_TRUE(piano.Active);

        // The volume is taken while the button is still held, at each step.
        const QRect track = d.VolScroller->rect();
        // A press a quarter of the way along moves the value there at once, well away from the
        // starting 100, so the change cannot be missed.
        QTest::mousePress(d.VolScroller, Qt::LeftButton, {}, {track.width() / 4, track.height() / 2});
        const uint8_t pressed = Edited(d, 2).Volume;
        EXPECT_EQ(pressed, d.VolScroller->GetValue());
        EXPECT_NE(pressed, 100);
        MoveHeld(d.VolScroller, {track.width() * 3 / 4, track.height() / 2});
        EXPECT_EQ(Edited(d, 2).Volume, d.VolScroller->GetValue());
        EXPECT_GT(Edited(d, 2).Volume, pressed);
        QTest::mouseRelease(d.VolScroller, Qt::LeftButton, {}, {track.width() * 3 / 4, track.height() / 2});
        // The value reached depends on the slider's width in pixels, so it is read here and not
        // written as a fixed number.
        draggedVolume = Edited(d, 2).Volume;
        // The drag is over, yet the style still has its own volume, since OK has not been clicked.
        EXPECT_EQ(piano.Volume, 100);

        // The channel popup offers the device's channels; channel 6 is taken.
        Click(d.MIDIChannelBttn);
        // The click returns only after the popup has been answered, so the new channel can be
        // checked on the next line.
        EXPECT_EQ(Edited(d, 2).Channel, 5);
        EXPECT_EQ(d.MIDIChannelBttn->Caption(), "6");
        Click(d.OkBtn);
    });
    EXPECT_TRUE(changed);
    // One popup for one click. The assertion also guards the read of the first entry below.
    ASSERT_EQ(popups.Offered.size(), 1u);
    EXPECT_EQ(popups.Offered[0], allowed ? allowed : 0xFFFF);
    const auto expected = Expected([&](TStyleObject &s) {
        s.Instruments[2]->Active = false;
        s.Instruments[2]->Volume = draggedVolume;
        s.Instruments[2]->Channel = 5;
    });
    EXPECT_EQ(StyleFileBytes(*style_), StyleFileBytes(*expected));
    EXPECT_NE(StyleFileBytes(*style_), before);
    EXPECT_TRUE(style_->Modified);
}

TEST_F(StyleInstrumentDialog, PlainModeByKeysReachesEveryControlAndEnterSaysOk)
{
    ChannelPopupAnswer popups(7);
    const bool changed = Run(false, [&](TStyleInstrumentDlg &d) {
        // The dialog starts on row 0, so one Down reaches row 1, and the remaining steps edit that
        // instrument.
        d.SpurListe->setFocus();
        Key(Qt::Key_Down);
        EXPECT_EQ(d.SpurListe->currentRow(), 1);
        EXPECT_EQ(d.EditName->text(), QStringLiteral("Bass  "));
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.EditName);
        // Selects the whole old name, so that the typed letters replace it instead of being added
        // to it.
        Key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.EditName, QStringLiteral("Low"));
        EXPECT_EQ(Edited(d, 1).Name, "Low");
        EXPECT_EQ(d.SpurListe->item(1)->text(), QStringLiteral("Low"));
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.MIDIChannelBttn);
        // Space presses the focused button. The popup opens and is answered within this call,
        // which is why the channel can be read directly after.
        Key(Qt::Key_Space);
        EXPECT_EQ(Edited(d, 1).Channel, 7);
        // The popup gone, the dialog is active again with the focus where it was.
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d);
        ASSERT_EQ(QApplication::focusWidget(), d.MIDIChannelBttn);
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.OnOffBtn);
        Key(Qt::Key_Space);
        EXPECT_FALSE(Edited(d, 1).Active);
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.InstrBttn);
        // The instrument button is passed over with Tab and not pressed, as pressing it would open
        // the picker.
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.VolScroller);
        // Each key is taken as it moves the slider.
        for (auto [key, volume] : {std::pair{Qt::Key_Right, 101}, std::pair{Qt::Key_Right, 102},
                                   std::pair{Qt::Key_Left, 101}, std::pair{Qt::Key_End, 127},
                                   std::pair{Qt::Key_Home, 0}, std::pair{Qt::Key_Right, 1}}) {
            // Each value builds on the one before, so the order of the pairs matters: from 100 to
            // 101, 102 and back to 101, then 127 at the end, 0 at the start and 1 from there. The
            // last one is the volume left when the dialog closes.
            Key(key);
            EXPECT_EQ(Edited(d, 1).Volume, volume) << key;
        }
        // The generator controls are hidden: Tab goes on to Save and the buttons.
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.SpeichernBtn);
        // The focus goes back to the list first, so that Return is given there and not on the Save
        // button.
        d.SpurListe->setFocus();
        Key(Qt::Key_Return);
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(popups.Offered.size(), 1u);
    const auto expected = Expected([](TStyleObject &s) {
        s.Instruments[1]->Name = "Low";
        s.Instruments[1]->Channel = 7;
        s.Instruments[1]->Active = false;
        s.Instruments[1]->Volume = 1;
    });
    EXPECT_EQ(StyleFileBytes(*style_), StyleFileBytes(*expected));
    EXPECT_TRUE(style_->Modified);
}

// OK after edits that end where they began hands nothing back.
TEST_F(StyleInstrumentDialog, OkWithoutADifferenceReportsNoChange)
{
    const std::vector<uint8_t> before = StyleFileBytes(*style_);
    const bool changed = Run(true, [](TStyleInstrumentDlg &d) {
        d.VolScroller->setFocus();
        // One step up and one down cancel out only below the top of the range: from 127, Right
        // would stay at 127 and Left would then give 126.
        Key(Qt::Key_Right);
        Key(Qt::Key_Left);
        Click(d.OnOffBtn);
        Click(d.OnOffBtn);
        Click(d.OkBtn);
    });
    // What counts is the difference between copy and style at OK, not whether a control was
    // touched.
    EXPECT_FALSE(changed);
    EXPECT_FALSE(style_->Modified);
    EXPECT_EQ(StyleFileBytes(*style_), before);
}

// Whichever way the dialog is left without OK, the style keeps its bytes,
// its mark and the file.
TEST_F(StyleInstrumentDialog, CancelLeavesTheStyleUntouched)
{
    struct Case {
        const char *way;
        bool generatorMode;
        std::function<void(TStyleInstrumentDlg &)> leave;
    };
    const Case cases[] = {
        {"Cancel button", false, [](TStyleInstrumentDlg &d) { Click(d.CancelBtn); }},
        {"Escape in the name field", false, [](TStyleInstrumentDlg &d) {
             d.EditName->setFocus();
             Key(Qt::Key_Escape);
         }},
        {"Escape in generator mode", true, [](TStyleInstrumentDlg &d) {
             d.TransposeScroll->setFocus();
             Key(Qt::Key_Escape);
         }},
        {"window closed", true, [](TStyleInstrumentDlg &d) { d.close(); }},
    };
    // Taken once for all cases, which share one style: a change that slips through in one case
    // also shows in those after it.
    const std::vector<uint8_t> before = StyleFileBytes(*style_);
    const std::vector<uint8_t> file = BytesOnDisk(path_);
    for (const Case &c : cases) {
        // Each kind of setting is changed before the dialog is left, so that none can reach the
        // style unnoticed. Type and transposition are changed only in generator mode, where their
        // controls are visible.
        const bool changed = Run(c.generatorMode, [&](TStyleInstrumentDlg &d) {
            ClickRow(d.SpurListe, 3);
            d.EditName->setText(QStringLiteral("Changed"));
            Click(d.OnOffBtn);
            d.VolScroller->setFocus();
            Key(Qt::Key_Home);
            if (c.generatorMode) {
                ClickRow(d.GeneratorTypeListBox, 0);
                d.TransposeScroll->setFocus();
                Key(Qt::Key_End);
                // End takes the transposition to the top of its range, 24. This and the volume
                // check below prove that there were edits to throw away.
                EXPECT_EQ(Edited(d, 3).Transpose, 24) << c.way;
            }
            EXPECT_EQ(Edited(d, 3).Volume, 0) << c.way;
            c.leave(d);
            // Checked inside drive, because Run rejects a dialog left open and would otherwise
            // hide a way out that did not work.
            EXPECT_FALSE(d.isVisible()) << c.way;
        });
        EXPECT_FALSE(changed) << c.way;
        EXPECT_EQ(StyleFileBytes(*style_), before) << c.way;
        EXPECT_FALSE(style_->Modified) << c.way;
        EXPECT_EQ(BytesOnDisk(path_), file) << c.way;
    }
}

TEST_F(StyleInstrumentDialog, SaveWritesTheEditedStyleToItsFileAndClearsModified)
{
    // Marked modified beforehand, so that Save has a mark to clear.
    style_->Modified = true;
    const std::vector<uint8_t> before = BytesOnDisk(path_);
    const bool changed = Run(false, [&](TStyleInstrumentDlg &d) {
        ClickRow(d.SpurListe, 4);
        d.VolScroller->setFocus();
        // How far a page goes does not matter: the file read back at the end only has to show a
        // volume below 100.
        Key(Qt::Key_PageDown);
        // A name the file could not hold back is cut to what it can.
        d.EditName->setText(QString(300, QLatin1Char('x')));
        // The cut is already made in the copy, as the text is set and before anything is saved.
        EXPECT_EQ(Edited(d, 4).Name, std::string(254, 'x'));
        d.EditName->setText(QStringLiteral("Saved"));
        Click(d.SpeichernBtn);
        // Save takes the edits into the style while the dialog is still open, so the style itself
        // is checked here and not the copy.
        EXPECT_FALSE(style_->Modified);
        EXPECT_EQ(style_->Instruments[4]->Name, "Saved");
        // After Save, Cancel leaves the saved state.
        Click(d.CancelBtn);
    });
    // The dialog was left by Cancel, yet the run reports a change, because Save had already taken
    // the edits over.
    EXPECT_TRUE(changed);
    EXPECT_FALSE(style_->Modified);
    EXPECT_NE(BytesOnDisk(path_), before);
    // The file must hold what the style in memory would be written as, and reading it back must
    // give a style that writes the same bytes.
    EXPECT_EQ(BytesOnDisk(path_), StyleFileBytes(*style_));
    std::unique_ptr<TStyleObject> read;
    ASSERT_TRUE(LoadStyleFile(path_, read, Rhythms));
    EXPECT_EQ(StyleFileBytes(*read), StyleFileBytes(*style_));
    EXPECT_EQ(read->Instruments[4]->Name, "Saved");
    EXPECT_LT(read->Instruments[4]->Volume, 100);
}

// A style without a file offers no Save; a file that cannot be written says
// so and leaves the style marked modified with the edits taken.
TEST_F(StyleInstrumentDialog, SaveWithoutAWritableFile)
{
    style_->FileName.clear();
    // The function leaves the dialog open, and Run then rejects it.
    Run(false, [](TStyleInstrumentDlg &d) { EXPECT_FALSE(d.SpeichernBtn->isEnabled()); });

    // The path lies in a folder that does not exist, so the writing fails for any user, root
    // included.
    style_->FileName = path_ + ".missing/fixture.sty";
    int boxes = 0;
    const bool changed = Run(false, [&](TStyleInstrumentDlg &d) {
        ASSERT_TRUE(d.SpeichernBtn->isEnabled());
        d.EditName->setText(QStringLiteral("Unsaved"));
        // Lives only around the click. The dialog is given as the owner, so that just the message
        // box on top of it is closed.
        BoxCloser closer(&d);
        Click(d.SpeichernBtn);
        // The click comes back once the box is closed, so the count is complete here.
        boxes = closer.Shown;
        Click(d.CancelBtn);
    });
    EXPECT_EQ(boxes, 1);
    // The edits reach the style although the writing fails, and the Cancel that follows does not
    // take them back.
    EXPECT_TRUE(changed);
    EXPECT_TRUE(style_->Modified);
    EXPECT_EQ(style_->Instruments[0]->Name, "Unsaved");
    // The failed Save must not have made the missing folder or the file.
    EXPECT_FALSE(QFile::exists(ToQString(style_->FileName)));
}

TEST_F(StyleInstrumentDialog, GeneratorModeShowsAndTakesGeneratorTypeAndTransposition)
{
    // Generator types and their rows: drum, bass, chord, single note.
    const std::pair<uint8_t, int> typeRows[] = {{1, 0}, {2, 1}, {4, 2}, {3, 3}};
    // Set in the style before the run, since the dialog works on a copy made from it. Types and
    // rows do not run in step: type 4 is in row 2 and type 3 in row 3.
    for (size_t i = 0; i < std::size(typeRows); ++i)
        style_->Instruments[i]->GeneratorType = typeRows[i].first;
    int dragged = 0;
    const bool changed = Run(true, [&](TStyleInstrumentDlg &d) {
        EXPECT_TRUE(d.StylegeneratorOptions->isVisible());
        EXPECT_FALSE(d.SpeichernBtn->isVisible());
        // The options push the buttons down: OK starts below them, and the dialog has grown enough
        // to hold the whole button.
        EXPECT_GT(d.OkBtn->y(), d.StylegeneratorOptions->y() + d.StylegeneratorOptions->height());
        EXPECT_GT(d.height(), d.OkBtn->y() + d.OkBtn->height());
        for (size_t i = 0; i < std::size(typeRows); ++i) {
            // Choosing an instrument must move the type list to its type, so instrument 2 with
            // type 4 selects row 2.
            ClickRow(d.SpurListe, int(i));
            EXPECT_EQ(d.GeneratorTypeListBox->currentRow(), typeRows[i].second) << i;
        }
        ClickRow(d.SpurListe, 1);
        EXPECT_EQ(d.TransposeScroll->GetValue(), -4);
        // The generator controls follow the volume in the focus chain; Save is left out.
        d.VolScroller->setFocus();
        // The chain is followed from the volume slider, and the focus ends on OK.
        for (QWidget *next : std::initializer_list<QWidget *>{d.GeneratorTypeListBox, d.TransposeScroll, d.OkBtn}) {
            Key(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next) << FromQString(next->objectName());
        }
        // Rows chosen by the mouse and by the keys set the type of the row.
        for (const auto &[type, row] : typeRows) {
            ClickRow(d.GeneratorTypeListBox, row);
            EXPECT_EQ(Edited(d, 1).GeneratorType, type) << row;
        }
        d.GeneratorTypeListBox->setFocus();
        // The loop above ended on row 3, so Up goes to row 2, which is type 4.
        Key(Qt::Key_Up);
        EXPECT_EQ(Edited(d, 1).GeneratorType, 4);
        // Transposition: each key, then a drag taken before the release.
        d.TransposeScroll->setFocus();
        for (auto [key, transpose] : {std::pair{Qt::Key_Right, -3}, std::pair{Qt::Key_Home, -24},
                                      std::pair{Qt::Key_Left, -24}, std::pair{Qt::Key_End, 24}}) {
            // Starting from -4, Right gives -3 and Home -24; Left at the lower end stays at -24,
            // and End gives 24. The drag below therefore starts from 24.
            Key(key);
            EXPECT_EQ(Edited(d, 1).Transpose, transpose) << key;
        }
        const QRect track = d.TransposeScroll->rect();
        QTest::mousePress(d.TransposeScroll, Qt::LeftButton, {}, {track.width() / 3, track.height() / 2});
        MoveHeld(d.TransposeScroll, {track.width() / 2, track.height() / 2});
        // Read with the button still held. The middle of the track is far from 24, but the exact
        // value depends on the width, so it is kept for the comparison after the run.
        dragged = Edited(d, 1).Transpose;
        EXPECT_EQ(dragged, d.TransposeScroll->GetValue());
        EXPECT_NE(dragged, 24);
        QTest::mouseRelease(d.TransposeScroll, Qt::LeftButton, {}, {track.width() / 2, track.height() / 2});
        // Another row shows its own transposition.
        ClickRow(d.SpurListe, 0);
        EXPECT_EQ(d.TransposeScroll->GetValue(), 0);
        // The Enter key of the number pad, pressed while the list has the focus, has to confirm
        // the dialog just as Return does.
        Key(Qt::Key_Enter);
    });
    EXPECT_TRUE(changed);
    const auto expected = Expected([&](TStyleObject &s) {
        s.Instruments[1]->GeneratorType = 4;
        s.Instruments[1]->Transpose = dragged;
    });
    EXPECT_EQ(StyleFileBytes(*style_), StyleFileBytes(*expected));
}

// The sound from the instrument picker: device and family always, the
// entry's name when one was chosen, the picker's channel; the drum channel
// shows no instrument name but its family. Cancelling the picker changes
// nothing.
TEST_F(StyleInstrumentDialog, TheInstrumentPickerSetsTheSoundAndChannel)
{
    struct Case {
        const char *choice;
        bool drums, take;
    };
    for (const Case c : {Case{"melodic", false, true}, Case{"drum kit", true, true}, Case{"cancelled", true, false}}) {
        TInstrDef picked;
        uint8_t pickedChannel = 0;
        // Takes the place of the picker's modal loop: it makes the choices on the picker directly
        // and returns its result, so no timer is needed.
        TPrgChgWahlDlg::RunModal = [&](TPrgChgWahlDlg &picker) {
            // The choices go from the device to the kind of sound, then to the family and the
            // entry, since each list is filled according to the choice before it.
            picker.DeviceListBox->setCurrentRow(0);
            c.drums ? picker.DrumButtonClick() : picker.InstrumentButtonClick();
            // Takes the second family and below it the third entry, so that a picked sound differs
            // from a plain first choice. Shorter lists fall back to row 0.
            picker.FamilyListBox->setCurrentRow(picker.FamilyListBox->count() > 1 ? 1 : 0);
            picker.InstrumentListBox->setCurrentRow(picker.InstrumentListBox->count() > 2 ? 2 : 0);
            EXPECT_TRUE(picker.Device && picker.Family && picker.Entry) << c.choice;
            // The names are copied now, because they are compared after the picker has closed. The
            // check also keeps a failed choice from following a null pointer.
            if (picker.Device && picker.Family && picker.Entry)
                picked = TInstrDef(picker.Device->DevName, picker.Family->FamName, picker.Entry->Name);
            pickedChannel = picker.Channel;
            picker.done(c.take ? QDialog::Accepted : QDialog::Rejected);
            return picker.result();
        };
        // Copied anew in each pass, because the passes before have changed instrument 3: the
        // cancelled case has to find the drum kit left by the second one.
        const auto original = TStyleObject::CreateCopy(*style_);
        const bool changed = Run(false, [&](TStyleInstrumentDlg &d) {
            ClickRow(d.SpurListe, 3);
            Click(d.InstrBttn);
            if (!c.take) {
                // Leaving the function here keeps the dialog open, and Run closes it with a
                // reject, so the pass must report no change.
                EXPECT_EQ(*Edited(d, 3).Instrument, *original->Instruments[3]->Instrument);
                return;
            }
            EXPECT_EQ(*Edited(d, 3).Instrument, picked) << c.choice;
            EXPECT_EQ(Edited(d, 3).Channel, pickedChannel) << c.choice;
            EXPECT_EQ(d.FamilyPanel->text(), ToQString(" " + picked.FamilyName));
            EXPECT_EQ(d.OutDevicePanel->text(), ToQString(" " + picked.DeviceName));
            EXPECT_EQ(d.InstrumentPanel->text(), ToQString(c.drums ? " " : " " + picked.InstrName)) << c.choice;
            // The caption is one more than the stored channel: 9 reads "10" and 2 reads "3".
            EXPECT_EQ(d.MIDIChannelBttn->Caption(), std::to_string(pickedChannel + 1));
            Click(d.OkBtn);
        });
        EXPECT_EQ(changed, c.take) << c.choice;
        if (c.take) {
            // Channel 9 counted from 0 is MIDI channel 10, the drum channel of General MIDI.
            EXPECT_EQ(pickedChannel, c.drums ? 9 : 2) << c.choice;
            EXPECT_EQ(*style_->Instruments[3]->Instrument, picked) << c.choice;
        }
    }
}

// An instrument on a device the library does not know still gets any
// channel.
TEST_F(StyleInstrumentDialog, AnUnknownDeviceOffersEveryChannel)
{
    // The device name matches nothing in the library, and the instrument name is left out while
    // the family is given, so the two panels can be told apart.
    style_->Instruments[0]->Instrument = std::make_unique<TInstrDef>("No such device", "GM Drumset", "");
    ChannelPopupAnswer popups(3);
    Run(false, [](TStyleInstrumentDlg &d) {
        EXPECT_EQ(d.InstrumentPanel->text(), QStringLiteral(" "));
        EXPECT_EQ(d.FamilyPanel->text(), QStringLiteral(" GM Drumset"));
        Click(d.MIDIChannelBttn);
        EXPECT_EQ(Edited(d, 0).Channel, 3);
    });
    ASSERT_EQ(popups.Offered.size(), 1u);
    // All sixteen bits set, so each button of the popup was enabled.
    EXPECT_EQ(popups.Offered[0], 0xFFFF);
}

// Both modes laid out in the light palette (recorded, with the rows the
// list paints), and for the eye in both palettes at ratio 1 and 2.
TEST_F(StyleInstrumentDialog, BothModesMatchTheGoldenRecording)
{
    // Palette and font belong to the whole application, so both are kept and put back at the end
    // for the tests that follow.
    const QPalette savedPalette = QApplication::palette();
    const QFont savedFont = QApplication::font();
    QFont font(QStringLiteral("Liberation Sans"));
    // Family and size are fixed because the recorded sizes and positions follow from the font.
    font.setPointSize(9);
    QApplication::setFont(font);
    // Gives the recording a row that is switched off, next to the active ones.
    style_->Instruments[4]->Active = false;
    EnglishTexts texts;
    TRecording_Canvas canvas;
    for (const bool generatorMode : {false, true})
        for (const bool dark : {false, true}) {
            // Set before the dialog is built, so that its controls start out with the right
            // colours.
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            // Built and shown directly, without the modal call, so the code below can read and
            // paint it without a timer.
            TStyleInstrumentDlg dialog(nullptr, session_->Library());
            dialog.Setup(*style_, generatorMode);
            // The same row is painted as selected further down, so the controls and the painted
            // rows describe one state.
            dialog.SpurListe->setCurrentRow(1);
            dialog.show();
            (void)QTest::qWaitForWindowExposed(&dialog);
            const char *mode = generatorMode ? "generator" : "plain";
            // Only the light passes are written down, so the recording has one part for each mode.
            // The dark passes serve the pictures alone.
            if (!dark) {
                canvas.Note(std::string(mode) + " mode, size " + std::to_string(dialog.width()) + "x" +
                            std::to_string(dialog.height()));
                // The order in which the children are found is the order in the golden text, so
                // adding a control or building them in another order changes the recording.
                for (QWidget *control : dialog.findChildren<QWidget *>()) {
                    // Leaves out what is hidden in this mode, the insides of the lists and Qt's
                    // own helper widgets, whose names start with "qt_".
                    if (!control->isVisibleTo(&dialog) || control->parentWidget() == dialog.SpurListe->viewport() ||
                        qobject_cast<QListWidget *>(control->parentWidget()) || control->objectName().startsWith("qt_"))
                        continue;
                    const auto *label = qobject_cast<QLabel *>(control);
                    const auto *button = qobject_cast<TC2_TextBttn *>(control);
                    const auto *speed = dynamic_cast<TC2_SpeedBttn *>(control);
                    // Positions are given relative to the dialog, because a control inside a panel
                    // counts its own from that panel.
                    const QPoint at = control->mapTo(&dialog, QPoint(0, 0));
                    canvas.Note(FromQString(control->metaObject()->className()) + " " +
                                FromQString(control->objectName()) + " at " + std::to_string(at.x()) + "," +
                                std::to_string(at.y()) + " size " + std::to_string(control->width()) + "x" +
                                std::to_string(control->height()) +
                                (label ? " '" + FromQString(label->text()) + "'" : "") +
                                (button ? " '" + button->Caption() + "'" : "") +
                                (speed ? " '" + speed->Caption() + "'" + (speed->Down() ? " down" : "") : "") +
                                (control->isEnabled() ? "" : " disabled"));
                }
                // The rows are painted straight onto the recording canvas, each 20 high and 496
                // wide, so row 3 lies between 60 and 80.
                for (int row = 0; row < dialog.SpurListe->count(); ++row)
                    dialog.PaintRow(canvas, row, TRect{0, row * 20, 496, row * 20 + 20}, row == 1);
            }
            // Pictures are saved only when the variable names a folder. They are for looking at
            // and are not compared, so an ordinary run goes past this.
            if (const QString folder = qEnvironmentVariable("SONAVIA_PNG_DIR"); !folder.isEmpty())
                for (int ratio : {1, 2}) {
                    QImage image(dialog.size() * ratio, QImage::Format_ARGB32);
                    image.setDevicePixelRatio(ratio);
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    dialog.render(&painter);
                    // Painting has to be finished before the image is written to its file.
                    painter.end();
                    image.save(folder + QStringLiteral("/style_instruments_%1_%2_x%3.png")
                                            .arg(QString::fromLatin1(mode))
                                            .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                            .arg(ratio));
                }
        }
    // Restored ahead of the comparison, so a recording that differs leaves the application as it
    // was found.
    QApplication::setPalette(savedPalette);
    QApplication::setFont(savedFont);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/style_instruments_dialog.txt"));
}

} // namespace
