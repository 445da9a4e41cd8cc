// The style-section editor on a song opened through the program's own open
// path and started from the Tools menu: every control of a Ctab and of a
// Ctb2 entry, the mute dialogs, both layout conversions of a list mixing
// the two layouts, and OK as one undo step whose undo gives back the
// exported style section byte for byte. Cancel leaves the song alone.
#include "modaldriver.h"
#include "shellfixture.h"
#include "desktoppalettes.h"

#include "controls/controlstyle.h"
#include "document/song.h"
#include "document/stylesections.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/stream.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "shell/song/songform.h"
#include "song/document/undostore.h"
#include "styles/windows/stylesectiondlgs.h"
#include "styles/windows/stylesectioneditor.h"
#include "styles/model/stylesectionrules.h"
#include "support/golden.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The path climbs two levels from the scores data directory, so the file is found only while the
// two directories keep their places in the same tree.
std::string StyleSectionsFile()
{
    return std::string(SONAVIA_SCORES_DATA) + "/../../midifiles/data/stylesections.mid";
}

// Writes the song's list through WriteCasmSection into memory. Comparing these bytes covers
// whatever the export writes, without naming fields. The song must have a list, because
// StyleSections is dereferenced unchecked.
std::vector<uint8_t> Exported(const TTapeSong &song)
{
    TMemoryStream stream;
    WriteCasmSection(*song.StyleSections, stream);
    return stream.Bytes();
}

// Looks the widget up by object name through the whole tree below parent. T must be the widget's
// class or a base of it. A miss is recorded as a failure and null is returned; the test itself
// runs on.
template <class T>
T *Child(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(child) << name;
    return child;
}

// Takes the stored name whole, padding included, so expected values carry their trailing blanks:
// "Bass" is compared as "Bass    ", eight characters.
std::string NameOf(const TCtab_Data &entry)
{
    return std::string(entry.Name.begin(), entry.Name.end());
}

// Answers the next modal dialog that opens above the one active now (the
// dialogs the editor opens while a test step runs inside the editor's own).
void WhenNextModal(std::function<void(QWidget &dialog)> step)
{
    // The dialog active at the time of this call is the one to ignore, so call this before the
    // click that opens the next one. That click does not return until the new dialog closes, and
    // the timer does its work inside the dialog's event loop.
    QWidget *current = QApplication::activeModalWidget();
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, current, step] {
        QWidget *modal = QApplication::activeModalWidget();
        // Until a different modal dialog is really visible the poll tries again 5 ms later.
        if (!modal || modal == current || !modal->isVisible())
            return;
        // Stopped before the step runs, because the step may itself run an event loop, where
        // another tick would start the step a second time. The timer is deleted later, not at
        // once, since this lambda belongs to its connection and is still running.
        timer->stop();
        timer->deleteLater();
        step(*modal);
    });
    timer->start(5);
}

// The button is given by object name, not by caption. If it opens a modal dialog the call blocks
// until that dialog is closed, so WhenNextModal has to be set up first.
void Click(QWidget &dialog, const char *button)
{
    QTest::mouseClick(Child<QPushButton>(dialog, button), Qt::LeftButton);
}

} // namespace

// The tests call Open first, which sets the song and shows it in the main window. RunEditor then
// drives the editor on it and may be called several times on the same song, as the conversion and
// cancel tests do.
class StyleSectionEditor : public ShellTest {
protected:
    void Open(const std::string &file = StyleSectionsFile())
    {
        Start(true);
        const TOpenResult opening = session_->OpenFile(file);
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        // Set before ShowSong, so the song already has this view kind when its window comes up.
        song->ViewState.ViewKind = 2;
        window_->show();
        window_->ShowSong(*song);
        // Cleared last, so that a Modified flag seen later in a test comes from the editor and not
        // from opening or showing the song.
        song->Modified = false;
    }
    // The editor from the Tools menu, the step run while it shows; true
    // when the step ran.
    bool RunEditor(const std::function<void(TCASMForm &)> &step)
    {
        // Set by the driver's step while trigger() is still blocked in the dialog. It stays false
        // if no dialog opens or if another kind of dialog comes up.
        bool ran = false;
        TModalDriver driver({[&](QWidget &dialog) {
            auto *form = qobject_cast<TCASMForm *>(&dialog);
            // An unexpected dialog is rejected so that trigger() can return; the caller then fails
            // on the false result instead of hanging.
            if (!form) {
                static_cast<QDialog &>(dialog).reject();
                return;
            }
            ran = true;
            step(*form);
            // A failed ASSERT inside a step leaves just the step's lambda, with the editor still
            // open. Cancelling it here lets trigger() return without changing the song.
            if (form->isVisible())
                Click(*form, "AbortBttn");
        }});
        // The enabled state is checked first because triggering a disabled action does nothing,
        // and the test would then see no more than a step that never ran.
        QAction *action = window_->Action("CASMEditor");
        EXPECT_TRUE(action && action->isEnabled());
        if (action && action->isEnabled())
            action->trigger();
        return ran;
    }
    // Counts the entries on the song's undo list: 0 after Open, and one more for an OK that
    // changed something.
    int Steps() const { return song->UndoStore.UndoList().Count(); }

