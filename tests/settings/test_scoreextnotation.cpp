// The extended notation options: on a store of their own with the head
// dialog, and from the notes page of the score options on a real song,
// where the options go into the arrangement as one step and the program's
// heads are only shown.
#include "scoreoptionsfixture.h"
#include "desktoppalettes.h"
#include "support/golden.h"

#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "foundation/settingsids.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "settings/fontpage.h"
#include "settings/extnotationpage.h"
#include "settings/fontdlg.h"
#include "settings/notenpage.h"
#include "settings/tabheaddlg.h"
#include "settings/tempotextdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPixmap>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

using TFrame = TScoreOption_ExtNotation_Frame;

// Works by focus and Space rather than by mouse, so it needs no geometry and serves check boxes,
// tool buttons and push buttons alike.
void Press(QAbstractButton *button)
{
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

// A new store for each caller; these tests fill and read it in memory and do not save it.
TConfigFile MemoryStore()
{
    return TConfigFile("", SettingsFileVersion);
}

// The order is fixed and the expected list relies on it: the simplified notation box, its four
// options, then the other seven boxes.
std::vector<bool> Checks(const TFrame &f)
{
    std::vector<bool> states;
    for (QCheckBox *c : {f.VereinfachtCheck, f.easy_1_Check, f.easy_2_Check, f.easy_3_Check, f.easy_4_Check,
                         f.VerbalkungsCheck, f.PausenInBalkenCheck, f.BreakMidCheck, f.BreachEndCheck,
                         f.PausenInTriolenCheck, f.DoppelpunktCheck, f.SingNotationCheck})
        states.push_back(c->isChecked());
    return states;
}

// The five widths in a fixed order, so that the values of a new store and those after a reset
// compare as one list.
std::vector<double> Widths(const TFrame &f)
{
    return {f.LineSpin->value(), f.HalsSpin->value(), f.TaktSpin->value(), f.BalkenSpin->value(), f.ZugSpin->value()};
}

} // namespace

class ScoreExtNotation : public ScoreOptionsTest {
protected:
    // Reads the first arrangement of the open song, so Open must have run before.
    TPrintSectionData &Section() { return *song->GetScoreData(0)->PrintSection; }
};

TEST_F(ScoreExtNotation, ANewStoreShowsTheCatalogueAndResetGivesItBack)
{
    Start(false);
    TConfigFile store = MemoryStore();
    TFrame frame(nullptr);
    frame.InitPage();
    frame.LoadFromConfig(store);
    frame.show();
    // A new store has simplified notation on with its first two options, and the other two off.
    EXPECT_EQ(Checks(frame), (std::vector<bool>{true, true, true, false, false, true, true, false, false, false, false,
                                                true}));
    const std::vector<double> fresh = {1.5, 2, 3, 10, 7};
    EXPECT_EQ(Widths(frame), fresh);
    EXPECT_EQ(frame.Heads(), (TFrame::THeads{'n', 'o', 'n', 'o', 't', 'v'}));
    for (QToolButton *b : frame.HeadBttns)
        EXPECT_TRUE(b->isVisible()) << "the program options choose the heads";

    // Reset: the widths a new store shows; checks and heads stay.
    frame.HalsSpin->setValue(3.7);
    frame.TaktSpin->setValue(1.1);
    Press(frame.DoppelpunktCheck);
    Press(frame.SetBackBttn);
    EXPECT_EQ(Widths(frame), fresh);
    EXPECT_TRUE(frame.DoppelpunktCheck->isChecked());

    // Bounds of the widths.
    const struct {
        QDoubleSpinBox *Spin;
        double Most;
    } bounds[] = {{frame.LineSpin, 3}, {frame.HalsSpin, 4}, {frame.TaktSpin, 4}, {frame.BalkenSpin, 15},
                  {frame.ZugSpin, 12}};
    for (const auto &b : bounds) {
        // 100 lies above every upper bound and 0 below the lower one, so the spin boxes clamp
        // both. After this loop all five widths stand at 0.1, which is the beam height stored
        // further down.
        b.Spin->setValue(100);
        EXPECT_EQ(b.Spin->value(), b.Most) << b.Spin->objectName().toStdString();
        b.Spin->setValue(0);
        EXPECT_DOUBLE_EQ(b.Spin->value(), 0.1);
    }

    // Unchecked simplified notation disables its four options, which keep their states and are stored so.
    Press(frame.easy_4_Check);
    Press(frame.VereinfachtCheck);
    for (QCheckBox *c : {frame.easy_1_Check, frame.easy_2_Check, frame.easy_3_Check, frame.easy_4_Check})
        EXPECT_FALSE(c->isEnabled());
    // Rests within beams was on, so this press turns it off, and the box that depends on it is
    // disabled.
    Press(frame.PausenInBalkenCheck);
    EXPECT_FALSE(frame.BreakMidCheck->isEnabled());
    frame.SaveToConfig(store);
    // Each fallback is the opposite of the expected value, so an item that was not stored would
    // fail the check.
    EXPECT_FALSE(store.GetBoolean(sidEasyNotes, true));
    EXPECT_TRUE(store.GetBoolean(sidEasyHalf, false));
    EXPECT_TRUE(store.GetBoolean(sidEasyMid4, false));
    EXPECT_DOUBLE_EQ(store.GetReal(sidBeamHeight, 0), 0.1);
    // The six heads have an id each, from 1941 for the first to 1946 for the last.
    EXPECT_EQ(store.GetString(1946, ""), "v");
}

