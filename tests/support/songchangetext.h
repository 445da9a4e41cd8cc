/*
 * Turns a mask of change bits into a comma-separated list by walking a fixed table of bits and
 * names.
 */
#pragma once
// What a change report says changed, as words for test failures and logs.
#include "document/songchange.h"

#include <string>
#include <utility>

inline std::string SongAspectText(uint32_t what)
{
    static const std::pair<uint32_t, const char *> names[] = {
        {saTracks, "tracks"}, {saParts, "parts"}, {saNotes, "notes"}, {saPartEvents, "part events"},
        {saLyrics, "lyrics"}, {saTempo, "tempo"}, {saTimeSignature, "time signature"}, {saKey, "key"},
        {saTexts, "texts"}, {saSongEvents, "song events"}, {saArrangements, "arrangements"}, {saScore, "score"},
        {saScoreLayout, "score layout"}, {saScorePages, "score pages"}, {saBand, "band"},
        {saStyleSections, "style sections"},
    };
    std::string text;
    // Words follow the table's order: saTempo | saNotes gives "notes, tempo". A bit without an
    // entry adds nothing, so a mask of such bits alone reads "nothing".
    for (const auto &[bit, name] : names)
        if (what & bit)
            text += (text.empty() ? "" : ", ") + std::string(name);
    return text.empty() ? "nothing" : text;
}