    // Borrowed from the open result and never deleted by the fixture; null until Open has run.
    TTapeSong *song = nullptr;
};

// ---- What the editor shows and converts, as tables ----

TEST(StyleSectionRules, NoteTextsNameTheOctaveFromMinusTwo)
{
    // The octave is note / 12 - 2, with a minus sign put before the letter: 60 / 12 - 2 = 3 gives
    // "C3=60", while 0 gives "-C2=0". The pairs 11 and 12, 23 and 24 sit on either side of an
    // octave change, and 127 is the G of octave 8.
    const std::pair<int, const char *> cases[] = {
        {0, "-C2=0"}, {11, "-B2=11"}, {12, "-C1=12"}, {23, "-B1=23"}, {24, "C0=24"}, {60, "C3=60"}, {127, "G8=127"},
    };
    for (const auto &[note, text] : cases)
        EXPECT_EQ(CasmNoteText(note), text) << note;
}

TEST(StyleSectionRules, ConversionsFollowEachEntrysOwnLayout)
{
    // A TCtabRange lists NTR, NTT, highest key, low limit, high limit and RTR, in this order.
    struct TCase {
        const char *what;
        TCtabRange low;         // of a Ctb2 entry
        TCtabRange ctab;        // its Ctab block after the conversion
    };
    // Two fields can change on the way to Ctab. NTR 2 (guitar) becomes 0. NTT 129, which is the
    // bass flag 128 plus 1, becomes 3, and an NTT above 4 without the flag becomes 5, so 9 gives 5
    // while 4 stays. The key, the limits and RTR pass through.
    const TCase toCtab[] = {
        {"guitar", {2, 1, 5, 10, 100, 3}, {0, 1, 5, 10, 100, 3}},
        {"bass on", {0, 129, 7, 0, 127, 1}, {0, 3, 7, 0, 127, 1}},
        {"above 4", {1, 9, 0, 0, 127, 0}, {1, 5, 0, 0, 127, 0}},
        {"3 or 4", {0, 4, 0, 0, 127, 0}, {0, 4, 0, 0, 127, 0}},
        {"kept", {1, 2, 11, 24, 96, 5}, {1, 2, 11, 24, 96, 5}},
    };
    for (const TCase &c : toCtab) {
        TCtab_Data entry;
        entry.IsCtb2 = 1;
        // The middle and high ranges are left empty, so the expected block can come from the low
        // range alone.
        entry.Ranges = {c.low, {}, {}};
        ConvertToCtab(entry);
        EXPECT_EQ(entry.IsCtb2, 0) << c.what;
        EXPECT_EQ(entry.Ctab, c.ctab) << c.what;
    }
    // Bass with the melody there and back.
    TCtab_Data bass;
    // NTT 3 is the Ctab form of bass with melody, so it must turn into 129 in the three ranges and
    // come back as 3.
    bass.Ctab = {0, 3, 4, 12, 100, 2};
    ConvertToCtb2(bass);
    EXPECT_EQ(bass.IsCtb2, 1);
    EXPECT_EQ(bass.LoMidNote, 0);
    EXPECT_EQ(bass.HiMidNote, 127);
    const TCtabRange expected{0, 129, 4, 12, 100, 2};
    EXPECT_EQ(bass.Ranges, (std::array<TCtabRange, 3>{expected, expected, expected}));
    // The fifth extension byte is the one the editor shows as the high limit on its extension tab,
    // where 128 is the maximum.
    EXPECT_EQ(bass.Extension, (std::array<uint8_t, 7>{0, 0, 0, 0, 128, 0, 0}));
    ConvertToCtab(bass);
    EXPECT_EQ(bass.Ctab.NTT, 3);
    // An entry already in the layout stays as it is.
    TCtab_Data ctab;
    ctab.Ctab = {1, 5, 3, 0, 127, 4};
    // A decoy: had the conversion read the low range of an entry that is already Ctab, the block
    // would no longer be {1, 5, 3, 0, 127, 4}.
    ctab.Ranges[0] = {2, 0, 0, 0, 0, 0};
    ConvertToCtab(ctab);
    EXPECT_EQ(ctab.Ctab, (TCtabRange{1, 5, 3, 0, 127, 4}));
}

