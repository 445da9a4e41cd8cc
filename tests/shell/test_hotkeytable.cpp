// Every hot key in every view, pressed and released with and without Ctrl,
// Alt and Shift, on a song opened through the main window: a hot key acts on
// its press, never on its release and never as part of a Ctrl or Alt chord;
// the song changes only where the key's command edits it, and a tool mode the
// score editor enters always shows in its palette.
#include "shellfixture.h"
#include "modaldriver.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "controls/buttons/toolbttn.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/notegrid.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "styles/windows/bandeditor.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "song/document/hotkeys.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "support/songtext.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <functional>
#include <set>

namespace {

// The Qt key of a hot key's virtual-key code.
Qt::Key QtKeyOfCode(uint16_t code)
{
    switch (code) {
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    default: break;
    }
    if (code >= 112 && code <= 123)
        return Qt::Key(Qt::Key_F1 + (code - 112));
    return Qt::Key(code);   // letters and digits
}

std::string KeyName(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString();
}

// What a view shows besides the song: marks, modes, zoom, the position.
struct TViewState {
    std::string Song;
    int UndoSteps = 0;
    bool Playing = false;
    int32_t PlayStart = 0;
    std::string Own;
    bool operator==(const TViewState &) const = default;
};

} // namespace

class HotKeyTable : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("guitar_study.mid", "table.tsn");
        ASSERT_NE(song, nullptr);
        // Items that end the program, close the song or open a window of
        // their own are not what this table is about: their keys go.
        for (const char *item : {"Programmverlassen", "Songschliessen", "SaveMenu", "MenuDrucken", "Optionen",
                                 "LadenMenu", "HilfeInhaltMenu"})
            window_->Action(item)->setShortcuts({});
    }

    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeView *Tape() { return dynamic_cast<TTapeView *>(Form().View()->Widget()); }
    TScoreForm *Score() { return ScoreFormOf(Form().View()); }

    // The state into state, its song text written into the string's storage.
    void TakeState(const std::function<std::string()> &own, TViewState &state)
    {
        SongTextInto(*song, state.Song);
        state.UndoSteps = song->UndoStore.UndoList().Count();
        state.Playing = Form().Playing();
        state.PlayStart = window_->PlayStart();
        state.Own = own ? own() : std::string();
    }

    // Undoes what a key did and stops what it started.
    void Restore(const std::string &text)
    {
        if (Form().Playing())
            window_->Transport().StopPlaying();
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        while (song->UndoStore.UndoList().Count() > 0)
            Form().UndoRedo(true);
        SongTextInto(*song, restored_);
        ASSERT_TRUE(restored_ == text) << "undo did not give the song back";
    }

    struct TView {
        const char *Name;
        // Marks what the keys act on and gives the widget with the focus.
        std::function<QWidget *()> Prepare;
        std::function<std::string()> Own;
        // Keys whose command edits the song here: must, may.
        std::set<std::string> Edits, MayEdit;
        // Keys that may open a dialog or a message here (it is closed) besides
        // the Edit menu's keys and recording's.
        std::set<std::string> Dialogs;
        // Ctrl and Alt keys the focus widget has a command of its own for.
        std::set<std::string> OwnChords;
    };

    void Walk(const TView &view)
    {
        SCOPED_TRACE(view.Name);
        std::set<uint16_t> codes;
        for (int index = 0; index < THotKeys::Count(); ++index)
            if (HotKeys->KeyAt(index) != 0)
                codes.insert(HotKeys->KeyAt(index));
        std::vector<TModalDriver::TStep> cancels(200, CancelDialog());
        TModalDriver dialogs(cancels);
        TBoxAnswers boxes(std::vector<int>(50, 2));
        TViewState before, pressed, released;   // their storage serves every key
        for (const uint16_t code : codes) {
            const Qt::Key key = QtKeyOfCode(code);
            for (const Qt::KeyboardModifiers modifiers :
                 {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                  Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
                // F10 opens the menu bar from every view (the menu key tests press it).
                if (code == 121 && modifiers == Qt::KeyboardModifiers())
                    continue;
                const std::string name = KeyName(key, modifiers);
                SCOPED_TRACE(name);
                QApplication::setActiveWindow(window_.get());
                QWidget *focus = view.Prepare();
                ASSERT_NE(focus, nullptr);
                ASSERT_EQ(QApplication::focusWidget(), focus);
                const size_t dialogsBefore = dialogs.Met().size(), boxesBefore = boxes.Shown().size();
                TakeState(view.Own, before);
                QTest::keyPress(focus, key, modifiers);
                TakeState(view.Own, pressed);
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
                QTest::keyRelease(target, key, modifiers);
                TakeState(view.Own, released);
                // A release runs nothing.
                EXPECT_TRUE(released == pressed)
                    << "the release changed " << (released.Song != pressed.Song ? "the song" : released.Own);
                const bool edited = pressed.Song != before.Song;
                if (view.Edits.count(name))
                    EXPECT_TRUE(edited) << "no edit: " << before.Own << " / " << pressed.Own;
                else if (!view.MayEdit.count(name))
                    EXPECT_FALSE(edited) << "an edit";
                if (edited)
                    EXPECT_EQ(pressed.UndoSteps, before.UndoSteps + 1) << "one undo step";
                // A hot key never acts with Ctrl or Alt held.
                if ((modifiers & (Qt::ControlModifier | Qt::AltModifier)) && !view.OwnChords.count(name)) {
                    EXPECT_EQ(pressed.Playing, before.Playing);
                    EXPECT_EQ(pressed.PlayStart, before.PlayStart);
                    EXPECT_EQ(pressed.Own, before.Own);
                }
                const bool dialog = dialogs.Met().size() > dialogsBefore || boxes.Shown().size() > boxesBefore;
                static const std::set<std::string> menuKeys{"Shift+Ins", "Ctrl+Ins", "Shift+Del", "Ctrl+Del", "R",
                                                            "Shift+R"};
                if (!menuKeys.count(name) && !view.Dialogs.count(name))
                    EXPECT_FALSE(dialog)
                    << "a dialog: " << (dialogs.Met().size() > dialogsBefore ? dialogs.Met().back() : std::string())
                    << (boxes.Shown().size() > boxesBefore ? boxes.Shown().back() : std::string());
                CheckPalette();
                Restore(before.Song);
            }
        }
    }

    // A mode of the score editor shows in its palette.
    void CheckPalette()
    {
        TScoreForm *score = Score();
        if (!score || !score->EditorForm()->ActiveEditor())
            return;
        const TScoreEditorBase &editor = *score->EditorForm()->ActiveEditor();
        if (editor.ScreenWorkMode() == swm_InsertMode)
            EXPECT_EQ(score->EditorForm()->ToolBoxes().NotenModeToolBttn->GetCheckedBttn(), 1)
                << "insert mode without the palette's insert button";
    }

    // The first note-on of the track's first part, as a song tick; -1 when none.
    int32_t FirstNoteTick(int track)
    {
        if (song->Track(track)->Parts->Count() == 0)
            return -1;
        const TPart &part = *song->Track(track)->Parts->Part(0);
        for (int i = 0; i < part.Notes->Count(); ++i) {
            const TMidiCounter &c = *part.Notes->Counter(i);
            for (int j = 0; j < c.Msgs.Count(); ++j)
                if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data2 > 0)
                    return part.PartStart + c.Tick;
        }
        return -1;
    }
    int FirstTrackWithNotes()
    {
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            if (!song->Track(t)->IsUnused() && song->Track(t)->Parts->Count() > 0 && FirstNoteTick(t) >= 0)
                return t;
        return -1;
    }

    std::string ScoreOwn()
    {
        TScoreEditorForm &form = *Score()->EditorForm();
        TScoreEditorBase &editor = *form.ActiveEditor();
        const TScoreToolBoxes &tools = form.ToolBoxes();
        return "mode " + std::to_string(editor.ScreenWorkMode()) + " margin " +
               std::to_string(editor.ScreenMarginMode()) + " palette " +
               std::to_string(tools.NotenModeToolBttn->GetCheckedBttn()) + " marks " +
               std::to_string(editor.Selection().Count()) + " length " + std::to_string(editor.NoteLength()) +
               " bellows " + std::to_string(editor.BellowsChange()) + " zoom " +
               std::to_string(form.PageEditor() ? form.PageEditor()->Zoom() : form.LineEditor()->Zoom());
    }

    // The score view with the editor of the mode (4 page, 6 line): the page
    // editor with a note of the first staff's track marked, the line editor
    // with its line's notes marked.
    QWidget *PrepareScore(int mode)
    {
        if (!Score())
            Form().SwitchView(3);
        TScoreEditorForm &form = *Score()->EditorForm();
        // As the palette's editor buttons switch.
        form.SwitchEditorFromPalette(mode);
        TScoreEditorBase &editor = *form.ActiveEditor();
        form.ToolBoxes().NotenModeToolBttn->SetCheckedBttn(-1);
        editor.SetWorkMode(swm_SelectMode);
        editor.UnmarkAll(false);
        editor.setFocus(Qt::OtherFocusReason);
        if (mode == 4) {
            const int track = FirstTrackWithNotes();
            EXPECT_TRUE(MarkNoteNear(editor, FirstNoteTick(track), track, 0));
        } else {
            // The line's notes as drawn, marked as a user marks them.
            editor.repaint();
            QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
        }
        return &editor;
    }

    TTapeView &ShowTape()
    {
        if (!Tape())
            Form().SwitchView(2);
        return *Tape();
    }

    // The part view with the first part of the first track with parts marked.
    QWidget *PreparePartView()
    {
        TSequenzerForm &arrangement = ShowTape().Arrangement();
        TPartRoll &parts = *arrangement.PartView;
        parts.setFocus(Qt::OtherFocusReason);
        arrangement.DeselectAllParts();
        QTest::keyClick(&parts, Qt::Key_Home);
        return &parts;
    }
    std::string PartViewOwn()
    {
        TPart *last = nullptr;
        const TPartRoll &parts = *Tape()->Arrangement().PartView;
        return "marked " + std::to_string(song->CountSelectedParts(last)) + " track " +
               std::to_string(parts.CurrentTrack) + " zoom " + std::to_string(parts.TicksPerPixel) + " top " +
               std::to_string(parts.TopRow);
    }

    // The note editor's grid; null while the note editor is closed.
    TFirstGridWindow *Grid()
    {
        TTapePanel *panel = Tape() ? Tape()->LowerPanel() : nullptr;
        return panel && panel->Number() == tpNoteEditor
                   ? &static_cast<TEditorForm *>(panel->Widget())->GridForm()->VisibleGrid()
                   : nullptr;
    }
    // The note editor on the first part of the first track with notes, its
    // notes marked; opened from the part view as a user opens it.
    QWidget *PrepareGrid()
    {
        const int track = FirstTrackWithNotes();
        if (!Grid() || Grid()->Part != song->Track(track)->Parts->Part(0)) {
            TPartRoll &parts = *static_cast<TPartRoll *>(PreparePartView());
            for (int i = 0; i < TTapeSong::TrackCount && parts.CurrentTrack < track; ++i)
                QTest::keyClick(&parts, Qt::Key_Down);
            QTest::keyClick(&parts, Qt::Key_Return);
        }
        TFirstGridWindow &grid = *Grid();
        grid.setFocus(Qt::OtherFocusReason);
        grid.UnmarkAll(false);
        QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
        return &grid;
    }
    std::string GridOwn()
    {
        TFirstGridWindow &grid = *Grid();
        return "marked " + std::to_string(grid.MarkedNotes().size()) + " zoom " + std::to_string(grid.TicksPerPixel) +
               " top " + std::to_string(grid.TopRow);
    }
    // A panel of the tape view opened, and the widget of it that takes the keys.
    template <typename T>
    T *OpenPanel(uint8_t kind, uint8_t number)
    {
        TTapeView &tape = ShowTape();
        if (!tape.LowerPanel() || tape.LowerPanel()->Number() != number)
            tape.ShowSplitView(kind);
        TTapePanel *panel = tape.LowerPanel();
        return panel && panel->Number() == number ? panel->Widget()->findChild<T *>() : nullptr;
    }

    TEventForm *EventList()
    {
        TTapeView &tape = ShowTape();
        if (!tape.EventList())
            tape.ShowEventList(true, true);
        return tape.EventList() ? static_cast<TEventForm *>(tape.EventList()->Widget()) : nullptr;
    }

    TTapeSong *song = nullptr;
    std::string restored_;
};

