/*
 * Asks for the start tempo, the end tempo and the step of a tempo fade over a range of ticks, and
 * changes nothing in the song. SetUp has to run before the dialog is shown, as it fills the bar
 * labels and the starting values from the song. Once the dialog is accepted, Step, StartTempo and
 * EndTempo give the choices; they read the controls directly, so the dialog must still exist then.
 */
#include "sequencer/globalpanel/tempofade.h"

#include "controls/panels/groupbox.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include <algorithm>

namespace {

QLabel *FadeLabel(QWidget *parent, int32_t textId, int x, int y)
{
    auto *label = new QLabel(ToQString(Translate(textId, "")), parent);
    label->move(x, y);
    return label;
}

QLabel *FadeBarPanel(QWidget *parent, const char *name, int x, int y)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setGeometry(x, y, 105, 25);
    return label;
}

TScrollComponent *FadeTempoScroll(QWidget *parent, const char *name, int y)
{
    auto *scroll = new TScrollComponent(parent);
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->SetScrollKind(gkHorizontalBar);
    // SetUp clamps the song's tempo to the same 30 to 240, so the two places have to change
    // together.
    scroll->SetMaxValue(240);
    scroll->SetMinValue(30);
    scroll->setGeometry(56, y, 145, 25);
    return scroll;
}

TC2_TextBttn *FadeButton(QWidget *parent, const char *name, int32_t textId, const char *fallback, int y)
{
    auto *button = new TC2_TextBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(Translate(textId, fallback));
    button->setGeometry(240, y, 86, 25);
    return button;
}

}  // namespace

TTempoFunktDlg::TTempoFunktDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TempoFunktDlg"));
    setWindowTitle(ToQString(Translate(7320, "Tempo fade")));
    setFixedSize(330, 234);
    auto *range = new TC2_WOXGroupBox(this);
    range->setGeometry(8, 5, 225, 116);
    range->SetCaption(Translate(7321, ""));
    range->SetBorderColor(0x949DA0);
    FadeLabel(range, 7322, 8, 16);
    FromBarLabel = FadeBarPanel(range, "FromBarLabel", 8, 32);
    FadeLabel(range, 7323, 8, 64);
    ToBarLabel = FadeBarPanel(range, "ToBarLabel", 8, 80);
    FadeLabel(range, 7324, 120, 16);
    PitchDeltaListBox = new QListWidget(range);
    PitchDeltaListBox->setObjectName(QStringLiteral("PitchDeltaListBox"));
    NameForReaders(*PitchDeltaListBox, 7324);
    PitchDeltaListBox->setGeometry(120, 32, 81, 73);
    // The rows hold the steps in order from 1, which lets Step() work from the row number without
    // reading the text.
    for (int step = 1; step <= 10; ++step)
        PitchDeltaListBox->addItem(QString::number(step));
    auto *tempos = new TC2_WOXGroupBox(this);
    tempos->setGeometry(8, 128, 225, 97);
    tempos->SetCaption(Translate(7325, ""));
    tempos->SetBorderColor(0x949DA0);
    FadeLabel(tempos, 7326, 14, 25);
    AnfangsTempoScroll = FadeTempoScroll(tempos, "AnfangsTempoScroll", 24);
    FadeLabel(tempos, 7327, 14, 64);
    EndTempoScroll = FadeTempoScroll(tempos, "EndTempoScroll", 64);
    OKBtn = FadeButton(this, "OKBtn", 7100, "OK", 10);
    CancelBtn = FadeButton(this, "CancelBtn", 7101, "Cancel", 42);
    HelpBtn = FadeButton(this, "HelpBtn", 7106, "Help", 74);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, &QDialog::accept);
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?7.7.2,a7,a7.7"); });
}

void TTempoFunktDlg::SetUp(const TTapeSong &song, int32_t fromTick, int32_t toTick)
{
    PitchDeltaListBox->setCurrentRow(0);
    // Both sliders start at the tempo in force at the start of the range, so the two differ only
    // once the user moves one. A song tempo of 300 is shown as 240, one of 20 as 30.
    const int32_t tempo = std::clamp(song.TempoAt(fromTick), 30, 240);
    AnfangsTempoScroll->SetValue(tempo);
    EndTempoScroll->SetValue(tempo);
    // Splits a tick into bar, beat and remaining ticks through the song's TaktArtList; results of
    // 5, 1 and 0 read "Bar: 5:1:0".
    const auto position = [&song](int32_t tick) {
        int32_t bar = 0, beat = 0, rest = 0;
        song.TaktArtList.TickToBarBeatTick(tick, bar, beat, rest);
        return QStringLiteral("Bar: %1:%2:%3").arg(bar).arg(beat).arg(rest);
    };
    FromBarLabel->setText(position(fromTick));
    ToBarLabel->setText(position(toTick));
}

int32_t TTempoFunktDlg::Step() const
{
    // With no row selected currentRow() is -1, which is treated as the first row and gives 1; row
    // 4 gives 5.
    return std::max(0, PitchDeltaListBox->currentRow()) + 1;
}

int32_t TTempoFunktDlg::StartTempo() const
{
    return AnfangsTempoScroll->GetValue();
}

int32_t TTempoFunktDlg::EndTempo() const
{
    return EndTempoScroll->GetValue();
}

void TTempoFunktDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog uses Return only to click a default push button, and none is set here, so both Enter
    // keys accept directly.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
