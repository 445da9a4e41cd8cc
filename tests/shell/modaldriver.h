#pragma once
// Drives the modal dialogs a command opens, one step per dialog as it comes
// up: the file dialog, the MIDI import dialog, the recovery dialog. The
// program's message boxes are left to TBoxAnswers.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QTimer;

class TModalDriver {
public:
    using TStep = std::function<void(QWidget &dialog)>;
    explicit TModalDriver(std::vector<TStep> steps);
    ~TModalDriver();
    // The class names of the dialogs met, in order.
    const std::vector<std::string> &Met() const { return met_; }
    bool Done() const { return next_ >= steps_.size(); }

private:
    std::vector<TStep> steps_;
    size_t next_ = 0;
    std::vector<std::string> met_;
    QPointer<QWidget> last_;
    QTimer *timer_;
};

// Steps: types the path into the file dialog's name field and presses Enter;
// reads the MIDI file in the import dialog and takes the song; cancels it.
TModalDriver::TStep ChooseFile(const std::string &path);
TModalDriver::TStep ImportMidi();
TModalDriver::TStep CancelDialog();
// Walks the new-song wizard from its first page to Finish, as it stands.
TModalDriver::TStep FinishWizard();
