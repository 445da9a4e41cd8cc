// The song's one undo history outlives its views: a note entered with the
// mouse in the score view's page editor is undone byte for byte (text form)
// and redone, each after the views were switched, the note editor opened and
// closed, and the score's arrangement changed; the Undo and Redo items'
// captions and enabling follow the song's store throughout, and name the
// score editor's own steps in both languages.
#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "shell/main/menuaccel.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>

#include <functional>

namespace {

// A point on the first staff of the page editor's first line, in the view;
// the page scrolled so that it shows.
QPoint FirstStaffPoint(TScoreEditor &e, int steps)
{
    e.SetZoom(0.5);
    e.LayOutThroughPage(1);
    const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
    const TPageLineObject &line = e.Pages()->Line(1, 0);
    const TBarInfoObject &bar = *line.Bars->Bar(1);
    const TPageLineTrackObject &staff = *line.Staff(0);
    const double ns = e.Pages()->NoteSize();
    const double left = bar.X + bar.Lead + bar.LeadExtra;
    const QPoint at(int(box.Left + (left + 0.5 * (bar.X + bar.TotalWidth - left)) * ns),
                    int(box.Top + (staff.yOffset + staff.yFirst + 10 * steps) * ns));
    e.SetScrollX(e.Strip().StripLeft(0) + int(at.x() * e.Zoom()));
    e.SetScrollY(4 + int(at.y() * e.Zoom()));
    return e.ViewPointOf(1, at.x(), at.y());
}

} // namespace

class UndoHistory : public ShellTest {
public:
    // The song opened through the session and shown in the score view's page editor.
    void OpenInScoreView(char language = 'e')
    {
        Start(false);
        SettingsFile->SetString(sidLanguageLetter, std::string(1, language));
        LoadLanguage();
        window_ = std::make_unique<TVanto>(*session_);
        const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "history.tsn"));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 3;
        window_->resize(1400, 900);
        window_->show();
        window_->ShowSong(*song);
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        QCoreApplication::processEvents();
        Editors().SwitchEditorFromPalette(4);
        QCoreApplication::processEvents();
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TScoreForm &Score()
    {
        TScoreForm *score = ScoreFormOf(Form().View());
        EXPECT_NE(score, nullptr);
        return *score;
    }
    TScoreEditorForm &Editors() { return *Score().EditorForm(); }
    TTapeView &Tape()
    {
        auto *tape = dynamic_cast<TTapeView *>(Form().View()->Widget());
        EXPECT_NE(tape, nullptr);
        return *tape;
    }
    // A note entered with the mouse in the page editor: one step.
    void EnterNote()
    {
        TScoreEditor &e = *Editors().PageEditor();
        e.SelectTool(8, false);
        const int steps = song->UndoStore.UndoList().Count();
        QTest::mouseClick(&e, Qt::LeftButton, {}, FirstStaffPoint(e, 3));
        ASSERT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
    }
    void ShowView(int kind)
    {
        QTest::mouseClick(window_->Button(kind == 2 ? "ShowTapeBttn" : "ShowScoreButton"), Qt::LeftButton);
        ASSERT_EQ(Form().View()->Kind(), kind);
    }
    std::string Text() { return SongState(*song); }
    std::string Caption(const char *item) { return FromQString(WithoutAccelerators(window_->Action(item)->text())); }
    bool Enabled(const char *item) { return window_->Action(item)->isEnabled(); }
    void ChooseArrangement(int index)
    {
        window_->ScoreMenuClick(index);
        ASSERT_EQ(Score().CurrentArrangement(), index);
    }

    TTapeSong *song = nullptr;
};

