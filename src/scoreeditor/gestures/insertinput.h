#pragma once
// The insert mode's gesture, shared by the score editors: a press makes the
// note under the pointer ready (it sounds, and the view previews it) or the
// tool's symbol or text pending; the held button moves it, each release of
// Shift raises and of Ctrl lowers a ready note; the release enters it as
// one undo step, or drops it off every staff.
#include "scoreeditor/scorehit.h"

#include <QPoint>

#include <cstdint>

class TInputView;
class TScoreEditorBase;

class TInsertInput {
public:
    TInsertInput(TScoreEditorBase &editor, TInputView &view) : editor_(editor), view_(view) {}

    // Shift: the note is not snapped to the notes beside it.
    void Press(int page, QPoint at, bool shift);
    void Move(int page, QPoint at, bool shift);
    void Release(int page, QPoint at);
    // Shift or Ctrl released while a note is ready: its key a semitone up or down.
    bool Repitch(int key);
    void Abandon();
    bool NoteReady() const { return noteReady_; }
    int NoteKey() const { return noteKey_; }

private:
    bool NotesTool() const;
    void ReadyNoteAt(int page, QPoint at, bool shift, bool start);
    // The tool's symbol or text pending at the point of the hit staff.
    bool BeginAt(int32_t x, int32_t y);
    // The pending symbol follows the pointer, a span drawn out from the press.
    void FollowAt(int32_t x, int32_t y);
    // The pending symbol committed, or discarded off target; the
    // repeat-filling tool fills from the hit bar.
    bool EndAt(bool onTarget);

    TScoreEditorBase &editor_;
    TInputView &view_;
    int page_ = 0;
    QPoint press_;
    bool noteReady_ = false;
    int32_t noteTick_ = 0;
    int noteKey_ = -1;
    TScoreHit noteHit_;
};
