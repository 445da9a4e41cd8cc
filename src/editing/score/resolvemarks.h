#pragma once
// A selection found again after the score engine rebuilt its bars: every
// marked item is looked up in the song and in the rebuilt layout, linked
// to what it finds and marked there again; an item whose object is gone is
// dropped (MIDI event marks always are). GUI thread only.
#include <cstdint>

class TMarkedList;
class TPageLineObject;
class TScoreData;
class TTapeSong;
class TWOX_Canvas;

// line: the rebuilt page line the editor shows (null: the whole score
// data). Texts on that line are measured again on the canvas, whose font
// the caller has set at the zoom; a text off the line keeps its frame with
// state 0.
void ResolveMarks(TTapeSong &song, TWOX_Canvas &canvas, TScoreData &score, double zoom, const TPageLineObject *line,
                  TMarkedList &list);
