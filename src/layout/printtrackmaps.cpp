/*
 * Refuses or skips the maps attached to a print track: a binary read throws for MapTyp 1 to 4, a
 * binary write throws when a NoteMap is attached as well, and the text reader passes over the
 * block without storing it.
 */
#include "layout/printtrackmaps.h"

#include "foundation/errors.h"
#include "notation/notemap.h"

void ReadTrackMap(ValueReader &, TPrintTrackObject &track)
{
    if (track.MapTyp >= 1 && track.MapTyp <= 4)
        throw EReadError("Druckspur mit Notenzuordnung oder Harmonika-Layout: nicht lesbar");
}

void WriteTrackMap(ValueWriter &, const TPrintTrackObject &track)
{
    if (track.MapTyp >= 1 && track.MapTyp <= 4 && track.NoteMap)
        throw EWriteError("Druckspur mit Notenzuordnung: nicht schreibbar");
}

void ReadTrackMapText(const std::vector<std::string> &lines, int &index, TPrintTrackObject &)
{
    const bool noteMap = lines[size_t(index)].find("<NoteMap>") != std::string::npos;
    const std::string closing = noteMap ? "</NoteMap>" : "</HarmonicaLayout>";
    // The bound keeps index on the last line when the closing tag is missing, so the caller never
    // gets an index past the end.
    while (index + 1 < int(lines.size()) && lines[size_t(index)].find(closing) == std::string::npos)
        ++index;
}

void WriteTrackMapText(std::vector<std::string> &, const std::string &, const TPrintTrackObject &)
{
}

void SetLegacyAccordionLayout(TPrintTrackObject &track, const std::array<uint8_t, 256> &)
{
    track.MapTyp = 2;
}

void CopyTrackLayout(TPrintTrackObject &, const TPrintTrackObject &)
{
}

bool AccordionHasBarLines(const TPrintTrackObject &)
{
    return false;
}

void TPrintTrackObject::UpdateTabIdx()
{
    // A staff type without tablature must not keep an index from an earlier type.
    if (!StaffHasTablature(KeyType))
        TabIdx = -1;
}

uint8_t TPrintTrackObject::AlternateScoreFlag() const
{
    return 0;
}
