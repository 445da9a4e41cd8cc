/*
 * Gives a test a live global-controller panel and the means to drive and check it. OpenPanel has
 * to run first: it fills song, form, tape and panel, and the undo and saving helpers use song and
 * form without a null check. A test then notes UndoSteps and Saved, sends mouse events to a
 * widget, and hands both noted values to ExpectOneStep, which compares the song's bytes across one
 * undo and one redo.
 */
#pragma once
// The orchestral song opened through the program's open path in the tape
// view of the main window on the memory port, its lower split opened with
// the arrangement's split button: the global-controller panel in the lane
// the settings hold.
#include "memoryportfixture.h"

#include "document/song.h"
#include "foundation/settingsids.h"
#include "sequencer/globalpanel/globalctrlform.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/undostore.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <string>

class GlobalCtrlTest : public MemoryPortShellTest {
protected:
    // A failed ASSERT in here ends only this method. The calling test goes on, with the later
    // pointers still null, unless it checks for a fatal failure itself.
    void OpenPanel(int lane, const char *file = "concerto_for_orchestra_1.mid")
    {
        StartOnClock();
        // Has to come before the click that opens the panel, which takes its lane from this
        // setting.
        SetSeqIntSetting(sidGlobalCtrlLane, lane);
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        // Set before ShowSong, so that the song window comes up in the tape view; in another view
        // the cast to TTapeView below gives null.
        song->ViewState.ViewKind = 2;
        window_->resize(1600, 1000);
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        tape = dynamic_cast<TTapeView *>(form->View()->Widget());
        ASSERT_NE(tape, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QTest::mouseClick(tape->Arrangement().ShowCtrlBttn, Qt::LeftButton);
        panel = dynamic_cast<TGlobalCtrlForm *>(tape->LowerPanel());
        ASSERT_NE(panel, nullptr) << "the controller button opens the global-controller panel";
        QApplication::processEvents();
    }

    std::string Saved() { return SongState(*song); }
    int UndoSteps() const { return song->UndoStore.UndoList().Count(); }
    // The step undone gives the bytes before it, redone the bytes after it.
    void ExpectOneStep(int stepsBefore, const std::string &before)
    {
        // An ASSERT, because with any other count the undo below would take back something other
        // than the one step under test.
        ASSERT_EQ(UndoSteps(), stepsBefore + 1);
        const std::string after = Saved();
        EXPECT_NE(after, before);
        form->UndoRedo(true);
        EXPECT_EQ(Saved(), before) << "undo gives the saved song byte for byte";
        form->UndoRedo(false);
        EXPECT_EQ(Saved(), after) << "redo gives the edited song";
    }

    static void Mouse(QWidget &w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The global position is derived from p, so callers give widget coordinates only.
        // sendEvent delivers at once: the widget has handled the event when this returns, and the
        // event can live on the stack.
        QMouseEvent event(type, QPointF(p), w.mapToGlobal(QPointF(p)), button, buttons, modifiers);
        QApplication::sendEvent(&w, &event);
    }
    static void Press(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(w, QEvent::MouseButtonPress, p, button, button);
    }
    static void Move(QWidget &w, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // A move is caused by no button; the held ones stand in buttons, so the default makes a
        // drag with the left button.
        Mouse(w, QEvent::MouseMove, p, Qt::NoButton, buttons);
    }
    static void Release(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        // Qt gives the buttons still held after the event, so the released one is no longer among
        // them.
        Mouse(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    static void Click(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(w, p, button);
        Release(w, p, button);
    }

    // Filled by OpenPanel in this order, each found through the one before it; none is deleted
    // here.
    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
    TTapeView *tape = nullptr;
    TGlobalCtrlForm *panel = nullptr;
};
