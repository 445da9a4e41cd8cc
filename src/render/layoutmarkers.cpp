/*
 * Passes each marker to the canvas's list as a unique_ptr; a null list drops it.
 */
#include "render/layoutmarkers.h"

#include "platform/canvas/canvas.h"

#include <memory>

void AddLayoutMarker(TWOX_Canvas &canvas, int32_t tick, int32_t value, const std::string &text)
{
    if (TWoxList *markers = canvas.LayoutMarkers())
        markers->Add(std::make_unique<TSVG_MarkerObject>(tick, value, text));
}
