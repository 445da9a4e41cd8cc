#pragma once
// The views of the views-follow tests: each view kind opened on a song in a
// shown window of its own, and the check that every open view draws what
// the same view opened afresh on the song draws.
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/tapeview.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace viewsfollow {

class TViewsTapeHost : public TTapeViewHost {
public:
    TViewsTapeHost() : library_(CreateGMInstrLib("", "views.lbr")) {}
    void UndoRedo(bool) override {}
    bool Playing() const override { return false; }
    int32_t PlayPosition() const override { return 0; }
    void LocatePlayer(int32_t) override {}
    void SendLoopStart(int32_t) override {}
    const TInstrLib *Library() const override { return library_.get(); }

private:
    std::unique_ptr<TInstrLib> library_;
};

class TViewsScoreHost : public TScoreFormHost {
public:
    bool IsPlaying() const override { return false; }
    int32_t StartTick() const override { return 0; }
    void SetStartPosition(int32_t) override {}
    int32_t PlayPosition() const override { return 0; }
    void Locate(int32_t) override {}
    void UpdateEditMenus() override {}
    void SetStepRecording(int) override {}
    void UndoLastStep() override {}
    void BarCommand(int) override {}
    void EditorModeChanged(int) override {}
    void UpdateLayoutMenus(int, bool) override {}
    void FocusMainPanel() override {}
};

enum class TViewKind { NotesAndEvents, Mixer, LineInTape, PageEditor, SecondLine };

inline const char *NameOf(TViewKind kind)
{
    switch (kind) {
    case TViewKind::NotesAndEvents: return "tape view with event list and note editor";
    case TViewKind::Mixer: return "tape view with mixer";
    case TViewKind::LineInTape: return "tape view with line editor";
    case TViewKind::PageEditor: return "page editor";
    case TViewKind::SecondLine: return "second line editor";
    }
    return "";
}

// One view of the kind in a shown window of its own.
struct TOpenView {
    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TTapeView> Tape;
    std::unique_ptr<TScoreForm> Score;
};

inline TOpenView OpenView(TViewKind kind, TTapeSong &song, TViewsTapeHost &tapeHost, TViewsScoreHost &scoreHost)
{
    constexpr int Width = 1000, Height = 700;
    TOpenView view;
    view.Window = std::make_unique<QWidget>();
    view.Window->resize(Width, Height);
    // No window takes the focus from another: the pictures compared show none.
    view.Window->setAttribute(Qt::WA_ShowWithoutActivating);
    switch (kind) {
    case TViewKind::NotesAndEvents:
    case TViewKind::Mixer:
    case TViewKind::LineInTape: {
        EventListOpen(song.ViewState) = false;
        SplitOpen(song.ViewState) = false;
        view.Tape = std::make_unique<TTapeView>(view.Window.get(), tapeHost, song);
        view.Tape->resize(Width, Height);
        view.Window->show();
        view.Tape->RestoreViewState(&song);
        if (kind == TViewKind::NotesAndEvents) {
            view.Tape->ShowEventList(true, false);
            view.Tape->ShowSplitView(skNoteEditor);
        } else {
            view.Tape->ShowSplitView(kind == TViewKind::Mixer ? skGlobalCtrl : skScore);
        }
        break;
    }
    case TViewKind::PageEditor:
        view.Score = std::make_unique<TScoreForm>(view.Window.get(), &scoreHost, 4);
        view.Score->resize(Width, Height);
        view.Score->LayoutEditorForm(true);
        view.Score->SetSong(&song, true, false);
        view.Window->show();
        break;
    case TViewKind::SecondLine:
        view.Score = std::make_unique<TScoreForm>(view.Window.get(), &scoreHost, 6);
        view.Score->resize(Width, Height);
        view.Score->SetSongForPanel(&song, false, true);
        view.Window->show();
        break;
    }
    QApplication::processEvents();
    return view;
}

// What is compared of a view: the window, or the page editor's pages (a page
// editor opened afresh may build its page tabs before its window has its
// width; their number is compared instead).
inline QWidget &Shown(TViewKind kind, TOpenView &view)
{
    if (kind == TViewKind::PageEditor)
        return *view.Score->EditorForm()->PageEditor();
    return *view.Window;
}

using TOpenViews = std::vector<std::pair<TViewKind, TOpenView>>;

// Each open view against the same view opened afresh on the song; the
// pictures of a view that differs are saved for a look.
inline void ExpectViewsMatchFresh(TOpenViews &views, TTapeSong &song, TViewsTapeHost &tapeHost,
                                  TViewsScoreHost &scoreHost, const char *step)
{
    const QString failures = QDir::tempPath() + "/sonavia-views";
    QDir().mkpath(failures);
    for (auto &view : views) {
        const TViewKind kind = view.first;
        TOpenView &live = view.second;
        SCOPED_TRACE(NameOf(kind));
        TOpenView fresh = OpenView(kind, song, tapeHost, scoreHost);
        QImage shown, expected;
        const bool same = QTest::qWaitFor(
            [&] {
                if (QWidget *focus = QApplication::focusWidget())
                    focus->clearFocus();
                shown = Shown(kind, live).grab().toImage();
                expected = Shown(kind, fresh).grab().toImage();
                return shown == expected;
            },
            3000);
        if (!same) {
            const QString stem = failures + "/" + QString::fromUtf8(step) + " - " + NameOf(kind);
            shown.save(stem + " shown.png");
            expected.save(stem + " expected.png");
        }
        EXPECT_TRUE(same) << "the view differs from one opened afresh; see " << failures.toStdString();
        if (kind == TViewKind::PageEditor)
            EXPECT_EQ(live.Score->EditorForm()->PageCount(), fresh.Score->EditorForm()->PageCount());
    }
}

}   // namespace viewsfollow