TEST(StyleSectionRules, MuteBitsAndWhatTheListShowsOfThem)
{
    TCtab_Data entry;
    // Bits 0 and 1 of the first byte are chord types 32 and 33, and bit 2 is autostart. Starting
    // from 0x07 shows whether SetChordMute keeps bit 2.
    entry.ChordMute = {0x07, 0, 0, 0, 0};
    std::array<bool, 12> notes{};
    notes.fill(true);
    SetNoteMute(entry, notes);
    // Notes 8 to 11 lie in the low half of the first byte and notes 0 to 7 in the second, so
    // twelve sounding notes give 0x0F and 0xFF. A set bit means the note sounds.
    EXPECT_EQ(entry.NoteMute, (std::array<uint8_t, 2>{0x0F, 0xFF}));
    notes[8] = notes[0] = false;   // G# and C
    SetNoteMute(entry, notes);
    // G# is note 8, bit 0 of the first byte, and C is note 0, bit 0 of the second: 0x0F becomes
    // 0x0E and 0xFF becomes 0xFE.
    EXPECT_EQ(entry.NoteMute, (std::array<uint8_t, 2>{0x0E, 0xFE}));
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(NoteSounds(entry, n), notes[size_t(n)]) << n;

    std::array<bool, 34> chords{};
    // The first and last type of each group of eight, plus 32 and 33. Each full group then gives
    // 0x81 (bits 0 and 7), so a shift by one bit or into the neighbouring byte would show.
    for (int t : {0, 7, 8, 15, 16, 23, 24, 31, 32, 33})
        chords[size_t(t)] = true;
    SetChordMute(entry, chords);
    // The first byte keeps its bits 2 to 7 (the autostart bit among them).
    EXPECT_EQ(entry.ChordMute, (std::array<uint8_t, 5>{0x07, 0x81, 0x81, 0x81, 0x81}));
    for (int t = 0; t < 34; ++t)
        EXPECT_EQ(ChordSounds(entry, t), chords[size_t(t)]) << t;

    // Finds a row text by its x position. "(none)" means the row has no text there at all, which
    // differs from a text that says "No".
    const auto column = [](const TCtab_Data &e, int x) {
        for (const TCasmRowText &text : CasmRowTexts(e))
            if (text.X == x)
                return text.Text;
        return std::string("(none)");
    };
    // "Yes" stands for something being muted: notes 0 and 8 are off here, and so are most chord
    // types. Once everything sounds, the columns at 690 and 730 read "No".
    EXPECT_EQ(column(entry, 690), "Yes");
    EXPECT_EQ(column(entry, 793), "Yes");   // autostart
    notes.fill(true);
    chords.fill(true);
    SetNoteMute(entry, notes);
    SetChordMute(entry, chords);
    EXPECT_EQ(column(entry, 690), "No");
    EXPECT_EQ(column(entry, 730), "No");
    // Clears just bit 2 of the first byte, which was 0x07. The autostart column then stays empty
    // instead of showing "No".
    entry.ChordMute[0] = 0x03;
    EXPECT_EQ(column(entry, 793), "(none)");
}

// ---- The editor through the main window ----

TEST_F(StyleSectionEditor, TheToolsItemFollowsWhetherTheSongHasAStyleSectionList)
{
    Open();
    ASSERT_TRUE(window_->Action("CASMEditor"));
    EXPECT_TRUE(window_->Action("CASMEditor")->isEnabled());
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_TRUE(form);
    // Switching views must leave the item enabled, since it depends on the song's list and not on
    // the view shown.
    form->SwitchView(3);
    EXPECT_TRUE(window_->Action("CASMEditor")->isEnabled());
    form->SwitchView(2);
    EXPECT_TRUE(window_->Action("CASMEditor")->isEnabled());

    // This song has no style section list. Going back to the first song afterwards shows that the
    // state is worked out again for the song being shown, in both directions.
    const TOpenResult plain = session_->OpenFile(ScoresData("bach_846.mid"));
    ASSERT_TRUE(plain.Song) << plain.Error;
    window_->ShowSong(*plain.Song);
    EXPECT_FALSE(window_->Action("CASMEditor")->isEnabled());
    window_->ShowSong(*song);
    EXPECT_TRUE(window_->Action("CASMEditor")->isEnabled());
}

