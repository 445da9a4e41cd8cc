/*
 * Gives score windows that hold a const song or score three narrow writes that make no undo
 * record, and one recorded edit of a score entry. The first three cast the const away, so the
 * objects behind the references must not themselves be const. The recorded edit applies the entry
 * first and attaches its records only on success.
 */
#include "editing/score/scoreformedits.h"

#include "document/song.h"
#include "editing/scoresymbols.h"
#include "layout/scoredata.h"
#include "song/document/undostore.h"

bool EnsureShownScore(const TTapeSong &song)
{
    // The one unrecorded write of a score view: the default arrangement
    // every reader of a song without one would build alike.
    return const_cast<TTapeSong &>(song).EnsureScoreData();
}

void KeepScoreView(const TScoreData &shown, int32_t zoom, int32_t scrollX, int32_t scrollY, double baseZoom)
{
    TScoreData &score = const_cast<TScoreData &>(shown);
    score.Zoom = zoom;
    score.ScrollX = scrollX;
    score.ScrollY = scrollY;
    score.BaseZoom = baseZoom;
}

void FreeDroppedUndo(const TTapeSong &song)
{
    const_cast<TTapeSong &>(song).UndoStore.FreeDropped();
}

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
    // The record goes into its container before the container moves into the compound. On refusal
    // both are simply destroyed and the compound stays as it was.
    container->Items.Add(std::move(record));
    into.Items.Add(std::move(container));
    return true;
}