TEST_F(UndoHistory, AScoreEditOutlivesViewSwitchesTheNoteEditorAndArrangementChanges)
{
    struct Case {
        const char *what;
        // Brings the window into the state the edit is made in (the view
        // states it leaves are part of the song's text).
        std::function<void(UndoHistory &)> setUp;
        // What happens between the edit and its undo, and again between the undo and its redo.
        std::function<void(UndoHistory &)> between;
    };
    const Case cases[] = {
        {"score, tape, score",
         [](UndoHistory &) {},
         [](UndoHistory &t) {
             t.ShowView(2);
             t.ShowView(3);
         }},
        {"the note editor closed and opened again",
         [](UndoHistory &t) {
             t.ShowView(2);
             QTest::mouseClick(t.Tape().Arrangement().ShowGridBttn, Qt::LeftButton);
             QTest::mouseClick(t.Tape().Arrangement().CloseSplitBtn, Qt::LeftButton);
             t.ShowView(3);
             t.Editors().SwitchEditorFromPalette(4);
         },
         [](UndoHistory &t) {
             t.ShowView(2);
             QTest::mouseClick(t.Tape().Arrangement().ShowGridBttn, Qt::LeftButton);
             ASSERT_NE(t.Tape().LowerPanel(), nullptr);
             QTest::mouseClick(t.Tape().Arrangement().CloseSplitBtn, Qt::LeftButton);
             ASSERT_EQ(t.Tape().LowerPanel(), nullptr);
             t.ShowView(3);
         }},
        {"the other arrangement chosen from the score menu",
         [](UndoHistory &t) {
             // A copy of the arrangement, laid out once (its staff heights are kept in the
             // song); the copy's own undo step is not what this case looks at.
             ASSERT_EQ(t.Score().DuplicateArrangement("Strings"), 1);
             t.song->UndoStore.Clear();
             t.ChooseArrangement(1);
             t.Editors().PageEditor()->LayOutAll();
             t.ChooseArrangement(0);
         },
         [](UndoHistory &t) { t.ChooseArrangement(1 - t.Score().CurrentArrangement()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenInScoreView();
        c.setUp(*this);
        const std::string before = Text();
        EnterNote();
        const std::string after = Text();
        ASSERT_NE(after, before);
        const std::string step = song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)->Description;
        EXPECT_EQ(step, GetUndoText(13310));
        c.between(*this);
        EXPECT_TRUE(Enabled("UndoMenu"));
        EXPECT_EQ(Caption("UndoMenu"), TranslateE(1101) + step);
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Text() == before) << "undo gives the song before the note byte for byte";
        EXPECT_FALSE(Enabled("UndoMenu"));
        EXPECT_TRUE(Enabled("RedoMenu"));
        EXPECT_EQ(Caption("RedoMenu"), TranslateE(1102) + step);
        c.between(*this);
        EXPECT_FALSE(Enabled("UndoMenu"));
        EXPECT_TRUE(Enabled("RedoMenu"));
        EXPECT_EQ(Caption("RedoMenu"), TranslateE(1102) + step);
        window_->Action("RedoMenu")->trigger();
        EXPECT_TRUE(Text() == after);
        EXPECT_EQ(Caption("UndoMenu"), TranslateE(1101) + step);
        End();
    }
}

TEST_F(UndoHistory, TheCaptionNamesANoteMovedWithTheArrowKeyInBothLanguages)
{
    for (const char language : {'e', 'd'}) {
        SCOPED_TRACE(language);
        OpenInScoreView(language);
        EnterNote();
        const std::string entered = Text();
        // The note entered stays marked: Up moves it a step higher.
        QTest::keyClick(Editors().PageEditor(), Qt::Key_Up);
        ASSERT_EQ(song->UndoStore.UndoList().Count(), 2);
        const std::string caption = Caption("UndoMenu");
        EXPECT_EQ(caption, TranslateE(1101) + GetUndoText(13303));
        EXPECT_EQ(caption.find(".E."), std::string::npos) << caption;
        window_->Action("UndoMenu")->trigger();
        EXPECT_TRUE(Text() == entered);
        EXPECT_EQ(Caption("RedoMenu"), TranslateE(1102) + GetUndoText(13303));
        End();
    }
}
