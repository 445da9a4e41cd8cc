#pragma once
// The score editors' commands on what is marked, for the page editor and the
// line editor alike: note attributes, slurs and ties, chord and karaoke text
// offsets, moves by the arrow keys and the accordion tools, step input from
// a MIDI keyboard, and hiding and showing bars of the arrangement. Each
// command changes the song only through the edit operations, records one
// undo step through the editor's host and rebuilds the bars the step touched.
// GUI thread only.
#include <cstdint>
#include <memory>

class TMarkedNotenObj;
class TScoreEditorBase;
class TUndoBasisObject;

// ---- Queries ----
// Something is marked and an item of the kind is among it.
bool HasMarkedKind(TScoreEditorBase &editor, uint8_t kind);
// The voice of the first marked note in the editor's arrangement; 0 without one.
int MarkedNoteVoice(TScoreEditorBase &editor);

// ---- Note and text attributes, slurs and ties ----
// One attribute edit code (0-19) with its value on every marked note.
void ApplyNoteAttribute(TScoreEditorBase &editor, int code, int32_t value);
// The marked notes of the first grand-staff track to its other staff.
void MoveNotesToOtherStaff(TScoreEditorBase &editor);
// Code 3 (enharmonic spelling) or 21 (offset by dx, dy) on the marked chord
// texts, or on the marked karaoke texts.
void ApplyChordAttribute(TScoreEditorBase &editor, int code, int32_t dx, int32_t dy);
void ApplyKaraokeAttribute(TScoreEditorBase &editor, int code, int32_t dx, int32_t dy);
// A slur (style 0 or 1) over the marked notes of each track, or ties where
// notes of one key follow closely on each other.
void SlurMarkedNotes(TScoreEditorBase &editor, int style);
// Code 11 toggles the slur's second shape, 12 removes the slur, 13 toggles
// the third shape (or the note's slur-style mark when it starts no slur).
void EditSlurOfMarkedNote(TScoreEditorBase &editor, int code);
// Marks the next note at or after the tick in the track, else the previous
// one; true when a note was found.
bool MarkNoteNear(TScoreEditorBase &editor, int32_t tick, int32_t track, int32_t lineIndex);

// ---- Moves by keys and the accordion tools ----
// Up (+1) and Down (-1); Right (+1) and Left (-1). shift is the key's shift
// state (bit 0: Shift).
void MoveMarkedVertical(TScoreEditorBase &editor, int direction, uint8_t shift);
void MoveMarkedHorizontal(TScoreEditorBase &editor, int direction, uint8_t shift);
void MoveMarkedNotes(TScoreEditorBase &editor, bool copy, int32_t tickDelta, int32_t keyDelta);
// The key delta of steps buttons on the note's accordion layout; steps
// unchanged for any other staff.
int32_t AccordionKeyStep(TScoreEditorBase &editor, const TMarkedNotenObj &item, int32_t steps);
void MoveMarkedSymbols(TScoreEditorBase &editor, bool snap, int32_t step, int32_t dy, int32_t dx);
// A grid step of the marked chord (kind 4) or karaoke (kind 6) texts.
void StepMarkedTexts(TScoreEditorBase &editor, bool forward, uint8_t kind);
// The accordion tools on the marked notes (pitch mode 3-6 with its value),
// or the push/pull flag of marked karaoke texts.
void ChangeMarkedBellows(TScoreEditorBase &editor, int32_t value, int mode);

// ---- Step input ----
// The staff step input writes to (the track and its print-track index),
// chosen by a click on a staff in step mode.
void SetStepTarget(TScoreEditorBase &editor, int32_t track, int32_t printTrack);
// A key of the MIDI keyboard pressed (on) or released at the song tick.
void StepNote(TScoreEditorBase &editor, bool on, int32_t tick, int32_t velocity, int32_t key);
// The held notes grown to the song tick.
void StepNotesTo(TScoreEditorBase &editor, int32_t tick);
void ClearStepNotes(TScoreEditorBase &editor);
void ResetStepInput(TScoreEditorBase &editor);
// Keys of step input held now.
int StepNotesHeld(TScoreEditorBase &editor);

// ---- Hidden bars ----
// The selected bars hidden in the editor's arrangement; true when recorded.
bool HideSelectedBars(TScoreEditorBase &editor);
// Bars hidden at the last clicked marker shown again: count -1 all of them.
bool ShowHiddenBars(TScoreEditorBase &editor, int32_t count);
// count bars after the last shown one shown, into the record when given
// (else a step of its own); true when something was recorded.
bool ShowBarsAfterEnd(TScoreEditorBase &editor, std::unique_ptr<TUndoBasisObject> *record, int32_t count);
// The song bars from..to (from 0) shown, as one undo step.
bool AddShownBars(TScoreEditorBase &editor, int32_t from, int32_t to);
