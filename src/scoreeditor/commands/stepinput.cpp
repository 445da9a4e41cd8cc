// Step input from a MIDI keyboard into the score: a key held at the song
// position grows while the position steps on and enters its part, with the
// key's velocity, when it is released. Held keys stay out of the song until
// then, so that nothing saved, undone or played while they are held holds
// them; each keeps the part it was struck in.
#include "scoreeditor/commands/scorecommands.h"

#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/undocaptions.h"
#include "foundation/tickresolution.h"
#include "layout/printtrack.h"
#include "notation/harmonicalayout.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/scoreeditorbase.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"

#include <QObject>

#include <algorithm>
#include <vector>

namespace {

struct TStepHeld {
    int32_t Key = 0;
    int32_t Tick = 0;        // song tick where it was struck
    int32_t Velocity = 0;
    int32_t PartIndex = -1;  // the part of the step track it was struck in
    int32_t Length = 0;      // shown length
    int32_t StepOffset = 0;  // how far the position moved on past the strike
    bool Push = true;        // accordion staff: bellows direction and row
    int Row = 0;
    bool Accordion = false;
};

// The step state of one editor, owned by it.
class TStepInputState : public QObject {
public:
    explicit TStepInputState(QObject *owner) : QObject(owner) {}
    int32_t Track = -1;
    int32_t PrintTrack = -1;
    std::vector<TStepHeld> Held;
};

TStepInputState &StepStateOf(TScoreEditorBase &editor)
{
    for (QObject *child : editor.children())
        if (auto *state = dynamic_cast<TStepInputState *>(child))
            return *state;
    return *new TStepInputState(&editor);
}

// The held note as it enters its part: its growth as length, cut at the
// part's end; false when it did not grow or its part is gone.
bool InsertHeldNote(TSongEdit &edit, TScoreEditorBase &editor, int32_t track, const TStepHeld &held,
                    TUndoBasisObject &record)
{
    TTapeSong &song = edit.Song();
    TPart *part = song.GetPart(track, held.PartIndex);
    if (!part || held.StepOffset <= 0)
        return false;
    const int32_t start = held.Tick - part->PartStart;
    const int32_t length = std::min(held.StepOffset, part->PartEnd + 1 - held.Tick);
    if (start < 0 || length <= 0)
        return false;
    TNoteList notes;
    notes.push_back(std::make_unique<TNoteMsg>(uint8_t(held.Key), uint8_t(std::clamp(held.Velocity, 1, 127)),
                                               uint8_t(64), start, length, uint16_t(0), nullptr, -1));
    if (held.Accordion && (held.Push || held.Row != 0)) {
        auto attribute = std::make_unique<TNotenAttribut>(editor.CurrentArrangement());
        attribute->ChgPress = held.Push;   // set: push
        attribute->Tab = uint8_t(held.Row);
        notes.back()->Attributes = std::make_unique<TAttributeList>();
        notes.back()->Attributes->Append(std::move(attribute));
    }
    DoNoteListEditInto(song, record, leInsert, notes, part, track);
    return true;
}

}  // namespace

void SetStepTarget(TScoreEditorBase &editor, int32_t track, int32_t printTrack)
{
    TStepInputState &state = StepStateOf(editor);
    if (state.Track != track)
        state.Held.clear();
    state.Track = track;
    state.PrintTrack = printTrack;
}

void StepNote(TScoreEditorBase &editor, bool on, int32_t tick, int32_t velocity, int32_t key)
{
    const TTapeSong *song = CommandSong(editor);
    TStepInputState &state = StepStateOf(editor);
    const TTrackHeader *track = song ? song->Track(state.Track) : nullptr;
    if (!track || key < 0 || key > 127)
        return;
    if (!on) {
        // A release always ends the key, wherever the position is now.
        TSongEdit edit(*CommandSong(editor), ucEditNotes);
    auto *record = &edit.Record();
        bool any = false;
        for (int i = int(state.Held.size()) - 1; i >= 0; --i) {
            if (state.Held[size_t(i)].Key != key)
                continue;
            InsertHeldNote(edit, editor, state.Track, state.Held[size_t(i)], *record);
            state.Held.erase(state.Held.begin() + i);
            any = true;
        }
        if (any)
            edit.Commit();
        return;
    }
    const TPart *part = nullptr;
    int index = -1;
    if (tick < 0 || !track->PartAtTick(tick, part, index))
        return;
    for (const TStepHeld &held : state.Held)
        if (held.Key == key)
            return;
    const TTickerResolution ticks(song->ppQTickerRes);
    TStepHeld held{key, tick, velocity, index, ticks.ThirtySecond, 0};
    // On an accordion staff the velocity picks the bellows and the row.
    const TPrintTrackObject *staff = CommandStaff(editor, state.PrintTrack);
    if (staff && staff->KeyType == 12 && staff->HarmonicaLayout) {
        held.Accordion = true;
        staff->HarmonicaLayout->DecodeStepVelocity(key, velocity, held.Push, held.Row);
    }
    state.Held.push_back(held);
}

void StepNotesTo(TScoreEditorBase &editor, int32_t tick)
{
    const TTapeSong *song = CommandSong(editor);
    TStepInputState &state = StepStateOf(editor);
    if (!song || state.Held.empty())
        return;
    const TTickerResolution ticks(song->ppQTickerRes);
    for (TStepHeld &held : state.Held) {
        // Any growth enters the part; the shown note is at least a thirty-second.
        held.StepOffset = std::max(0, tick - held.Tick);
        held.Length = std::max<int32_t>(held.StepOffset, ticks.ThirtySecond);
    }
}

void ClearStepNotes(TScoreEditorBase &editor)
{
    StepStateOf(editor).Held.clear();
}

void ResetStepInput(TScoreEditorBase &editor)
{
    TStepInputState &state = StepStateOf(editor);
    state.Held.clear();
    state.Track = state.PrintTrack = -1;
}

int StepNotesHeld(TScoreEditorBase &editor)
{
    return int(StepStateOf(editor).Held.size());
}
