#pragma once
// What the main window asks of the song window it shows: the seam between the
// main window and the song window with its tape and score views, which grow
// on it. This base shows the song's place in the form colour and does nothing
// for the commands of the views.
#include <QWidget>

#include <string>

class QKeyEvent;
class QWheelEvent;
class TTapeSong;

class TSongWindow : public QWidget {
    Q_OBJECT
public:
    TSongWindow(TTapeSong &song, QWidget *parent = nullptr);

    TTapeSong &Song() const { return song_; }
    // The title the main window shows after " - ": the song's file name.
    virtual std::string GetTitle() const;
    virtual void SetTitle(const std::string &title);

    virtual void UndoRedo(bool undo) { (void)undo; }
    virtual void SwitchView(int kind) { (void)kind; }
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void ZoomInMenu() {}
    virtual void ZoomOutMenu() {}
    virtual bool HasScoreView() const { return false; }
    virtual bool CanPrint() const { return false; }
    virtual bool IsPageEditor() const { return false; }
    virtual void UpdateUndoCaptions() {}
    virtual void StoreViewState(bool full) { (void)full; }
    virtual void ShowToolPanel(bool top, bool shown) { (void)top, (void)shown; }
    virtual void RefreshScore() {}
    virtual void TranslateCaptions() {}
    virtual void KeyDown(QKeyEvent &event) { (void)event; }
    virtual void FormKeyUp(QKeyEvent &event) { (void)event; }
    virtual void MouseWheel(QWheelEvent &event) { (void)event; }

private:
    TTapeSong &song_;
    std::string title_;
};
