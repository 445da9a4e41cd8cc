/*
 * Finds a controller message by its exact bytes and replays tape undo records, checking the whole
 * tree of a record first so that an unsupported kind leaves the song untouched.
 */
#include "editing/tape/tapeundo.h"

#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/undoapply.h"
#include "editing/undokinds.h"

TMidiMsg *FindCtrlMessage(TPart &part, int32_t tick, uint8_t status, uint8_t data1, uint8_t data2)
{
    TMidiCounterColl &ctrls = *part.Ctrls;
    // The two bounds enclose the counters at this tick, so a message is found in whichever of them
    // holds it.
    const int last = ctrls.UpperBound(tick);
    for (int i = ctrls.LowerBound(tick); i < last; ++i) {
        TMidiList &msgs = ctrls.Counter(i)->Msgs;
        for (int m = 0; m < msgs.Count(); ++m) {
            TMidiMsg *msg = msgs.Msg(m);
            if (msg->Status == status && msg->Data1 == data1 && msg->Data2 == data2)
                return msg;
        }
    }
    return nullptr;
}

bool RunsTapeUndo(const TUndoBasisObject &record)
{
    for (int i = 0; i < record.Items.Count(); ++i) {
        const auto *item = dynamic_cast<const TUndoBasisObject *>(record.Items.Item(i));
        if (!item || !UndoKindAccepts(*item))
            return false;
        const TUndoKindEntry &kind = UndoKindOf(item->Kind);
        // A container is judged by its contents, another record by whether its table entry has an
        // apply function; an empty container passes.
        if (kind.Dispatch == TUndoDispatch::Container ? !RunsTapeUndo(*item) : !kind.Apply)
            return false;
    }
    return true;
}

bool ApplyTapeUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    if (!RunsTapeUndo(record))
        return false;
    ApplyUndoRecord(record, song, song, undo, {});
    return true;
}
