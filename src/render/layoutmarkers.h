#pragma once
// Layout markers that a structured surface (kind 5) would collect: the x of
// each beat and text markers, by tick. No surface of the program keeps them;
// AddLayoutMarker drops them on every other surface.
#include "foundation/woxlist.h"

#include <cstdint>
#include <string>

class TWOX_Canvas;

class TSVG_BaseObject : public TWoxObject {
public:
    explicit TSVG_BaseObject(uint8_t kind) : Kind(kind) {}
    uint8_t Kind;
};

class TSVG_MarkerObject : public TSVG_BaseObject {
public:
    TSVG_MarkerObject(int32_t tick, int32_t value, std::string text)
        : TSVG_BaseObject(6), Tick(tick), Value(value), Text(std::move(text))
    {
    }
    int32_t Tick;
    int32_t Value;      // the x of a beat in device pixels, or 1 for a text marker
    std::string Text;   // empty for beat markers
};

// Appends a marker to the surface's marker list, when it keeps one.
void AddLayoutMarker(TWOX_Canvas &canvas, int32_t tick, int32_t value, const std::string &text);
