#pragma once
// What the score view asks of the window that holds it (the song window;
// tests record the calls), and the page editor's zoom table and scroll
// ranges, worked out apart from any widget.
#include <array>
#include <cstdint>
#include <memory>
#include <QPoint>

#include <string>
#include <vector>

class TInstrLib;
class TNoteMsg;
class TTapeSong;
class TUndoBasisObject;

using TScoreNoteList = std::vector<std::unique_ptr<TNoteMsg>>;

class TScoreFormHost {
public:
    virtual ~TScoreFormHost();
    virtual bool IsPlaying() const = 0;
    // The play-start tick of the main window.
    virtual int32_t StartTick() const = 0;
    virtual void SetStartPosition(int32_t tick) = 0;
    // The engine's play position.
    virtual int32_t PlayPosition() const = 0;
    // The engine to the tick; tempo and position shown in the main window.
    virtual void Locate(int32_t tick) = 0;
    // The sequencer view's way to a position: while stopped its panels
    // take the tick as the start position; the engine is located always.
    virtual void GotoPosition(int32_t tick)
    {
        if (!IsPlaying())
            SetStartPosition(tick);
        Locate(tick);
    }
    // What the Edit menu's items act on changed (the marked bars or notes).
    virtual void UpdateEditMenus() = 0;
    virtual void SetStepRecording(int mode) = 0;
    virtual void UndoLastStep() = 0;
    // The bar clipboard commands of the Edit menu.
    virtual void BarCommand(int command) = 0;
    // The form switched to the page (4) or line editor (6).
    virtual void EditorModeChanged(int mode) = 0;
    virtual void UpdateLayoutMenus(int mode, bool hasLayout) = 0;
    virtual void FocusMainPanel() = 0;
    // The instrument library the editors sound entered and dragged notes through; null: silent.
    virtual const TInstrLib *AuditionLibrary() const { return nullptr; }
    // The main window's arrangement menu at the screen point.
    virtual void OpenArrangeMenu(QPoint screen) { (void)screen; }
    // The program's lyrics text kept between two openings of the text tool
    // window; null: the form keeps its own.
    virtual std::vector<std::string> *LyricsBuffer() { return nullptr; }
    // The keyboard-layout window for a track of the line editor.
    virtual void ShowKeyboardLayout(int track) { (void)track; }
};

// The bar commands the score view hands up.
enum TScoreBarCommand : int { sbcCopy, sbcCut, sbcPaste, sbcDelete, sbcInsertEmpty };

// The page editor's zoom steps, in factors of the printed size: the smaller
// and the larger fit of a page, then the larger fit times 1.5 .. 20, with the
// first factor from the third one on that exceeds 0.5 replaced by exactly
// 1.0 (the normal index; 10 when there is none). The steps ascend: 1.0 takes
// its place in the order. False (table unchanged) for a view or page without
// width or height.
struct TPageZoomTable {
    static constexpr int Count = 11;
    std::array<double, Count> Factors{};
    int NormalIndex = Count - 1;
};
bool BuildPageZoomFactors(int viewWidth, int viewHeight, double pageWidth, double pageHeight, TPageZoomTable &table);

// A scroll bar over the page strip: positions are strip pixels at the zoom,
// the position being the point at the view's centre, as the page editor
// keeps them; a screenful is the large step, a tenth of it the small one.
struct TPageScrollRange {
    int Max = 0;
    int Page = 1;
    int Small = 1;
    int Large = 1;
};
TPageScrollRange PageScrollRange(int viewLength, int stripLength);
