#pragma once
// The glyphs of the sequencer form's buttons, drawn by us in the flat style of
// the controls, inked in the colour the button's face writes with.
#include <QImage>

#include <cstdint>
#include <string_view>

// "Ctrl" (controller lanes), "Grid" (note grid), "Score", "Band" (chord
// sheet), "OpenSplit", "CloseSplit", "OpenEvent", "CloseEvent", "HorzZoom",
// "VertZoom", "MasterDelta"; a null image for another name. Scale 2 is
// twice as large and carries a device pixel ratio of 2.
QImage SequencerGlyph(std::string_view name, uint32_t ink, int scale = 1);
