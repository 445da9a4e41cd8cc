#include "layout/printtrackmaps.h"

#include "notation/harmonicalayout.h"
#include "notation/notemap.h"
#include "notation/tabtunings.h"

namespace {

bool IsNoteMapType(uint8_t mapTyp)
{
    return mapTyp == 1 || mapTyp == 3 || mapTyp == 4;
}

// The map type the binary record can carry for the maps attached.
uint8_t StoredMapType(const TPrintTrackObject &track)
{
    if (IsNoteMapType(track.MapTyp))
        return track.NoteMap ? track.MapTyp : 0;
    if (track.MapTyp == 2)
        return track.HarmonicaLayout ? 2 : 0;
    return track.MapTyp;
}

} // namespace

void ReadTrackMap(ValueReader &reader, TPrintTrackObject &track)
{
    track.NoteMap.reset();
    track.nMapLine = 5;
    track.NoSign = false;
    track.MapTyp = reader.ReadByte();
    if (IsNoteMapType(track.MapTyp)) {
        track.NoteMap = TNotenMap::CreateFromReader(reader);
        track.nMapLine = track.NoteMap->nLines;
        track.NoSign = track.NoteMap->NoSign;
    } else if (track.MapTyp == 2) {
        track.HarmonicaLayout = THarmonicaLayout::CreateFromReader(reader);
    }
}

void WriteTrackMap(ValueWriter &writer, const TPrintTrackObject &track)
{
    const uint8_t mapTyp = StoredMapType(track);
    writer.WriteByte(mapTyp);
    if (IsNoteMapType(mapTyp))
        track.NoteMap->WriteTo(writer);
    else if (mapTyp == 2)
        track.HarmonicaLayout->WriteBinary(writer);
}

void ReadTrackMapText(const std::vector<std::string> &lines, int &index, TPrintTrackObject &track)
{
    if (lines[size_t(index)].find("<NoteMap>") != std::string::npos) {
        if (!track.NoteMap)
            track.NoteMap = std::make_unique<TNotenMap>("", "", 5, 0, 0, 0, 0, 0, 0);
        track.NoteMap->ReadText(lines, index, "</NoteMap>");
        return;
    }
    if (!track.HarmonicaLayout)
        track.HarmonicaLayout = std::make_unique<THarmonicaLayout>();
    size_t at = size_t(index);
    track.HarmonicaLayout->ReadEmbedded(lines, at, "</HarmonicaLayout>");
    index = int(std::min(at, lines.size() - 1));
}

void WriteTrackMapText(std::vector<std::string> &lines, const std::string &indent, const TPrintTrackObject &track)
{
    if (track.NoteMap) {
        lines.push_back(indent + "<NoteMap>");
        track.NoteMap->WriteText(lines, indent);
        lines.push_back(indent + "</NoteMap>");
    }
    if (track.HarmonicaLayout)
        track.HarmonicaLayout->WriteEmbedded(lines, indent);
}

void SetLegacyAccordionLayout(TPrintTrackObject &track, const std::array<uint8_t, 256> &table)
{
    track.HarmonicaLayout = THarmonicaLayout::CreateFromRecord(std::span<const uint8_t, HarmonicaRecordSize>(table));
    track.MapTyp = 2;
}

void CopyTrackLayout(TPrintTrackObject &track, const TPrintTrackObject &source)
{
    if (source.HarmonicaLayout)
        track.HarmonicaLayout = source.HarmonicaLayout->CreateCopy();
}

bool AccordionHasBarLines(const TPrintTrackObject &track)
{
    return track.MapTyp == 2 && track.HarmonicaLayout && track.HarmonicaLayout->Taktstriche;
}

void TPrintTrackObject::UpdateTabIdx()
{
    TabIdx = StaffHasTablature(KeyType) ? FindTabSetByTuning(TabArray) : -1;
}

uint8_t TPrintTrackObject::AlternateScoreFlag() const
{
    return KeyType == 12 && HarmonicaLayout && HarmonicaLayout->AlternateScore ? 1 : 0;
}
