#pragma once
// Lines of a fixture song built and painted by the engine: the song from a
// compact table (songfixture.h), cut into lines of a given number of bars,
// each line's bars built in order, placed at their natural width or
// justified, and painted bars-only (no line header) on any surface.
#include "songfixture.h"

#include "document/song.h"

#include "engine/scorebase.h"
#include "render/scorelines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TPageLineObject;
class TScoreData;
class TWOX_Canvas;
class TNoteItem;

struct TPaintOptions {
    int BarsPerLine = 4;
    int32_t LineWidth = 0;    // units; 0 places the bars at their natural width
    double Zoom = 1.0;
    uint8_t NoteBest = 2;
    uint8_t NoteMin = 2;   // the shortest note value: 2 a sixteenth, 3 a thirty-second
    // The song bars of each line, when they are not 1..n in order (a jump).
    std::vector<std::vector<int32_t>> LineBars;
    std::function<void(TScoreData &)> Prepare;   // changes to the score before building
    std::function<std::unique_ptr<TScoreBase>()> MakeEngine;   // a view's engine; a plain one without
    // Changes to the song and the score before building (note attributes, texts).
    std::function<void(TSongFixture &)> PrepareSong;
};

struct TPaintedScore {
    TSongFixture Fixture;
    std::unique_ptr<TScoreBase> Engine = std::make_unique<TScoreBase>();
    std::vector<std::unique_ptr<TPageLineObject>> Lines;

    // Paints the lines from the first one, one below the other, after
    // resetting the staff state, each line where it stands in the whole
    // score; returns the bottom of the last line (pixels).
    int32_t Paint(TWOX_Canvas &canvas, int firstLine = 0);
    // The height of a line in pixels at the engine's zoom.
    int32_t LineHeight(int line) const;
};

// Sets the resolution to ppq and builds the lines.
std::unique_ptr<TPaintedScore> BuildPaintedScore(const std::string &table, int32_t ppq,
                                                 const TPaintOptions &options = {});

// The first note item of the song's track at a song tick with the key, in
// any line, staff and voice; nullptr when none.
TNoteItem *FindPaintedNote(TPaintedScore &score, int32_t tick, int key);

// Gives the note at the tick and key a slur over tickDelta ticks (its
// end note's key endKey, 0 for any).
void GiveSlur(TPaintedScore &score, int32_t tick, int key, int32_t tickDelta, int endKey = 0);

// Gives the note at the tick and key an articulation code.
void GiveArticulation(TPaintedScore &score, int32_t tick, int key, uint8_t code);

// The whole score painted onto a white picture of the width at the dpi and
// written as a PNG file under the temporary folder (sonavia-paint/name.png);
// returns the path written, empty when it could not be written. With lines
// above 0 only that many lines are painted.
// The whole score on an A4 landscape PDF page at the dpi (the engine's zoom
// should be dpi / 96), under sonavia-paint/name.pdf; returns the path.
std::string WritePaintedPdf(TPaintedScore &score, const std::string &name, int dpi);

std::string WritePaintedPng(TPaintedScore &score, const std::string &name, int32_t widthPixels, int dpi,
                            int lines = 0);

// ---- Push/pull accordion staves ----
// A three-row accordion layout in G, C and F (push and pull) for the print
// track at the index, which becomes an accordion staff showing the karaoke
// line (the bellows texts).
void GiveAccordionLayout(TScoreData &score, int trackIndex = 0);
// Marks the notes of the track starting at the song ticks with the keys as
// played with the bellows pushed (ChgPress of arrangement 0).
void PushNotes(TTapeSong &song, int trackNr, const std::vector<std::pair<int32_t, int>> &tickKeys);
// The "accordion" line fixture: the layout, C4, G4 and C5 pushed (C5 under
// a pulled E5 in one chord).
void PrepareAccordionFixture(TSongFixture &fixture);
