// The line editor's keys: after a key moved the marks, the line follows the
// first of them only when it left the line.
#include "scoreeditor/line/lineeditor.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "layout/scoredata.h"
#include "song/maps/timesigmap.h"

void TLineEditor::KeepMarksInView()
{
    int32_t tick = -1;
    if (!pendingMarks_.empty()) {
        tick = pendingMarks_.front().SourceTick;
    } else {
        for (int i = 0; i < FSelection.Count() && tick < 0; ++i)
            if (FSelection.Marked(i)->Kind == mkNote)
                tick = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i)).SourceTick;
    }
    if (tick >= 0 && (tick < startTick_ || tick > endTick_) && song_ && copy_ && copy_->FieldList)
        SetFirstBar(std::max(0, copy_->FieldList->SongBarToScoreBar(song_->TaktArtList.BarAtTick(tick)) - 1));
    pendingMarks_.clear();
}