TEST_F(HotKeyTable, ThePageEditor)
{
    // Ctrl+Del cuts the marked note, Shift+Ins pastes the note clip.
    Walk({"page editor", [this] { return PrepareScore(4); }, [this] { return ScoreOwn(); },
          {"Up", "Down", "Shift+Up", "Shift+Down", "Del", "F11", "F12", "Ctrl+Del"},
          {"F4", "Shift+F4", "F9", "Z", "U", "P", "Left", "Right", "Shift+Left", "Shift+Right", "Shift+Z",
           "Shift+U", "Shift+P", "Shift+F9", "Shift+F10", "Shift+F11", "Shift+F12", "Shift+Ins"},
          {"B", "Shift+B"},
          {"Ctrl+A"}});
}

TEST_F(HotKeyTable, TheLineEditor)
{
    // Ctrl+Del cuts the marked notes, Shift+Ins pastes the note clip.
    Walk({"line editor", [this] { return PrepareScore(6); }, [this] { return ScoreOwn(); },
          {"Up", "Down", "Shift+Up", "Shift+Down", "Del", "B", "Shift+B", "F11", "F12", "Ctrl+Del"},
          {"F4", "Shift+F4", "F9", "Z", "U", "P", "Left", "Right", "Shift+Left", "Shift+Right", "Shift+Z", "Shift+U",
           "Shift+P", "Shift+F9", "Shift+F10", "Shift+F11", "Shift+F12", "Shift+Ins"},
          {},
          {"Ctrl+A", "Ctrl+Del"}});
}

