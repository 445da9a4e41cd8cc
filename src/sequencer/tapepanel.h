#pragma once
// A panel of the tape view beside the arrangement: the event list along the
// right edge, or the lower split panel (global controllers, note editor,
// score panel, band panel). The tape view creates each through the factory
// registered for its panel number, places it, and fans positions, refreshes
// and keys out to it; what a panel does not show, it leaves to the empty
// defaults here. A panel never calls another panel.
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TMidiCmdInterpreter;
class TPart;
class TTapeForm;
class TTapeSong;
struct TChangedPartBars;

class TTapePanel {
public:
    virtual ~TTapePanel();

    // The panel's window, owned by the panel.
    virtual QWidget *Widget() = 0;
    // 5 event list, 6 global controllers, 8 note editor, 14 band, 15 score.
    virtual uint8_t Number() const = 0;

    // ---- Set-up and state ----
    virtual void SetSong(const TTapeSong *) {}
    virtual void SetCaptionActive(bool) {}
    virtual void TranslateCaptions() {}
    // What the panel keeps in the song's view state before it closes (its
    // lane, its controller view, its tool window, its state), through the
    // unrecorded operations of editing/windowstate.h, and in the settings.
    virtual void StoreState(const TTapeSong &) {}
    // The score panel lays out its own parts after the tape view placed it.
    virtual void LayoutParts() {}

    // ---- Positions, zoom, the part ----
    virtual void SetPlayPosition(int32_t, bool) {}
    virtual void SetLocators(int32_t, int32_t) {}
    virtual void SetZoom(double) {}
    virtual void SetStartBar(int32_t) {}
    // The score panel: its line starts at the bar (from 0); the first bar it
    // shows (-1 none).
    virtual void ShowBar(int32_t) {}
    virtual int32_t FirstBar() const { return -1; }
    virtual void SetCurrentPart(int, const TPart *) {}
    virtual void DropCurrentPart() {}

    // ---- Input ----
    virtual void MouseWheel(int, QPoint, Qt::KeyboardModifiers) {}
    virtual void KeyDown(int, Qt::KeyboardModifiers) {}
    virtual void KeyUp(int, Qt::KeyboardModifiers) {}
    // The note editor: one step key the main window took from the engine
    // (packed short message), matched against the remote key patterns; the
    // hot-key commands.
    virtual void StepInput(uint32_t, bool, const TMidiCmdInterpreter *) {}
    virtual bool HotKeyCommand(int) { return false; }
    // The global-controller panel shows a controller lane (its wheel then
    // scrolls the arrangement).
    virtual bool ShowsControllerLane() const { return false; }
    // The band panel's selected bars: the first (from 1) and their count.
    virtual bool BandSelection(int32_t &, int32_t &) const { return false; }
    // The band panel generates the accompaniment of its arrangement; false
    // when nothing was generated.
    virtual bool RegenerateActive() { return false; }
    // The score panel's selected bars (from 0; first -1 none), staff mode
    // (1 one staff, 2 several) and staves as print-track indexes.
    virtual bool ScoreSelection(int32_t &, int32_t &, int &, int32_t &, int32_t &) const { return false; }

    // ---- Refreshes, by what they rebuild ----
    virtual void RefreshList() {}
    virtual void RefreshKeepSelection() {}
    // The event list rebuilt for a track and part (-1, none: the whole song).
    virtual void RebuildList(int, const TPart *) {}
    virtual void ReloadList() {}
    // The event list selects the rows of the song's marked events.
    virtual void SelectMarkedEvents() {}
    // The event list: a text of its tool panel is being edited; ending it applies it.
    virtual bool HasEditFocus() const { return false; }
    virtual void EndEdit() {}
    virtual void RepaintLane() {}
    virtual void RebuildChordText() {}
    virtual void RebuildKaraokeText() {}
    virtual void RepaintMixer() {}
    // One strip (track, or -1 and all for every strip).
    virtual void RepaintMixerStrip(int, bool) {}
    virtual void RepaintControllerLanes() {}
    // The note editor's views, but those of the source code.
    virtual void RefreshViews(int, int) {}
    // Only notes of the parts changed, in their song bars; marks are kept.
    virtual void RefreshPartNotes(const std::vector<TChangedPartBars> &) { RefreshViews(0, 1); }
    // The note editor's grid shows the tracks' mute, solo and boost again.
    virtual void RepaintGrid() {}
    virtual void SyncToSongPosition(int) {}
    virtual void RefreshLineView() {}
    virtual void SyncStaves() {}
    virtual void Refresh() {}
};

// Makes a panel as a child of the parent, calling the tape view.
using TTapePanelFactory = std::function<std::unique_ptr<TTapePanel>(QWidget *parent, TTapeForm &tape)>;

// The factory of a panel number; the panels register theirs before the first
// tape view opens. Until one is registered the tape view offers no such panel.
void RegisterTapePanel(uint8_t number, TTapePanelFactory factory);
const TTapePanelFactory *TapePanelFactory(uint8_t number);
