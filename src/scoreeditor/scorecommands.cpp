// The commands of the score editors that are not built yet: they change nothing.
#include "scoreeditor/scorecommands.h"

#include "editing/undorecords.h"

// The editor argument is not read, so the answer is the one for an empty selection whatever is
// marked.
bool HasMarkedKind(TScoreEditorBase &, uint8_t) { return false; }
int MarkedNoteVoice(TScoreEditorBase &) { return 0; }
void ApplyNoteAttribute(TScoreEditorBase &, int, int32_t) {}
void MoveNotesToOtherStaff(TScoreEditorBase &) {}
void ApplyChordAttribute(TScoreEditorBase &, int, int32_t, int32_t) {}
void ApplyKaraokeAttribute(TScoreEditorBase &, int, int32_t, int32_t) {}
void SlurMarkedNotes(TScoreEditorBase &, int) {}
void EditSlurOfMarkedNote(TScoreEditorBase &, int) {}
// False tells the caller that no note was marked, whatever the coordinates; the marks stay as they
// were.
bool MarkNoteNear(TScoreEditorBase &, int32_t, int32_t, int32_t) { return false; }
void MoveMarkedVertical(TScoreEditorBase &, int, uint8_t) {}
void MoveMarkedHorizontal(TScoreEditorBase &, int, uint8_t) {}
void MoveMarkedNotes(TScoreEditorBase &, bool, int32_t, int32_t) {}
// The one result here that depends on an argument: the steps come back unchanged, so 3 gives 3 and
// -2 gives -2, and the marked note is not read.
int32_t AccordionKeyStep(TScoreEditorBase &, const TMarkedNotenObj &, int32_t steps) { return steps; }
void MoveMarkedSymbols(TScoreEditorBase &, bool, int32_t, int32_t, int32_t) {}
void StepMarkedTexts(TScoreEditorBase &, bool, uint8_t) {}
void ChangeMarkedBellows(TScoreEditorBase &, int32_t, int) {}
void SetStepTarget(TScoreEditorBase &, int32_t, int32_t) {}
void StepNote(TScoreEditorBase &, bool, int32_t, int32_t, int32_t) {}
void StepNotesTo(TScoreEditorBase &, int32_t) {}
void ClearStepNotes(TScoreEditorBase &) {}
void ResetStepInput(TScoreEditorBase &) {}
int StepNotesHeld(TScoreEditorBase &) { return 0; }
bool HideSelectedBars(TScoreEditorBase &) { return false; }
bool ShowHiddenBars(TScoreEditorBase &, int32_t) { return false; }
// The undo pointer is not written, so a caller that passes one still holds what it had before;
// false says that no bars were shown.
bool ShowBarsAfterEnd(TScoreEditorBase &, std::unique_ptr<TUndoBasisObject> *, int32_t) { return false; }
bool AddShownBars(TScoreEditorBase &, int32_t, int32_t) { return false; }