TEST_F(StyleSectionEditor, EveryControlOfACtabAndACtb2EntryAndOkIsOneStep)
{
    Open();
    const std::vector<uint8_t> before = Exported(*song);
    // Still read after OK has given the song a new list, so the old list has to stay alive as the
    // same object. The conversion test checks that undo puts back this very pointer.
    const TCASM_CtabList *original = song->StyleSections.get();
    ASSERT_EQ(original->CtabType, TCASM_CtabList::MixedKinds);
    const bool ran = RunEditor([&](TCASMForm &form) {
        // The mixed list: the error text in red, the Ctb2 controls.
        auto *total = Child<QLabel>(form, "TotalLabel");
        EXPECT_EQ(total->text(), "Ctab Error: different Ctab types in this style");
        // Red, as dark as it must be to read on the form's ground.
        const QColor red = total->palette().color(QPalette::WindowText);
        EXPECT_EQ(red, ColorFromWin(ReadableOn(clRed, WinFromColor(total->palette().color(QPalette::Window)))));
        EXPECT_GT(red.red(), red.green() + red.blue());
        EXPECT_TRUE(Child<QTabBar>(form, "CtabTabControl")->isVisible());
        // While no entry is being edited the entry controls are disabled, but the layout
        // conversion, which works on the whole list, can be used.
        EXPECT_FALSE(Child<QLineEdit>(form, "NameEdit")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(form, "ChangeCtabBttn")->isEnabled());

        // Entry 0, Ctab, by the keyboard. Its rule bytes 21 to 26 lie
        // outside the lists: they show as 0 and are kept unless changed.
        TCasmListBox *list = form.ListBox();
        // Return opens the current row for editing. The list stays disabled until the entry is
        // saved or aborted, so the edited index cannot move under the controls.
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(form.EditedIndex(), 0);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(Child<QLabel>(form, "CtabPanel")->text(), "Ctab");
        EXPECT_FALSE(Child<QTabBar>(form, "CtabTabControl")->isVisible());
        EXPECT_EQ(Child<QLabel>(form, "SektionName")->text(), "Main A");
        auto *name = Child<QLineEdit>(form, "NameEdit");
        EXPECT_EQ(name->text(), "Bass    ");
        // A Ctab entry offers two NTR choices. A Ctb2 entry has a third, guitar, at index 2.
        EXPECT_EQ(Child<QComboBox>(form, "NTRComboBox")->count(), 2);
        for (const char *rule : {"NTRComboBox", "NTTComboBox", "RTRComboBox", "HighestKeyComboBox"})
            EXPECT_EQ(Child<QComboBox>(form, rule)->currentIndex(), 0) << rule;
        EXPECT_EQ(Child<QSpinBox>(form, "HighLimitSpin")->value(), 25);
        EXPECT_EQ(Child<QSpinBox>(form, "LowLimitSpin")->value(), 24);
        // Channels are stored from 0 and shown from 1: the stored 9 reads "10" and the stored 10
        // reads "11".
        EXPECT_EQ(Child<QComboBox>(form, "SourceChnCombo")->currentText(), "10");
        EXPECT_EQ(Child<QComboBox>(form, "OutChnBox")->currentText(), "11");
        // Read-only: the source channel, the editable byte and the editor's count.
        for (const char *shown : {"SourceChnCombo", "EditableCheckBox", "CnttSpin"})
            EXPECT_FALSE(Child<QWidget>(form, shown)->isEnabled()) << shown;
        EXPECT_TRUE(form.WorkingCopy()->Ctab == original->Entry(0)->Ctab);   // the display alone corrected

        name->selectAll();
        QTest::keyClicks(name, "Bs");
        // Return in the name field must not end the edit, because the keys that follow still have
        // to change this same entry.
        QTest::keyClick(name, Qt::Key_Return);
        // Each key moves its control by one, which gives the values checked after OK: OutChn 10 to
        // 11, root 0 to 1, chord type 20 to 19, NTR from the shown 0 to 1, high limit 25 to 26 and
        // low limit 24 to 23.
        QTest::keyClick(Child<QComboBox>(form, "OutChnBox"), Qt::Key_Down);
        QTest::keyClick(Child<QComboBox>(form, "ChordRootCombo"), Qt::Key_Down);
        QTest::keyClick(Child<QComboBox>(form, "ChordTypeCombo"), Qt::Key_Up);
        QTest::keyClick(Child<QComboBox>(form, "NTRComboBox"), Qt::Key_Down);
        QTest::keyClick(Child<QSpinBox>(form, "HighLimitSpin"), Qt::Key_Up);
        QTest::keyClick(Child<QSpinBox>(form, "LowLimitSpin"), Qt::Key_Down);
        Click(form, "CtabSaveBttn");
        EXPECT_EQ(form.EditedIndex(), -1);
        EXPECT_TRUE(list->isEnabled());

        // Entry 1, Ctb2, by a double click: its ranges, not its empty Ctab block.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(1).center());
        ASSERT_EQ(form.EditedIndex(), 1);
        EXPECT_EQ(Child<QLabel>(form, "CtabPanel")->text(), "Ctb2");
        auto *tabs = Child<QTabBar>(form, "CtabTabControl");
        EXPECT_TRUE(tabs->isVisible());
        EXPECT_EQ(Child<QComboBox>(form, "NTRComboBox")->count(), 3);
        EXPECT_EQ(Child<QSpinBox>(form, "Ctb2LoSpin")->value(), 0x30 + 20);
        // The limits start at 68 and 69 and end at 69 and 68. Neither spin box holds the other
        // back, and the crossed values are stored as they are.
        QTest::keyClick(Child<QSpinBox>(form, "Ctb2LoSpin"), Qt::Key_Up);
        QTest::keyClick(Child<QSpinBox>(form, "Ctb2HiSpin"), Qt::Key_Down);
        // The middle range turns guitar: its NTT list follows.
        QTest::keyClick(tabs, Qt::Key_Right);
        ASSERT_EQ(tabs->currentIndex(), 1);
        // End picks guitar, the last NTR choice. The NTT list is then refilled with three entries,
        // and one step down from its first gives the NTT 1 checked after OK.
        QTest::keyClick(Child<QComboBox>(form, "NTRComboBox"), Qt::Key_End);
        EXPECT_EQ(Child<QComboBox>(form, "NTTComboBox")->count(), 3);
        QTest::keyClick(Child<QComboBox>(form, "NTTComboBox"), Qt::Key_Down);
        // The high range: bass on, retrigger and highest key.
        QTest::keyClick(tabs, Qt::Key_Right);
        // The stored NTT lies outside the list and so shows as 0. Ticking the box adds the bass
        // flag to that shown value, which is why 128 is expected later.
        QTest::keyClick(Child<QCheckBox>(form, "BassOnCheckBox"), Qt::Key_Space);
        QTest::keyClick(Child<QComboBox>(form, "RTRComboBox"), Qt::Key_Down);
        QTest::keyClick(Child<QComboBox>(form, "HighestKeyComboBox"), Qt::Key_End);
        // The extension bytes.
        QTest::keyClick(tabs, Qt::Key_Right);
        EXPECT_EQ(Child<QLabel>(form, "RuleLabel1")->text(), "Byte 40");
        EXPECT_FALSE(Child<QComboBox>(form, "NTRComboBox")->isVisible());
        for (const char *byte : {"Byte40Spin", "Byte41Spin", "Byte42Spin", "Byte43Spin"})
            QTest::keyClick(Child<QSpinBox>(form, byte), Qt::Key_Up);
        auto *high = Child<QSpinBox>(form, "HighLimitSpin");
        // On this tab the limit boxes edit the fifth and sixth extension bytes. The high one may
        // go to 128, one more than the highest MIDI note.
        EXPECT_EQ(high->maximum(), 128);
        EXPECT_EQ(high->value(), 0x30 + 44);
        QTest::keyClick(high, Qt::Key_Up);
        QTest::keyClick(Child<QSpinBox>(form, "LowLimitSpin"), Qt::Key_Up);

        // The mute dialogs edit the working copy.
        WhenNextModal([](QWidget &dialog) {
            auto &mute = static_cast<TCASMMuteFrom &>(dialog);
            EXPECT_EQ(mute.windowTitle(), ToQString(TranslateE(12856)));
            EXPECT_FALSE(Child<QPushButton>(dialog, "OnlyMajorBttn")->isVisible());
            EXPECT_FALSE(mute.Box(12)->isVisible());
            EXPECT_EQ(mute.Box(8)->text(), "G#");
            Click(dialog, "SelectAllBttn");
            Click(dialog, "CloseBttn");
        });
        Click(form, "NoteMuteBttn");
        EXPECT_EQ(form.WorkingCopy()->NoteMute, (std::array<uint8_t, 2>{0x0F, 0xFF}));
        WhenNextModal([](QWidget &dialog) {
            auto &mute = static_cast<TCASMMuteFrom &>(dialog);
            EXPECT_EQ(mute.windowTitle(), ToQString(TranslateE(12855)));
            EXPECT_TRUE(mute.Box(33)->isVisible());
            // The button keeps types 0 to 7 and 19 to 33. Box 8 is the first minor type and box 19
            // the seventh chord where the kept types start again.
            Click(dialog, "OnlyMajorBttn");
            EXPECT_FALSE(mute.Box(8)->isChecked());
            EXPECT_TRUE(mute.Box(19)->isChecked());
            Click(dialog, "CloseBttn");
        });
        Click(form, "ChordBttn");
        WhenNextModal([](QWidget &dialog) {   // Cancel in the mute dialog keeps the copy
            Click(dialog, "DeselectAllBttn");
            Click(dialog, "AbortBttn");
        });
        Click(form, "NoteMuteBttn");
        EXPECT_EQ(form.WorkingCopy()->NoteMute, (std::array<uint8_t, 2>{0x0F, 0xFF}));
        // Autostart was set (0x3D): untick it. Save and Close saves the entry being edited.
        auto *autostart = Child<QCheckBox>(form, "AutostartCheckBox");
        EXPECT_TRUE(autostart->isChecked());
        QTest::keyClick(autostart, Qt::Key_Space);
        Click(form, "CloseBttn");
    });
    ASSERT_TRUE(ran);
    // Entry 0 was saved on its own and entry 1 by Save and Close, yet the song gets one step,
    // because the edits collect in the working copy until OK.
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(song->Modified);

    const TCtab_Data &ctab = *song->StyleSections->Entry(0);
    // "Bs" is filled up with blanks to the eight characters of the stored name.
    EXPECT_EQ(NameOf(ctab), "Bs      ");
    EXPECT_EQ(ctab.OutChn, 11);
    EXPECT_EQ(ctab.SourceChn, 9);
    EXPECT_EQ(ctab.ChordRoot, 1);
    EXPECT_EQ(ctab.ChordType, 19);
    // NTR chosen, the limits stepped; NTT, highest key and RTR as stored.
    EXPECT_EQ(ctab.Ctab, (TCtabRange{1, 22, 23, 23, 26, 26}));

    const TCtab_Data &ctb2 = *song->StyleSections->Entry(1);
    EXPECT_EQ(ctb2.IsCtb2, 1);
    EXPECT_EQ(ctb2.LoMidNote, 0x30 + 20 + 1);
    EXPECT_EQ(ctb2.HiMidNote, 0x30 + 21 - 1);
    // The low range was on show first, and its rules were not changed, so leaving its tab must not
    // write the displayed values back.
    EXPECT_EQ(ctb2.Ranges[0], original->Entry(1)->Ranges[0]);
    EXPECT_EQ(ctb2.Ranges[1].NTR, 2);
    EXPECT_EQ(ctb2.Ranges[1].NTT, 1);
    EXPECT_EQ(ctb2.Ranges[2].NTT, 128);
    EXPECT_EQ(ctb2.Ranges[2].RTR, 1);
    EXPECT_EQ(ctb2.Ranges[2].HighestKey, 11);
    // Bytes 40 to 43 come first, then the high limit (0x30 + 44 to 45) and the low limit (0x30 +
    // 45 to 46). The seventh byte has no step in this test and keeps its 0x30 + 46.
    EXPECT_EQ(ctb2.Extension, (std::array<uint8_t, 7>{0x30 + 41, 0x30 + 42, 0x30 + 43, 0x30 + 44, 0x30 + 45,
                                                      0x30 + 46, 0x30 + 46}));
    EXPECT_EQ(ctb2.NoteMute, (std::array<uint8_t, 2>{0x0F, 0xFF}));
    // Major chords sound: types 0 to 7 and 19 to 33 (32 and 33 in bits 0 and 1 of the
    // first byte, whose other bits stay but the autostart bit, unticked).
    EXPECT_EQ(ctb2.ChordMute, (std::array<uint8_t, 5>{0x3B, 0xFF, 0xF8, 0x00, 0xFF}));
    // Neither the Ctab block of the Ctb2 entry nor the other entries were touched.
    for (int i = 2; i < song->StyleSections->Count(); ++i)
        EXPECT_TRUE(TCtab_Data::SameAs(*song->StyleSections->Entry(i), *original->Entry(i))) << i;

    // Taken before the undo, so that the redo can be held against it. UndoRedo(true) undoes and
    // UndoRedo(false) redoes.
    const std::vector<uint8_t> after = Exported(*song);
    auto *songForm = dynamic_cast<TSongForm *>(window_->SongWindow());
    songForm->UndoRedo(true);
    EXPECT_EQ(Exported(*song), before);
    songForm->UndoRedo(false);
    EXPECT_EQ(Exported(*song), after);
}

