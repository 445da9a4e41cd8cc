#pragma once
// The text tool's gesture and the in-place text edit, shared by the score
// editors: the next syllable placed as a chord, karaoke text or lyric at the
// time under the pointer, recorded by the release as one undo step; a
// marked chord, lyric or karaoke text edited over the score in a frameless
// line edit, written by Enter as one step (an emptied text is deleted), left
// by Escape or a click elsewhere without a change.
#include "scoreeditor/scorehit.h"

#include <QPoint>

#include <cstdint>
#include <string>

class QLineEdit;
class TInputView;
class TScoreEditorBase;

class TTextInput {
public:
    TTextInput(TScoreEditorBase &editor, TInputView &view) : editor_(editor), view_(view) {}
    ~TTextInput();
    TTextInput(const TTextInput &) = delete;
    TTextInput &operator=(const TTextInput &) = delete;

    void Press(int page, QPoint at);
    void Move(int page, QPoint at);
    void Release();
    void Abandon() { ready_ = false; }

    // The edit over the one marked text; nothing when none is marked and shown.
    void OpenEdit();
    // The edit's text into the song as one step; false when nothing changed.
    bool CommitEdit();
    void HideEdit();
    QLineEdit *Edit() const { return edit_; }
    bool EditVisible() const;

private:
    // The song tick of the text tool under x on the hit bar (-1 without a part).
    int32_t TickAtHit(int32_t x, bool snapToNotes) const;
    // The current syllable at the tick of the hit's staff, as one undo step.
    bool CommitAt(const TScoreHit &hit, int32_t tick);
    bool MarkedTextShown(std::string &shown, const void *&object) const;
    // The one marked text given the typed text (empty: deleted); tick: the
    // song tick changed, -1 for a lyric.
    bool WriteMarkedText(const void *edited, std::string typed, int32_t &tick);

    TScoreEditorBase &editor_;
    TInputView &view_;
    int page_ = 0;
    bool ready_ = false;
    int32_t tick_ = 0;
    TScoreHit hit_;
    QLineEdit *edit_ = nullptr;
    const void *edited_ = nullptr;
};