TEST_F(ScoreExtNotation, TheHeadDialogPicksAHeadByKeys)
{
    Start(false);
    TConfigFile store = MemoryStore();
    TFrame frame(nullptr);
    frame.InitPage();
    frame.LoadFromConfig(store);
    frame.show();
    // Run takes the place of the modal loop: it works on the dialog and returns its result code.
    // Result is the head expected in the frame afterwards.
    struct TCase {
        const char *Name;
        int Head;
        std::function<int(TGriffschriftKopfDlg &)> Run;
        char Result;
    };
    const TCase cases[] = {
        {"third-row half note preselects n, Down picks o", 0,
         [](TGriffschriftKopfDlg &d) {
             // The dialog must open on the head the frame has now, which is n for head 0; Down
             // then moves to the next entry, o.
             EXPECT_EQ(d.SelectedChar(), 'n');
             d.show();
             d.HeaderList->setFocus();
             QTest::keyClick(d.HeaderList, Qt::Key_Down);
             // Enter moves on to OK, which Space presses.
             QTest::keyClick(d.HeaderList, Qt::Key_Return);
             EXPECT_EQ(d.focusWidget(), d.OkBtn);
             QTest::keyClick(d.OkBtn, Qt::Key_Space);
             return d.result();
         },
         'o'},
        {"Escape keeps the head", 4,
         [](TGriffschriftKopfDlg &d) {
             d.show();
             d.HeaderList->setFocus();
             // Home moves the selection first, so the test shows that Escape discards a moved
             // selection and not merely an unchanged one.
             QTest::keyClick(d.HeaderList, Qt::Key_Home);
             QTest::keyClick(d.HeaderList, Qt::Key_Escape);
             return d.result();
         },
         't'},
        {"nothing selected gives n", 5,
         [](TGriffschriftKopfDlg &d) {
             d.HeaderList->clearSelection();
             // With the selection cleared and no current row, the dialog falls back to n, and
             // accepting it replaces the v of head 5.
             d.HeaderList->setCurrentRow(-1);
             return int(QDialog::Accepted);
         },
         'n'},
        {"a character not offered changes no selection", 3,
         [](TGriffschriftKopfDlg &d) {
             // The list has no a, so the o preselected from head 3 stays. The Z after it is
             // offered and becomes the result.
             d.SelectChar('a');
             EXPECT_EQ(d.SelectedChar(), 'o');
             d.SelectChar('Z');
             return int(QDialog::Accepted);
         },
         'Z'},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFrame::RunHeadDialog = c.Run;
        // The cases share one frame and their results stay in it. Each works on a different head,
        // so all of them start from the default character.
        Press(frame.HeadBttns[size_t(c.Head)]);
        EXPECT_EQ(frame.Heads()[size_t(c.Head)], c.Result);
    }
    // The hook is static and would otherwise outlive the test and answer for dialogs opened by
    // later ones.
    TFrame::RunHeadDialog = nullptr;
    frame.SaveToConfig(store);
    EXPECT_EQ(store.GetString(1941, ""), "o");
    EXPECT_EQ(store.GetString(1946, ""), "n");
}

// From the notes page the options go into the arrangement: one step, undone to
// the saved bytes; an untouched window none. The program's heads are shown only.
TEST_F(ScoreExtNotation, TheNotesPageWindowEditsTheArrangement)
{
    Open("popsong.kar");
    const std::string saved = Bytes();
    // Steps is the total in the undo list after the case. The list is not emptied between cases,
    // so the one that makes a step comes last.
    struct TCase {
        const char *Name;
        std::function<int(QDialog &, TFrame &)> Run;
        int Steps;
    };
    const TCase cases[] = {
        {"untouched OK",
         [](QDialog &, TFrame &f) {
             EXPECT_TRUE(f.ReadOnly());
             for (QToolButton *b : f.HeadBttns)
                 EXPECT_FALSE(b->isVisibleTo(&f)) << "the heads are the program's";
             EXPECT_EQ(f.HeadPreview(0).pixelColor(1, 1), QColor(224, 222, 216)) << "read-only previews are filled";
             return int(QDialog::Accepted);
         },
         0},
        {"changed and cancelled",
         [](QDialog &, TFrame &f) {
             Press(f.DoppelpunktCheck);
             return int(QDialog::Rejected);
         },
         0},
        {"double dots and stems",
         [](QDialog &, TFrame &f) {
             Press(f.DoppelpunktCheck);
             f.HalsSpin->setFocus();
             f.HalsSpin->selectAll();
             QTest::keyClicks(f.HalsSpin, QStringLiteral("2.5"));
             return int(QDialog::Accepted);
         },
         1},
    };
    // The old state is remembered because the press inverts it, and the test does not depend on
    // what the song holds.
    const bool doubleDots = Section().NDouble;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        RunExtendedNotation = c.Run;
        Options(3, [](TScoreOptionsDlg &d) {
            // The button runs the hook in place of the extended window. Return on the page list
            // then accepts the score options, so even the cancelled case passes through their OK
            // and must still make no step.
            Press(d.NotenFrame->NotationExtendetBttn);
            QTest::keyClick(d.PageListBox, Qt::Key_Return);
        });
        EXPECT_EQ(Steps(), c.Steps);
    }
    RunExtendedNotation = nullptr;
    EXPECT_NE(Section().NDouble, doubleDots);
    EXPECT_DOUBLE_EQ(Section().NeckLW, 2.5);
    // One undo must take back the double dots and the stem width together, which shows that they
    // were committed as a single step.
    form->UndoRedo(true);
    EXPECT_TRUE(Bytes() == saved);
}

