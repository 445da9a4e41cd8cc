/*
 * Builds the page for the grid colour scheme and the items shown in the grids, and passes its
 * settings to and from the working store. LoadFromWork remembers the store and sets the buttons,
 * checks and controller number; SaveToWork reads them back and does nothing when no store was
 * found. The controller number lives in controller_, since the label holds just a caption: the
 * picker changes it, and it reaches the store with SaveToWork.
 */
#include "settings/options/optionsgridpage.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "sequencer/noteeditor/ctrlpicker.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionpage.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

// Empty at the start, so ChangeCtrlBttnClick runs the dialog with exec; a callable put here
// supplies the result code instead.
std::function<int(TControllerWahlDlg &)> TOption_Grid_Frame::RunControllerDialog;

namespace {

constexpr int32_t idGridScheme = 1260, idGridPartNames = 1261, idGridPrograms = 1262, idGridSysex = 1263,
                  idGridController = 1264, idGridShowController = 1265;

}   // namespace

TOption_Grid_Frame::TOption_Grid_Frame(QWidget *parent, TOptionsWork &work) : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_Grid_Frame"));
    auto *outer = new QVBoxLayout(this);
    GridColorBox = new QGroupBox(this);
    GridColorBox->setObjectName(QStringLiteral("GridColorBox"));
    auto *colours = new QVBoxLayout(GridColorBox);
    // A QButtonGroup is exclusive by default, so checking one scheme clears the previous one.
    auto *schemes = new QButtonGroup(GridColorBox);
    const auto scheme = [&](const char *name, int id) {
        auto *b = new QRadioButton(GridColorBox);
        b->setObjectName(QString::fromLatin1(name));
        schemes->addButton(b, id);
        colours->addWidget(b);
        return b;
    };
    TealBttn = scheme("TealBttn", 0);
    SilverBttn = scheme("SilverBttn", 1);
    GreenBttn = scheme("GreenBttn", 2);
    GrayBttn = scheme("GrayBttn", 3);
    BlueBttn = scheme("BlueBttn", 4);
    outer->addWidget(GridColorBox);

    GridGroupBox = new QGroupBox(this);
    GridGroupBox->setObjectName(QStringLiteral("GridGroupBox"));
    auto *shown = new QGridLayout(GridGroupBox);
    const auto check = [&](const char *name, int row) {
        auto *c = new QCheckBox(GridGroupBox);
        c->setObjectName(QString::fromLatin1(name));
        shown->addWidget(c, row, 0);
        return c;
    };
    PartNameCheck = check("PartNameCheck", 0);
    PrgChangeCheck = check("PrgChangeCheck", 1);
    SysexCheck = check("SysexCheck", 2);
    ControllerCheck = check("ControllerCheck", 3);
    CtrlNameLabel = new QLabel(GridGroupBox);
    CtrlNameLabel->setObjectName(QStringLiteral("CtrlNameLabel"));
    shown->addWidget(CtrlNameLabel, 3, 1);
    ChangeCtrlBttn = new QToolButton(GridGroupBox);
    ChangeCtrlBttn->setObjectName(QStringLiteral("ChangeCtrlBttn"));
    ChangeCtrlBttn->setText(QStringLiteral("..."));
    ChangeCtrlBttn->setFocusPolicy(Qt::StrongFocus);
    shown->addWidget(ChangeCtrlBttn, 3, 2);
    shown->setColumnStretch(1, 1);
    outer->addWidget(GridGroupBox);
    outer->addStretch();
    connect(ChangeCtrlBttn, &QToolButton::clicked, this, &TOption_Grid_Frame::ChangeCtrlBttnClick);
}

void TOption_Grid_Frame::InitPage()
{
    GridColorBox->setTitle(OptionText(1700));
    TealBttn->setText(OptionText(1701));
    SilverBttn->setText(OptionText(1702));
    GreenBttn->setText(OptionText(1703));
    GrayBttn->setText(OptionText(1704));
    BlueBttn->setText(OptionText(1705));
    GridGroupBox->setTitle(OptionText(1706));
    PartNameCheck->setText(OptionText(1707));
    PrgChangeCheck->setText(OptionText(1708));
    SysexCheck->setText(OptionText(1709));
    ControllerCheck->setText(OptionText(1710));
    ChangeCtrlBttn->setToolTip(OptionText(1711));
}