TEST_F(StyleSectionEditor, BothConversionsOfTheMixedListAsOneStep)
{
    Open();
    const std::vector<uint8_t> before = Exported(*song);
    const TCASM_CtabList *original = song->StyleSections.get();
    std::vector<uint8_t> converted;
    const bool ran = RunEditor([&](TCASMForm &form) {
        // Mixed: the way to Ctab; the Ctab entries keep their own block.
        WhenNextModal([](QWidget &dialog) {
            auto &question = static_cast<TCtabChangeDlg &>(dialog);
            EXPECT_EQ(question.GroupCaption(), ToQString(TranslateE(11052)));
            EXPECT_EQ(question.Explanation(),
                      ToQString(TranslateE(11055)) + QLatin1Char('\n') + ToQString(TranslateE(11056)));
            Click(dialog, "OKBtn");
        });
        Click(form, "ChangeCtabBttn");
        // OK in the question converts the working copy at once. With a single layout left, the
        // error text gives way to the count.
        EXPECT_EQ(Child<QLabel>(form, "TotalLabel")->text(), "Total 5 Ctabs");
        EXPECT_EQ(Child<QLabel>(form, "CtabPanel")->text(), "Ctab");
        EXPECT_FALSE(Child<QTabBar>(form, "CtabTabControl")->isVisible());
        TMemoryStream stream;
        // Escape in the question changes nothing.
        WhenNextModal([](QWidget &dialog) {
            // The question now goes the other way: caption 11052 belongs to the change to Ctab and
            // 11051 to the change to Ctb2.
            EXPECT_EQ(static_cast<TCtabChangeDlg &>(dialog).GroupCaption(), ToQString(TranslateE(11051)));
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        Click(form, "ChangeCtabBttn");
        EXPECT_EQ(Child<QLabel>(form, "CtabPanel")->text(), "Ctab");
        Click(form, "CloseBttn");
    });
    ASSERT_TRUE(ran);
    ASSERT_EQ(Steps(), 1);
    const TCASM_CtabList &list = *song->StyleSections;
    // CtabType is 0 for a list of Ctab entries and 1 for a list of Ctb2 entries; MixedKinds marks
    // the list as it was opened.
    EXPECT_EQ(list.CtabType, 0);
    for (int i = 0; i < list.Count(); ++i) {
        const TCtab_Data &was = *original->Entry(i);
        const TCtab_Data &now = *list.Entry(i);
        EXPECT_EQ(now.IsCtb2, 0) << i;
        if (!was.IsCtb2) {
            EXPECT_EQ(now.Ctab, was.Ctab) << i;
        } else {
            // From the low range (NTR 70 stays, NTT 71 is above 4).
            TCtabRange expected = was.Ranges[0];
            expected.NTT = 5;
            EXPECT_EQ(now.Ctab, expected) << i;
        }
    }
    converted = Exported(*song);

    // Back to Ctb2: every entry from its Ctab block.
    const bool again = RunEditor([&](TCASMForm &form) {
        WhenNextModal([](QWidget &dialog) { Click(dialog, "OKBtn"); });
        Click(form, "ChangeCtabBttn");
        EXPECT_EQ(Child<QLabel>(form, "CtabPanel")->text(), "Ctb2");
        Click(form, "CloseBttn");
    });
    ASSERT_TRUE(again);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(song->StyleSections->CtabType, 1);
    for (int i = 0; i < song->StyleSections->Count(); ++i) {
        const TCtab_Data &now = *song->StyleSections->Entry(i);
        EXPECT_EQ(now.IsCtb2, 1) << i;
        // ConvertToCtb2 copies the one Ctab block into the three ranges, so the high range must
        // equal the low one.
        EXPECT_EQ(now.Ranges[2], now.Ranges[0]) << i;
    }
    auto *songForm = dynamic_cast<TSongForm *>(window_->SongWindow());
    // The steps come off in reverse order: the first undo gives the list after the change to Ctab,
    // the second the list as opened.
    songForm->UndoRedo(true);
    EXPECT_EQ(Exported(*song), converted);
    songForm->UndoRedo(true);
    EXPECT_EQ(Exported(*song), before);
    // Undo has to restore the original list object itself, not a copy with equal content.
    EXPECT_EQ(song->StyleSections.get(), original);
}

TEST_F(StyleSectionEditor, CancelAndEscapeLeaveTheSong)
{
    Open();
    const std::vector<uint8_t> before = Exported(*song);
    // Both rounds use the same open song, so the first must leave nothing behind that the second
    // would meet.
    for (const char *how : {"AbortBttn", "Escape"}) {
        SCOPED_TRACE(how);
        const bool ran = RunEditor([&](TCASMForm &form) {
            QTest::keyClick(form.ListBox(), Qt::Key_Return);
            auto *name = Child<QLineEdit>(form, "NameEdit");
            name->selectAll();
            QTest::keyClicks(name, "Gone");
            // Saving the entry reaches the working copy alone. That is the state to cancel from,
            // because the editor now holds a finished change that must be dropped.
            Click(form, "CtabSaveBttn");
            EXPECT_EQ(NameOf(*song->StyleSections->Entry(0)), "Bass    ");   // the song's own list untouched
            if (std::string(how) == "Escape")
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                Click(form, "AbortBttn");
        });
        ASSERT_TRUE(ran);
        EXPECT_EQ(Steps(), 0);
        EXPECT_FALSE(song->Modified);
        EXPECT_EQ(Exported(*song), before);
    }
    // OK without a change makes no step either.
    ASSERT_TRUE(RunEditor([](TCASMForm &form) { Click(form, "CloseBttn"); }));
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(song->Modified);
}

TEST_F(StyleSectionEditor, ChordTypesAreNamedInTheProgramsLanguage)
{
    Open();
    struct Case {
        const char *Letter;
        const char *Major, *Minor, *Seventh;
    };
    for (const Case &c : {Case{"e", "Maj", "min", "7"}, Case{"d", "Dur", "moll", "Dur7"}}) {
        SCOPED_TRACE(c.Letter);
        // The letter has to be set before LoadLanguage reads it, and the form is built after that
        // so that its lists are filled in the new language.
        SettingsFile->SetString(sidLanguageLetter, c.Letter);
        LoadLanguage();
        TCASMForm form;
        const auto *types = form.findChild<QComboBox *>(QStringLiteral("ChordTypeCombo"));
        ASSERT_NE(types, nullptr);
        // The position in the list is the chord type number: 0 is major, 8 minor and 19 the
        // seventh chord. The mute dialog has to use the same names for its boxes.
        EXPECT_EQ(types->itemText(0), QString::fromUtf8(c.Major));
        EXPECT_EQ(types->itemText(8), QString::fromUtf8(c.Minor));
        EXPECT_EQ(types->itemText(19), QString::fromUtf8(c.Seventh));
        TCtab_Data entry = {};
        TCASMMuteFrom mute;
        mute.Setup(entry, TCASMMuteFrom::ChordMode);
        EXPECT_EQ(mute.Box(0)->text(), QString::fromUtf8(c.Major));
        EXPECT_EQ(mute.Box(8)->text(), QString::fromUtf8(c.Minor));
    }
}

TEST_F(StyleSectionEditor, TheEntryControlsAreReachedByTheTabKey)
{
    Open();
    ASSERT_TRUE(RunEditor([](TCASMForm &form) {
        // Row 1 is the Ctb2 entry, which shows the range tabs, the bass box and the two middle
        // range limits. A Ctab entry hides the tabs, so they could not be reached there.
        QTest::keyClick(form.ListBox(), Qt::Key_Down);
        QTest::keyClick(form.ListBox(), Qt::Key_Return);
        ASSERT_EQ(form.EditedIndex(), 1);
        std::set<std::string> reached;
        QWidget *start = Child<QWidget>(form, "NameEdit");
        // The focus chain is a ring, so the walk ends on coming back to the name field, which is
        // itself not collected. Disabled or hidden widgets and those without tab focus are
        // skipped, as the Tab key skips them.
        for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
            if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
                reached.insert(FromQString(w->objectName()));
        for (const char *control : {"OutChnBox", "ChordRootCombo", "ChordTypeCombo", "CtabTabControl", "NTRComboBox",
                                    "NTTComboBox", "RTRComboBox", "HighestKeyComboBox", "HighLimitSpin",
                                    "LowLimitSpin", "BassOnCheckBox", "Ctb2LoSpin", "Ctb2HiSpin", "NoteMuteBttn",
                                    "ChordBttn", "AutostartCheckBox", "CtabSaveBttn", "CtabAbortBttn", "CloseBttn",
                                    "AbortBttn"})
            EXPECT_TRUE(reached.count(control)) << control;
        // Aborting the entry ends that edit but not the editor: the list can be used again and the
        // same row stays current.
        Click(form, "CtabAbortBttn");
        EXPECT_TRUE(form.ListBox()->isEnabled());
        EXPECT_EQ(form.ListBox()->CurrentRow(), 1);
    }));
}

namespace {

// Each direct control of a dialog: name, place, size, text, and whether it shows and acts.
void NoteControls(TRecording_Canvas &canvas, QWidget &dialog)
{
    canvas.Note(FromQString(dialog.objectName()) + " size " + std::to_string(dialog.width()) + "x" +
                std::to_string(dialog.height()));
    for (QWidget *control : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->objectName().isEmpty())
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(control))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            text = button->text();
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            text = combo->currentText();
        else if (auto *spin = qobject_cast<QSpinBox *>(control))
            text = QString::number(spin->value());
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            text = edit->text();
        // isVisibleTo asks whether the control would show along with the dialog, so a control
        // hidden by itself is told apart from one whose dialog is not on screen.
        canvas.Note(FromQString(control->objectName()) + " at " + std::to_string(control->x()) + "," +
                    std::to_string(control->y()) + " size " + std::to_string(control->width()) + "x" +
                    std::to_string(control->height()) + " '" + FromQString(text) + "'" +
                    (control->isVisibleTo(&dialog) ? "" : " hidden") + (control->isEnabled() ? "" : " disabled"));
    }
}

void SavePictures(QWidget &window, const QString &name, bool dark)
{
    // Pictures are written only when the environment variable names a folder; they play no part in
    // the comparison.
    const QString folder = qEnvironmentVariable("SONAVIA_PNG_DIR");
    if (folder.isEmpty())
        return;
    for (int ratio : {1, 2}) {
        // The image has size times ratio pixels and carries the ratio, so the window still draws
        // in its own units: 400 x 300 at ratio 2 gives 800 x 600 pixels.
        QImage image(window.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        window.render(&painter);
        painter.end();
        image.save(QStringLiteral("%1/%2_%3_x%4.png").arg(folder, name, dark ? "dark" : "light").arg(ratio));
    }
}

} // namespace

// The editor browsing and editing a Ctb2 entry, both mute dialogs and the
// layout question: recorded in the light palette, pictured in both.
TEST_F(StyleSectionEditor, TheDialogsMatchTheirGoldenRecording)
{
    Open();
    // Language and font are fixed because the recording holds texts, places and sizes that would
    // otherwise follow the machine's settings.
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    // Palette and font belong to the whole application, so they are kept here and put back before
    // the test ends; later tests would inherit them otherwise.
    const QPalette saved = QApplication::palette();
    const QFont savedFont = QApplication::font();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
    // One canvas collects the light round in the order of the steps below, so moving a step
    // changes the golden text.
    TRecording_Canvas canvas;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        // The form gets a plain pointer to this copy. The copy is declared before the form and so
        // outlives it.
        auto list = TCASM_CtabList::CreateCopy(song->StyleSections.get());
        TCASMForm form;
        form.SetCtabList(list.get());
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        TCasmListBox *box = form.ListBox();
        box->SetCurrentRow(2);
        if (!dark) {
            NoteControls(canvas, form);
            form.findChild<TCasmListHeader *>()->Paint(canvas);
            box->Paint(canvas, box->viewport()->width(), box->viewport()->height());
        }
        SavePictures(form, QStringLiteral("stylesections_browse"), dark);
        form.SelectEntry(1);
        // Tab 2 is the high range of the Ctb2 entry and tab 3, chosen further down, the extension
        // bytes.
        form.findChild<QTabBar *>()->setCurrentIndex(2);
        if (!dark) {
            NoteControls(canvas, form);
            box->Paint(canvas, box->viewport()->width(), box->viewport()->height());
        }
        SavePictures(form, QStringLiteral("stylesections_ctb2"), dark);
        form.findChild<QTabBar *>()->setCurrentIndex(3);
        if (!dark)
            NoteControls(canvas, form);
        SavePictures(form, QStringLiteral("stylesections_extension"), dark);
        form.SelectEntry(0);
        SavePictures(form, QStringLiteral("stylesections_ctab"), dark);
        TCtab_Data entry = {};
        entry.NoteMute = {0x0F, 0xF0};
        // A mixed pattern of ticks: types 32 and 33, 24 to 31, 16 to 19, 12 to 15, and 0, 2, 4 and
        // 6. The notes above it are 4 to 11 sounding and 0 to 3 muted.
        entry.ChordMute = {0x07, 0xFF, 0x0F, 0xF0, 0x55};
        for (const int mode : {TCASMMuteFrom::NoteMode, TCASMMuteFrom::ChordMode}) {
            TCASMMuteFrom mute;
            mute.Setup(entry, mode);
            mute.show();
            if (!dark)
                NoteControls(canvas, mute);
            // The picture's name relies on NoteMode being 0 and ChordMode not.
            SavePictures(mute, mode ? QStringLiteral("stylesections_chordmute") : QStringLiteral("stylesections_notemute"),
                         dark);
        }
        for (const uint8_t layout : {uint8_t(0), uint8_t(1)}) {
            TCtabChangeDlg question;
            question.Setup(layout);
            question.show();
            if (!dark) {
                NoteControls(canvas, question);
                canvas.Note("explanation '" + FromQString(question.Explanation()) + "'");
            }
            SavePictures(question, QStringLiteral("stylesections_change%1").arg(layout), dark);
        }
    }
    QApplication::setPalette(saved);
    QApplication::setFont(savedFont);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/stylesection_editor.txt"));
}