// With SONAVIA_SAVE_GRABS set, the font, tempo text, tablature head and
// extended notation dialogs are saved as pictures at ratio 1 and 2 in the
// light and dark palettes, to be looked at.
TEST_F(ScoreExtNotation, TheDialogsAreSavedAsPicturesToLookAt)
{
    const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
    if (folder.isEmpty())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    Open("popsong.kar");
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    const QPalette saved = QApplication::palette();
    // The assertion inside leaves this helper alone, so one window that does not appear does not
    // stop the pictures that follow.
    const auto save = [&](QWidget &w, const char *name, const char *look) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        for (int ratio : {1, 2}) {
            QPixmap picture(w.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            w.render(&picture);
            picture.save(QStringLiteral("%1/%2-%3-x%4.png").arg(folder, QString::fromLatin1(name),
                                                                  QString::fromLatin1(look)).arg(ratio));
        }
        // The window is hidden again so that it does not cover or take the focus from the next
        // one.
        w.hide();
    };
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        TFontV6Dlg font(nullptr);
        font.Setup("Vanto5a Chords", 30, 3);
        font.ShowSpacing(120);
        font.GroupBox1->setTitle(OptionText(1558));
        save(font, "fontdlg", look);
        TTempoEingabeDlg tempo(nullptr);
        tempo.SetText("[ = 120", true);
        save(tempo, "tempodlg", look);
        TGriffschriftKopfDlg heads(nullptr);
        heads.SelectChar('o');
        save(heads, "headdlg", look);
        TConfigFile store = MemoryStore();
        TFrame frame(nullptr);
        frame.InitPage();
        frame.LoadFromConfig(store);
        save(frame, "extnotation", look);
        TFrame window(nullptr);
        window.InitPage();
        // This frame gets its heads directly instead of from a store, which gives the read-only
        // look that the notes page shows.
        window.ShowCurrentHeads({'n', 'o', 'n', 'o', 't', 'v'});
        save(window, "extnotation-readonly", look);
    }
    QApplication::setPalette(saved);
}

// What the font rows, the head previews and the head list rows draw, light
// and dark, against golden recordings.
TEST_F(ScoreExtNotation, DrawnRowsAndPreviewsMatchTheirRecordings)
{
    Start(false);
    // One recording collects both looks and all previews, so the order of the drawing calls is
    // part of what the golden file fixes.
    TRecording_Canvas recording;
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        recording.Note(std::string("font rows, ") + look);
        const TRect row{0, 0, 460, 22};
        // The row text carries its parts between # signs. The third row leaves them blank and
        // passes true for the flag, so both values are recorded.
        DrawFontRow(recording, row, QStringLiteral("Title:#Times New Roman#28#F K #"), false, palette);
        DrawFontRow(recording, row, QStringLiteral("Lyrics (S1..S2):#Arial#10#U R #140"), false, palette);
        DrawFontRow(recording, row, QStringLiteral("...# # #"), true, palette);
        recording.Note(std::string("head rows, ") + look);
        const TRect head{0, 0, 140, TGriffschriftKopfDlg::RowHeight};
        // The colours are taken from the palette of the current look, so light and dark give
        // different recordings of the same row.
        DrawHeadRow(recording, head, 'O', false, WinFromColor(palette.color(QPalette::Base)),
                    WinFromColor(palette.color(QPalette::Text)));
        DrawHeadRow(recording, head, 'n', true, WinFromColor(palette.color(QPalette::Base)),
                    WinFromColor(palette.color(QPalette::Text)));
    }
    TFrame frame(nullptr);
    // The normal previews come first, because ShowCurrentHeads makes the frame read-only and
    // nothing here turns that back.
    for (bool readOnly : {false, true}) {
        if (readOnly)
            frame.ShowCurrentHeads({'O', 'Q', 'n', 'o', 't', 'v'});
        for (int i = 0; i < TFrame::HeadCount; ++i) {
            recording.Note("head preview " + std::to_string(i) + (readOnly ? ", read-only" : ""));
            frame.PaintHeadPreview(recording, i);
        }
    }
    EXPECT_TRUE(MatchesGoldenText(recording.Text(), SONAVIA_TEST_DATA "/fontrows_heads.txt"));
}
