/*
 * Offers a tempo slider and a metronome box in a small tool window that works both beside a main
 * window and as a modal dialog. ModalUse separates the two: it silences the tempo signal and lets
 * the close button end the dialog itself. The constructor finishes with Setup, which clears that
 * flag, so a modal caller sets it after construction and after any further Setup.
 */
#include "dialogs/songdialogs/tempodlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/textbttn.h"
#include "foundation/translate.h"

TTempoDlg::TTempoDlg(QWidget *owner) : TToolFormBaseDlg(owner)
{
    setObjectName(QStringLiteral("TempoDlg"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::Tool);
    TempoScroller = new TScrollComponent(this);
    TempoScroller->setObjectName(QStringLiteral("TempoScroller"));
    TempoScroller->SetScrollKind(gkHorizontalBar);
    TempoScroller->SetMaxValue(MaxTempo);
    TempoScroller->SetMinValue(MinTempo);
    TempoScroller->SetLEDVisible(true);
    TempoScroller->setGeometry(6, 24, 220, 34);
    MetronomCheck = new TC2_CheckBox(this);
    MetronomCheck->setObjectName(QStringLiteral("MetronomCheck"));
    MetronomCheck->setGeometry(8, 66, 130, 20);
    CloseBttn = new TC2_TextBttn(this);
    CloseBttn->setObjectName(QStringLiteral("CloseBttn"));
    CloseBttn->setGeometry(150, 64, 76, 24);
    // In modal use only the dialog's value changes; its user reads it afterwards.
    connect(TempoScroller, &TScrollComponent::OnMouseUp, this, [this](Qt::MouseButton) {
        if (!ModalUse)
            emit TempoChosen(TempoScroller->GetValue());
    });
    // Unlike the tempo, a change of the metronome box is reported in modal use too.
    connect(MetronomCheck, &TC2_CheckBox::OnChange, this, [this] { emit MetronomeChanged(MetronomCheck->Checked()); });
    connect(CloseBttn, &TC2_TextBttn::OnClick, this, [this] { CloseBttnClick(); });
    setTabOrder(TempoScroller, MetronomCheck);
    setTabOrder(MetronomCheck, CloseBttn);
    Setup();
}

void TTempoDlg::Setup()
{
    TempoScroller->SetValue(120);
    LeftPanel->hide();
    // The window's own light colour on a light desktop; a dark desktop keeps
    // its own window and text colours, also after a switch.
    ApplyDialogColours(*this);
    SetCaption(TranslateE(7300));
    MetronomCheck->SetCaption(TranslateE(7301));
    CloseBttn->SetCaption("OK");
    // With the places given in the constructor this makes 6 + 220 + 4 = 230 wide and 64 + 24 + 4 =
    // 92 high.
    resize(TempoScroller->x() + TempoScroller->width() + 4, CloseBttn->y() + CloseBttn->height() + 4);
    ModalUse = false;
}

int32_t TTempoDlg::GetTempo() const
{
    return TempoScroller->GetValue();
}

// TempoChosen hangs on the release of the mouse, so it is not the way a value set here is
// announced.
void TTempoDlg::SetTempo(int32_t tempo)
{
    TempoScroller->SetValue(tempo);
}

void TTempoDlg::SetMetronome(bool on)
{
    MetronomCheck->SetChecked(on);
}

bool TTempoDlg::Metronome() const
{
    return MetronomCheck->Checked();
}

void TTempoDlg::CloseBttnClick()
{
    // The 1 is QDialog::Accepted. Outside modal use the window only emits the signal and leaves
    // closing to whoever receives it.
    if (ModalUse) {
        done(1);
        return;
    }
    emit OnCloseToolDlg();
}
