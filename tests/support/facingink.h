#pragma once
// Where the ink of two staves faces each other: what one staff painted over
// what the staff under it painted in the same columns, from the boxes a
// recording surface keeps of each operation with its layout item.
#include "platform/canvas/recordingcanvas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct TFacingInk {
    // The least gap in pixels between an element of the upper staff and one
    // of the lower staff standing in the same columns, negative where they
    // cross; INT32_MAX where none stand over each other.
    int32_t Gap = INT32_MAX;
    TRecordedOperation Upper, Lower;   // the pair that leaves Gap
};

// The elements of a staff right of left (names and braces stand left of a
// system): everything it inked but the bar lines that join staves.
inline std::vector<TRecordedOperation> StaffInk(const std::vector<TRecordedOperation> &operations, int staff,
                                                int32_t left)
{
    std::vector<TRecordedOperation> ink;
    for (const TRecordedOperation &op : operations)
        if (op.Item.Staff == staff && op.Item.Kind != pkBarLine && op.Box.Right > op.Box.Left &&
            op.Box.Bottom > op.Box.Top && op.Box.Left >= left)
            ink.push_back(op);
    return ink;
}

inline TFacingInk FacingInk(const std::vector<TRecordedOperation> &upper,
                            const std::vector<TRecordedOperation> &lower)
{
    TFacingInk facing;
    for (const TRecordedOperation &a : upper)
        for (const TRecordedOperation &b : lower)
            if (a.Box.Left < b.Box.Right && b.Box.Left < a.Box.Right && b.Box.Top - a.Box.Bottom < facing.Gap) {
                facing.Gap = b.Box.Top - a.Box.Bottom;
                facing.Upper = a;
                facing.Lower = b;
            }
    return facing;
}

// The pair of a gap, for a failure message.
inline std::string FacingInkText(const TFacingInk &facing)
{
    auto box = [](const TRecordedOperation &op) {
        return std::to_string(op.Box.Left) + "," + std::to_string(op.Box.Top) + " " + std::to_string(op.Box.Right) +
               "," + std::to_string(op.Box.Bottom) + " kind " + std::to_string(int(op.Item.Kind)) + " bar " +
               std::to_string(op.Item.Bar) + ": " + op.Line;
    };
    return "gap " + std::to_string(facing.Gap) + "\n  upper " + box(facing.Upper) + "\n  lower " + box(facing.Lower);
}
