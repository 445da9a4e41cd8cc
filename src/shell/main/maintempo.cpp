// The main window's tempo panel and tempo window.
#include "shell/main/maintempo.h"

#include "controls/buttons/speedbttn.h"
#include "dialogs/songdialogs/tempodlg.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "platform/midi/midiapi.h"
#include "shell/main/mainwindow.h"
#include "shell/song/songform.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int32_t sidMetronomeSetting = 7037;

} // namespace

TMainTempo::TMainTempo(TVanto &window) : window_(window) {}

void TMainTempo::Show(int32_t tempo, bool set)
{
    // Without set, the number is only displayed. With set, it first becomes an edit of the song at
    // the play position; when no song form is shown, that step is passed over and just the panel
    // follows.
    if (!set) {
        if (dialog_ && dialog_->isVisible())
            dialog_->SetTempo(tempo);
    } else if (auto *form = qobject_cast<TSongForm *>(window_.SongWindow())) {
        const int32_t at = SeqGetPosition();
        form->Edits().SetTempoAt(at, tempo);
        // The map's new tempo plays from now on, not only from its next change.
        if (form->Playing())
            SeqSetTempo(form->Song().TempoAt(at));
    }
    if (tempo != shown_) {
        window_.TempoPanel()->setText(QString::number(tempo));
        shown_ = tempo;
    }
}

void TMainTempo::PanelMouseDown(int x, int y)
{
    startX_ = x;
    startY_ = y;
    start_ = window_.TempoPanel()->text().toInt();
}

void TMainTempo::PanelMouseMove(int x, int y, bool leftButton)
{
    (void)y;
    // A move without the left button, or with no press before it, drops the drag: with startX_ at
    // -1, PanelMouseUp sets nothing in the song.
    if (!leftButton || startX_ < 0) {
        startX_ = -1;
        return;
    }
    // The division truncates toward zero, as the panel always did.
    const int32_t tempo = std::clamp(start_ - (startX_ - x) / 2, TTempoDlg::MinTempo, TTempoDlg::MaxTempo);
    // Pressed at x 20 on tempo 120, x 31 gives 120 - (-11) / 2 = 125 and x 9 gives 115; a single
    // pixel changes nothing. The song is left alone until PanelMouseUp.
    window_.TempoPanel()->setText(QString::number(tempo));
}

void TMainTempo::PanelMouseUp()
{
    if (startX_ >= 0)
        Show(window_.TempoPanel()->text().toInt(), true);
    start_ = 120;
    startX_ = startY_ = -1;
}

TTempoDlg *TMainTempo::Window() const
{
    return dialog_;
}

void TMainTempo::OpenWindow()
{
    if (!dialog_) {
        dialog_ = new TTempoDlg(&window_);
        // The dialog itself sends this signal, so it is deleted later from the event loop, not
        // inside its own handler. The cleared pointer makes the next OpenWindow build a new one.
        QObject::connect(dialog_, &TTempoDlg::OnCloseToolDlg, &window_, [this] {
            if (dialog_)
                dialog_->deleteLater();
            dialog_ = nullptr;
        });
        QObject::connect(dialog_, &TTempoDlg::TempoChosen, &window_, [this](int32_t tempo) { Show(tempo, true); });
        QObject::connect(dialog_, &TTempoDlg::MetronomeChanged, &window_,
                         [this](bool on) { window_.Transport().SetMetronome(on); });
    }
    TC2_SpeedBttn *button = window_.Button("TempoBttn");
    const QPoint at = button->mapToGlobal(QPoint(0, 0));
    dialog_->move(at.x() - 40, at.y() + 40);
    auto *form = qobject_cast<TSongForm *>(window_.SongWindow());
    // Read again at every opening, as the song or the position may have changed; 120 stands in
    // without a song form.
    dialog_->SetTempo(form ? form->Song().TempoAt(SeqGetPosition()) : 120);
    dialog_->SetMetronome(SettingsFile && SettingsFile->GetBoolean(sidMetronomeSetting, false));
    dialog_->show();
    dialog_->raise();
}