TEST_F(HotKeyTable, ThePartView)
{
    // Ctrl+Del cuts the marked part, Shift+Ins pastes the part clip.
    Walk({"part view", [this] { return PreparePartView(); }, [this] { return PartViewOwn(); },
          {"Del", "Ctrl+Up", "Ctrl+Right", "Ctrl+Down", "Ctrl+Del"},
          {"Shift+Ins"},
          {"Ctrl+Left"},
          {"Ctrl+A", "Ctrl+Up", "Ctrl+Down", "Ctrl+Del"}});
}

TEST_F(HotKeyTable, TheNoteEditor)
{
    // Ctrl+Del cuts the marked notes, Shift+Ins pastes the note clip.
    Walk({"note editor", [this] { return PrepareGrid(); }, [this] { return GridOwn(); },
          {"Up", "Down", "Left", "Right", "Shift+Up", "Shift+Down", "Shift+Left", "Shift+Right", "Del", "Ctrl+Del"},
          {"Q", "Shift+Q", "Shift+Ins"},
          {},
          {"Ctrl+A", "Ctrl+Del"}});
}

TEST_F(HotKeyTable, TheEventList)
{
    std::set<std::string> listKeys{"Ctrl+A"};
    for (const char *key : {"Space", "PgUp", "PgDown", "Up", "Down", "Left", "Right"})
        for (const char *modifier : {"Ctrl+", "Alt+"})
            listKeys.insert(std::string(modifier) + key);
    Walk({"event list",
          [this]() -> QWidget * {
              QWidget *list = EventList()->ListBox();
              list->setFocus(Qt::OtherFocusReason);
              return list;
          },
          [this] { return "row " + std::to_string(EventList()->CurrentRow()); },
          {"Del"},
          {},
          {"Ctrl+C"},
          listKeys});
}

TEST_F(HotKeyTable, TheTapeViewsScorePanel)
{
    Walk({"score panel",
          [this]() -> QWidget * {
              TLineEditor *line = OpenPanel<TLineEditor>(skScore, tpScore);
              line->setFocus(Qt::OtherFocusReason);
              return line;
          },
          [this] { return std::to_string(OpenPanel<TLineEditor>(skScore, tpScore)->Selection().Count()); },
          {},
          {},
          {"Ctrl+C"},
          {"Ctrl+A"}});
}
