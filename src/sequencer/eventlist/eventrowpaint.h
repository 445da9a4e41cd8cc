#pragma once
// How one row of the event list looks: its colours, its kind label and
// value texts, and the painting of the row through a surface, with the
// position as bar, beat and tick in columns measured once with the list's
// font. The texts are translated once, when the painter is made.
#include "sequencer/eventlist/eventrows.h"

#include <cstdint>
#include <map>
#include <string>

class TInstrLib;
class TTapeSong;
class TWOX_Canvas;
struct TRect;

// What a row shows.
struct TEventRowLook {
    uint32_t Brush = 0xFFFFFF;
    uint32_t Font = 0;
    std::string Label;
    std::string Value1;
    std::string Value2;
    std::string Value3;
    int Value3Shift = 0;   // pixels right of the second value column (meta data)
    bool ShowTrack = false;
};

// The columns, relative to the row's left edge.
struct TEventColumns {
    int32_t BarRight = 0;
    int32_t BeatRight = 0;
    int32_t TickRight = 0;
    int32_t Label = 0;
    int32_t TrackRight = 0;
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    int32_t Value3 = 0;
};

class TEventRowPainter {
public:
    static constexpr const char *FontFace = "MS Sans Serif";
    static constexpr int32_t FontPixels = 9;
    static constexpr int32_t RowHeight = 13;

    TEventRowPainter();
    // The texts again, after the language changed.
    void Translate();
    // The columns from the widths of sample texts in the list's font, grown
    // by the scale.
    void Measure(TWOX_Canvas &canvas, double scale = 1);
    const TEventColumns &Columns() const { return columns_; }
    const std::string &Text(int32_t id) const;

    TEventRowLook Look(const TTapeSong &song, const TEditObj &row, const TInstrLib *library) const;
    // Bar (from 1), beat (from 1) and tick texts of the row's position.
    static void PositionTexts(const TTapeSong &song, int32_t tick, std::string &bar, std::string &beat,
                              std::string &rest);
    // A controller's text; with number, as the tool panel names it.
    std::string ControllerText(const TTapeSong &song, const TEditObj &row, const TInstrLib *library,
                               bool withNumber) const;
    // The ground a row of the kind's colours is drawn on in a light palette:
    // the kind's colour, made lighter under dark letters (darker under light
    // ones) where the two would not reach RowTextContrast; the list's letters
    // are small.
    static uint32_t ReadableGround(uint32_t brush, uint32_t ink);
    static constexpr double RowTextContrast = 7.0;
    // In the colours and at the scale of the list's row look (libraryrows.h).
    void Paint(TWOX_Canvas &canvas, const TTapeSong &song, const TEditObj &row, const TRect &rect, bool selected,
               const TInstrLib *library);

private:
    // The label, the track and the values from the left, up to right.
    void PaintTexts(TWOX_Canvas &canvas, const TEventRowLook &look, int32_t track, int32_t x, int32_t y,
                    int32_t right) const;
    std::string ProgramName(const TTapeSong &song, const TEditObj &row, const TInstrLib *library) const;
    std::map<int32_t, std::string> texts_;
    TEventColumns columns_;
    double scale_ = 1;
};

// "%-3d" as the list formats numbers.
std::string RowNumber(int32_t value, int width = 3);
