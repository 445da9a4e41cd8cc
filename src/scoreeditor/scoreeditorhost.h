#pragma once
// What a score editor asks of the form that holds it: the page tabs, the
// scroll bars, the zoom step, the bar selection, messages and what lies
// under the pointer. The score editor form implements it; tests record the
// calls. Edits go to the song through a TSongEdit, not through the host.
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

class TInstrLib;
class TUndoBasisObject;
struct TScoreHit;

// A popup menu of the form an editor asks for at a screen point: the bar
// menu (with what the click found: a hidden-bars marker, the bar's break),
// the hidden-bars menu (count and place of the marker), the object menu of
// the marked items, the bar-info menu.
struct TScorePopupRequest {
    enum TKind : uint8_t { Bar, HiddenBars, Object, BarInfo } Kind = Bar;
    QPoint Screen;
    int32_t Count = 0;
    int Place = 0;
    bool OnHiddenBars = false;   // Bar: the click was on a hidden-bars marker
    bool BarFound = false;       // Bar: the break test found the bar
    bool BarHasBreak = false;    // Bar: that bar holds a line or page break
};

class TScoreEditorHost {
public:
    virtual ~TScoreEditorHost() = default;
    // The page count changed: the tabs rebuilt, the active one kept where it
    // still exists (keepTab), else the last one.
    virtual void PagesChanged(int count, bool keepTab) = 0;
    // The page the editor shows now (0-based), for the active tab.
    virtual void CurrentPageChanged(int index) = 0;
    // The strip's extent and the scroll position (the scroll bars).
    virtual void ScrollChanged(QSize extent, int32_t x, int32_t y) = 0;
    virtual void ZoomStepChanged(int step) = 0;
    virtual void BarsSelected(bool any) = 0;
    // The language texts of a message box (caption and text ids).
    virtual void ShowMessage(int captionId, int textId) = 0;
    // A layout that failed: the view shows what it had, the error is said.
    virtual void ShowError(const std::string &text) = 0;
    // The staff, bar and part under the pointer changed.
    virtual void PointerOver(const TScoreHit &hit) = 0;
    // The instrument library of the program session, through which entered
    // and dragged notes sound on their track's device; none: silent.
    virtual const TInstrLib *AuditionLibrary() const { return nullptr; }
    virtual void ShowPopup(const TScorePopupRequest &request) { (void)request; }
    // The score options on the page, the staff at the index preselected (-1 none).
    virtual void ShowScoreOptionsAt(int page, int staffIndex) { (void)page, (void)staffIndex; }
    // The text tool placed the current syllable as one step; the editor
    // holds the next one.
    virtual void LyricPlaced() {}
    // An undo or redo brought another arrangement to view: the form shows
    // it, binding the editor to it.
    virtual void ShowArrangement(int index) { (void)index; }
};
