#pragma once
// Miniature of a printed score page: paper size, orientation, margins,
// header and footer lines, one page or a spread; a title-page schematic; a
// list of staves with their clefs; help lines marked on a page or a staff.
// Page lengths are page units, divided by a whole scale (page units per
// pixel) computed from the control's size.
#include "controls/accessiblecontrol.h"
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class TWOX_Canvas;

struct TTrackItem {
    std::string Name;      // code page
    uint8_t Kind = 0;      // staff kind 0..15
    int32_t LineCount = 5;
    bool Joined = false;   // bar lines run on to the next staff
};

struct TPaperMark {
    int32_t Position = 0;
    bool PageScaled = false;
    bool Vertical = false;
    uint32_t Colour = 0;
};

class TPrintPaper : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    QAccessible::Role AccessibleRole() const override { return QAccessible::Graphic; }
    QString AccessibleName() const override { return {}; }

    explicit TPrintPaper(QWidget *parent = nullptr);

    static constexpr int MaxMarks = 500;

    void SetPageOrientation(uint8_t orientation, bool refresh);
    void SetAllValues(uint8_t orientation, int32_t top, int32_t bottom, int32_t inner, int32_t outer, int32_t spare1,
                      int32_t header, int32_t spare2, int32_t footer, int32_t pageWidth, int32_t pageHeight,
                      int32_t layoutMode, int32_t instruments, bool refresh, bool fixedSize);
    void SetPageSize(int32_t pageWidth, int32_t pageHeight, int32_t scale);
    void SetLayoutMode(int32_t mode);
    void SetPageModus(int32_t mode, bool refresh);
    void SetInstruments(int32_t count, bool refresh);

    // The staff-list view: shown at once, until the page mode is set again.
    void InsertFirstTrack(const std::string &name, uint8_t kind, bool joined, double staffSize, int32_t lineCount);
    void InsertNextTrack(const std::string &name, uint8_t kind, bool joined, int32_t lineCount);
    void SetTrack(int index, const std::string &name, uint8_t kind, bool joined);
    const std::vector<TTrackItem> &Staves() const { return staves_; }

    void ClearMarks();
    void AddMark(int32_t position, bool vertical, bool pageScaled, uint32_t colour);
    const std::vector<TPaperMark> &Marks() const { return marks_; }

    uint32_t BorderColor = 0;   // $00BBGGRR
    uint32_t Color;             // the fill inside the frame
    std::string TitleWord = "Songname";   // stands for the song's title
    std::string InstrumentWord = "Instrument";
    std::string InstrumentsWord = "Instrumente";

    uint8_t Orientation() const { return orientation_; }
    int32_t PageWidth() const { return pageWidth_; }
    int32_t PageHeight() const { return pageHeight_; }
    int32_t Scale() const { return scale_; }
    int32_t PageMode() const { return pageMode_; }
    int32_t LayoutMode() const { return layoutMode_; }
    bool StaffListShown() const { return staffListShown_ || pageMode_ == 2; }

    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawPage(TWOX_Canvas &canvas, int x, int y, int s, bool boundLeft, bool details, int number);
    void DrawSheet(TWOX_Canvas &canvas, int x, int y, int w, int h);
    void TitleView(TWOX_Canvas &canvas);
    void HelpLineView(TWOX_Canvas &canvas);
    void StaffListView(TWOX_Canvas &canvas);
    void UseTextFont(TWOX_Canvas &canvas, const char *face, int points, bool bold, uint32_t colour);
    int PageX(int units) const;

    uint8_t orientation_ = 0;
    int32_t top_ = 10, bottom_ = 10, inner_ = 10, outer_ = 10, spare1_ = 10;
    int32_t header_ = 100, spare2_ = 100, footer_ = 100;
    int32_t pageWidth_ = 1000, pageHeight_ = 1900;
    int32_t pageMode_ = 3;
    int32_t instruments_ = 1;
    int32_t scale_ = 1;
    std::vector<TTrackItem> staves_;
    double staffSize_ = 1.0;
    int32_t layoutMode_ = 1;
    std::vector<TPaperMark> marks_;
    bool fixedSize_ = false;
    bool staffListShown_ = false;
};
