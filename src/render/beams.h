#pragma once
// Beamed stem groups on five-line and drum staves (height, slant, stems,
// main, secondary and third beams with their stubs) and the rhythm beams of
// a tablature staff.
#include "render/scorelines.h"
#include "render/stems.h"

#include <cstdint>

class TWOX_Canvas;

// Stems down (2, 4): min(step, M + offsetDown); otherwise max(step, M -
// offsetUp), M being the staff kind's beam reference step. A result outside
// 0..255 gives the step.
uint8_t BeamAnchorStep(int32_t step, uint8_t direction, uint8_t staffKind, int32_t offsetDown, int32_t offsetUp);
// a - b within 0..255, lowered by any smaller difference of neighbouring
// stems first..last; 0 gives 1.
double SmallestStepDifference(int32_t a, int32_t b, int first, int last, const std::array<int32_t, 17> &steps);

// Lays the group out on the staff at y: its height and slant, the stem
// positions and ends, written into it. shortStems is the note map's
// short-stem flag; lines is read on drum staves; beamThickness in layout
// units (below 3 taken as 10).
void LayOutBeamGroup(int32_t y, TStemGroupRec &group, uint8_t staffKind, double zoom, bool shortStems, bool small,
                     int32_t lines, double beamThickness);
// Draws a laid-out group: its stems, main, secondary and third beams.
void DrawLaidOutBeamGroup(TWOX_Canvas &canvas, const TStemGroupRec &group, double zoom, uint32_t colour,
                          const TScoreLineWidths &widths);
// Both, with the beam thickness of the line widths.
void DrawBeamGroup(TWOX_Canvas &canvas, int32_t y, TStemGroupRec &group, uint8_t staffKind, double zoom,
                   uint32_t colour, bool shortStems, bool small, int32_t lines, const TScoreLineWidths &widths);
// Rhythm beams of a tablature whose top string is at y; placement 1 and 9..11
// put them below the tablature.
void DrawTabRhythmBeams(TWOX_Canvas &canvas, int32_t y, TStemGroupRec group, int32_t strings, uint8_t placement,
                        double zoom, uint32_t colour, const TScoreLineWidths &widths);
