#pragma once
// What the tool boxes and the left palette ask of the score editor form that
// holds them: the editor they act on, the song and its tool state, and the
// form's services (step recording, the sequencer view's active panel, the
// editor switch, the score options, the keyboard-layout window, the staff
// column, the layout after the palette changed). Tests implement it on a
// real page editor.
#include <cstdint>

class QWidget;
class TScoreEditor;
class TScoreEditorBase;
struct TScoreToolState;
class TTapeSong;

class TScoreToolOwner {
public:
    virtual ~TScoreToolOwner() = default;

    // The form: owner of messages and dialogs, takes the focus back.
    virtual QWidget *ToolForm() = 0;
    // 3 line editor in the sequencer view, 4 page editor, 6 line editor in
    // the score view, 7 before the first editor.
    virtual uint8_t EditorMode() const = 0;
    // The editor the tools act on; nullptr without one.
    virtual TScoreEditorBase *ActiveEditor() const = 0;
    // The page editor; nullptr with the line editor.
    virtual TScoreEditor *PageEditor() const = 0;
    virtual const TTapeSong *ToolSong() const = 0;
    // The tool state of the attached song; nullptr without a song.
    virtual TScoreToolState *SongToolState() = 0;
    // The line editor shows the song's working score instead of an arrangement.
    virtual bool UseWorkingScore() const = 0;

    // Step recording of the view that shows the form.
    virtual void SetStepRecording(bool on) = 0;
    // The sequencer view's active panel (15 the score panel); only in mode 3.
    virtual void SetActivePanel(int panel) = 0;
    // The palette's view buttons: 4 page editor, 6 line editor.
    virtual void SwitchEditorFromPalette(int mode) = 0;
    // The score options dialog at a page (0 the first; -1 sub-page none).
    virtual void ShowScoreOptions(int page, int subPage) = 0;
    // The keyboard-layout window for a track of the line editor.
    virtual void ShowKeyboardLayout(int track) = 0;
    // The line editor's staff column: its edit mode, a repaint.
    virtual void SetTrackRollEditMode(int mode) = 0;
    virtual void RepaintTrackRoll() = 0;
    // The form's left panel, the docked palette's parent.
    virtual QWidget *LeftToolPanel() = 0;
    // The palette was recreated docked or floating: the form runs its resize
    // layout (the left panel's width follows the palette).
    virtual void LeftToolDockChanged(bool floating) = 0;
    // A button of the text tools (1-9) was chosen.
    virtual void TextToolChosen(int button) { (void)button; }
};
