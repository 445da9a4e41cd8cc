#pragma once
// The print track's attached resources in its stream forms: the note map of
// a drum staff, the push/pull accordion layout and the tablature set index.
#include "layout/printtrack.h"

#include <array>
#include <string>
#include <vector>

// Row 21 of the binary record, chosen by MapTyp.
void ReadTrackMap(ValueReader &reader, TPrintTrackObject &track);
void WriteTrackMap(ValueWriter &writer, const TPrintTrackObject &track);
// The "<NoteMap>" or "<HarmonicaLayout>" block: index on its opening line on
// entry, on its closing line on return.
void ReadTrackMapText(const std::vector<std::string> &lines, int &index, TPrintTrackObject &track);
void WriteTrackMapText(std::vector<std::string> &lines, const std::string &indent, const TPrintTrackObject &track);
// The accordion layout of an old record, from its 256-byte table.
void SetLegacyAccordionLayout(TPrintTrackObject &track, const std::array<uint8_t, 256> &table);
// The copy of the source's accordion layout, when it has one.
void CopyTrackLayout(TPrintTrackObject &track, const TPrintTrackObject &source);
// An accordion staff whose layout draws bar lines takes fixed deltas.
bool AccordionHasBarLines(const TPrintTrackObject &track);
