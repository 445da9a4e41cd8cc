#include "editing/score/scoreformedits.h"

#include "editing/scoresymbols.h"
#include "song/document/undostore.h"

bool DoScoreEntryEdit(TTapeSong &song, TUndoBasisObject &into, int32_t textId, int32_t arrangement, int32_t track,
                      uint8_t actionCode, const TCounter &entry)
{
    auto container = std::make_unique<TUndoNotenObject>(textId, ukScore, 0);
    container->Arrangement = arrangement;
    auto record = std::make_unique<TUndoNotenObject>(textId, ukScore, 4);
    record->ActionCode = actionCode;
    record->Arrangement = arrangement;
    record->Track = track;
    record->PartIndex = -1;
    if (!ScoreEntryEditInto(song, *record, entry))
        return false;
    container->Items.Add(std::move(record));
    into.Items.Add(std::move(container));
    return true;
}