void TOption_Grid_Frame::LoadFromWork()
{
    store_ = Work.Store.get();
    if (!store_)
        return;
    TConfigFile &s = *store_;
    // The stored scheme number is a position in this array. SaveToWork must list the buttons in
    // the same order, and reordering both would make numbers already stored select another button.
    const std::array<QRadioButton *, 5> buttons = {TealBttn, SilverBttn, GreenBttn, GrayBttn, BlueBttn};
    const int32_t scheme = StoreInteger(s, idGridScheme, 0);
    // A number outside 0 to 4 selects the first button, so a stored 7 gives TealBttn and the index
    // stays inside the array.
    buttons[scheme >= 0 && scheme <= 4 ? size_t(scheme) : 0]->setChecked(true);
    // Clamped before the cast, because uint8_t would wrap: 300 becomes 255 here and not 44.
    controller_ = uint8_t(std::clamp(StoreInteger(s, idGridController, 7), 0, 255));
    ControllerCheck->setChecked(StoreBoolean(s, idGridShowController, true));
    PartNameCheck->setChecked(StoreBoolean(s, idGridPartNames, true));
    PrgChangeCheck->setChecked(StoreBoolean(s, idGridPrograms, true));
    SysexCheck->setChecked(StoreBoolean(s, idGridSysex, true));
    CtrlNameLabel->setText(ControllerCaption(controller_));
}

void TOption_Grid_Frame::SaveToWork()
{
    if (!store_)
        return;
    TConfigFile &s = *store_;
    const std::array<QRadioButton *, 5> buttons = {TealBttn, SilverBttn, GreenBttn, GrayBttn, BlueBttn};
    // Stays 0 if no button is checked, the same choice LoadFromWork makes for an unusable number.
    int32_t scheme = 0;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            scheme = int32_t(i);
    s.SetInteger(idGridScheme, scheme);
    s.SetInteger(idGridController, controller_);
    s.SetBoolean(idGridShowController, ControllerCheck->isChecked());
    s.SetBoolean(idGridPartNames, PartNameCheck->isChecked());
    s.SetBoolean(idGridPrograms, PrgChangeCheck->isChecked());
    s.SetBoolean(idGridSysex, SysexCheck->isChecked());
}

// Follows library, current output device, controller family and controller, and a gap at any of
// these steps gives "not set", as does number 0. For 7 the result is "Ctrl: 7 = " followed by the
// device's name for it.
QString TOption_Grid_Frame::ControllerCaption(uint8_t number)
{
    const QString none = QStringLiteral("not set");
    if (number == 0 || !InstrLib)
        return none;
    const TOutDevice *device = InstrLib->CurrentOutDevice();
    const TInstrFamily *family = device ? device->GetFamilyOfType(0, ftControllers) : nullptr;
    const TController *controller = family ? family->FindController(number) : nullptr;
    if (!controller)
        return none;
    return QStringLiteral("Ctrl: %1 = ").arg(number) + ToQString(controller->Name);
}

// Changes the page's own number and label, not the store, so it needs no loaded store and takes
// lasting effect with SaveToWork. A cancelled dialog changes nothing.
void TOption_Grid_Frame::ChangeCtrlBttnClick()
{
    TControllerWahlDlg dialog(this);
    dialog.Prepare(InstrLib.get(), nullptr, 0, controller_);
    // The size has to be settled before the height is used below. With a height of 200 the dialog
    // goes 40 pixels right of the button's left edge and 200 above its top, so it ends about where
    // the button begins.
    dialog.adjustSize();
    const QPoint corner = ChangeCtrlBttn->mapToGlobal(QPoint(40, -dialog.height()));
    dialog.move(corner);
    if ((RunControllerDialog ? RunControllerDialog(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    controller_ = uint8_t(std::clamp(dialog.GetController(), 0, 255));
    CtrlNameLabel->setText(ControllerCaption(controller_));
}
