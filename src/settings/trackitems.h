#pragma once
// One row of the score options' track lists (item height 50): the track's
// number and name (with channel and sound state where the list asks for
// details), and beside them a bar-head preview of the staff: its clef by
// staff type, its key as the arrangement transposes it, the lines and the
// time signature of the song's first bar, bracketed with its neighbours.
#include <cstdint>
#include <functional>

class QListWidget;
class TScoreOptionsWork;
class TWOX_Canvas;
struct TRect;

inline constexpr int TrackItemHeight = 50;

// Row index of the track records (fromRecords) or of the working section's
// staves, in a list of count rows.
void DrawTrackItem(TWOX_Canvas &canvas, const TScoreOptionsWork &work, int index, bool fromRecords, int count,
                   const TRect &rect, bool withDetails, bool selected);

// The list draws its rows with the painter (row, rectangle from (0, 0),
// selected), each TrackItemHeight high, on white paper in any palette.
void ShowTrackItems(QListWidget &list, std::function<void(TWOX_Canvas &, int, const TRect &, bool)> painter);
