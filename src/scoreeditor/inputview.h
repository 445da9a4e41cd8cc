#pragma once
// What the input controllers ask of the editor view they serve, beyond the
// editor base's hit tests and edits. Points are in the editor's units on a
// page: the page editor's page units, the line editor's view pixels on its
// one page.
#include <QPoint>

#include <cstdint>

class TInputView {
public:
    virtual ~TInputView() = default;
    // The staff, bar and part at the point into the editor's hit; false off
    // every staff.
    virtual bool LocateInputAt(int page, QPoint at) = 0;
    // The tool's feedback at the point, or hidden; start: at the press that
    // begins the gesture.
    virtual void ShowInputFeedback(int page, QPoint at, bool show, bool start) = 0;
    // The marks dropped before something new is entered.
    virtual void ForgetInputSelection() = 0;
    // What the view shows again after a symbol was placed, or a text
    // written at the song tick (-1: where is not known), beyond the change
    // report.
    virtual void SymbolPlaced() = 0;
    virtual void TextPlaced(int32_t tick) = 0;
    // Where the one marked text shows (widget pixels): its top left and
    // height; false when it is not shown.
    virtual bool MarkedTextPlace(QPoint &at, int &height) const = 0;
};
