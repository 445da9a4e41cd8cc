#pragma once
// What the main window asks of the song window it shows: the seam between the
// main window and the song window (TSongForm, shell/song) with its tape and
// score views. This base shows the song's place in the form colour and does
// nothing for the commands of the views; tests give their own.
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QKeyEvent;
class QWheelEvent;
class TTapeSong;

class TSongWindow : public QWidget {
    Q_OBJECT
public:
    TSongWindow(TTapeSong &song, QWidget *parent = nullptr);

    // The song the window shows. Its views and commands read it and change
    // it only through an edit (editing/songedit.h).
    const TTapeSong &Song() const { return song_; }
    // The title the main window shows after " - ": the song's file name.
    virtual std::string GetTitle() const;
    virtual void SetTitle(const std::string &title);
    // Binds the song under its name; with bandSplit the band panel opens.
    virtual void AttachSong(const std::string &name, bool bandSplit) { (void)bandSplit, SetTitle(name); }
    // The window was hidden while another song showed and is shown again
    // under the song's current name: it brings the main window's commands
    // and itself up to date without rebuilding its views.
    virtual void ShowAgain(const std::string &name) { SetTitle(name); }

    virtual void UndoRedo(bool undo) { (void)undo; }
    // Whether undo (true) or redo has a step to take.
    virtual bool CanUndoRedo(bool undo) const { (void)undo; return true; }
    virtual void SwitchView(int kind) { (void)kind; }
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void ZoomInMenu() {}
    virtual void ZoomOutMenu() {}
    virtual bool HasScoreView() const { return false; }
    virtual bool CanPrint() const { return false; }
    virtual bool IsPageEditor() const { return false; }
    virtual bool Playing() const { return false; }
    virtual void UpdateUndoCaptions() {}
    virtual void StoreToolState() {}
    virtual void StoreViewState(bool releaseInput) { (void)releaseInput; }
    virtual void ReleaseInput() {}
    virtual void FormActivate() {}
    virtual void ShowToolPanel(bool top, bool shown) { (void)top, (void)shown; }
    virtual void ShowArrangementTools(bool shown) { (void)shown; }
    virtual void RefreshScore() {}
    // A command of the menus that works on the whole song; false when the window has none of that name.
    virtual bool SongCommand(const std::string &name) { (void)name; return false; }
    // Whether the window's command of that name may run now: its command
    // table's say; a window without a table lets each run.
    virtual bool SongCommandEnabled(const std::string &name) const { (void)name; return true; }
    // The caption the window's command of that name shows now; empty: its own text.
    virtual std::string SongCommandCaption(const std::string &name) const { (void)name; return {}; }
    // The caption of undo (true) or redo: the prefix and the newest step's name; empty without a store.
    virtual std::string UndoCaption(bool undo) const { (void)undo; return {}; }
    virtual void TranslateCaptions() {}
    // True when the key was consumed.
    virtual bool KeyDown(QKeyEvent &event) { (void)event; return false; }
    virtual bool FormKeyUp(QKeyEvent &event) { (void)event; return false; }
    virtual void MouseWheel(QWheelEvent &event) { (void)event; }

protected:
    // The document the window holds, for the holder's own work: undo and
    // redo, the song made ready for its views, what the engine played.
    TTapeSong &Document() const { return song_; }
    // Hidden for another song, the window hides its own tool windows too
    // (they are windows of their own) and shows them again with itself.
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The desktop's palette changed: the form colour follows it.
    void changeEvent(QEvent *event) override;

private:
    void ApplyColours();

    TTapeSong &song_;
    bool applying_ = false;
    std::string title_;
    std::vector<QPointer<QWidget>> hiddenWindows_;
};
