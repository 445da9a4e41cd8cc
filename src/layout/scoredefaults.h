#pragma once
// A new score layout's page geometry and print-section values, taken from
// the program settings (each read with its catalogue default creates the
// missing setting).
#include "layout/printsection.h"

#include <cstdint>

// The page geometry of a score layout, in page units of 1/600 inch.
struct TScorePageSetup {
    int32_t TM = 0;          // top margin
    int32_t BM = 0;          // bottom margin
    int32_t LM = 0;          // left margin
    int32_t RM = 0;          // right margin
    bool Portrait = true;
    int32_t PT = 0;          // paper format
    int32_t Layout = 0;      // 0, 1 single pages, 2 facing pages
};

// The easy-note, note-grouping and beam-break switches of the settings.
void ApplyNoteWritingSettings(TPrintSectionData &section);

// noteSizeFactor: the note-size factor of the print infos.
void ApplyScoreDefaultSettings(double noteSizeFactor, TScorePageSetup &page, TPrintSectionData &section);
