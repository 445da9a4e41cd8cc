/*
 * Shows a dialog listing the controllers that a device's controller family offers to the graphic
 * editors, and hands back the chosen one. Prepare has to run first: it finds the family, through
 * the track's instrument or the library's current output device, keeps it in family_ and fills the
 * list. GetController then takes the selected row's text and looks it up by name in that same
 * family. The family is kept as a plain pointer, so the library must outlive the use of the
 * dialog.
 */
#include "sequencer/noteeditor/ctrlpicker.h"

#include "controls/buttons/bitbttn.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Family type of a device's controllers.
constexpr uint8_t CpControllerFamily = 3;

// Entries that are not controllers are passed over. When two controllers share a name, the earlier
// one in the family is returned, whichever row was chosen.
const TController *CpControllerNamed(const TInstrFamily &family, const std::string &name)
{
    for (int i = 0; i < family.Count(); ++i)
        if (const auto *controller = dynamic_cast<const TController *>(family.GetItem(i)))
            if (controller->Name == name)
                return controller;
    return nullptr;
}

}  // namespace

TControllerWahlDlg::TControllerWahlDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ControllerWahlDlg"));
    setWindowTitle(ToQString(TranslateE(7510)));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(ToQString(TranslateE(7511)), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("CtrlListBox"));
    NameForReaders(*list_, 7511);
    list_->setIconSize(QSize(19, 19));
    label->setBuddy(list_);
    layout->addWidget(list_);
    auto *buttons = new QHBoxLayout;
    auto *ok = new TC2_BitBttn(this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->SetCaption(Translate(7100, "OK"));
    ok->setDefault(true);
    auto *cancel = new TC2_BitBttn(this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->SetCaption(Translate(7101, "&Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK and a double click on a row both end with 1, Cancel with 2.
    connect(ok, &TC2_BitBttn::OnClick, this, [this] { done(1); });
    connect(cancel, &TC2_BitBttn::OnClick, this, [this] { done(2); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
    resize(260, 320);
}

int TControllerWahlDlg::Prepare(const TInstrLib *library, const TTapeSong *song, int track, int current)
{
    list_->clear();
    // Dropping the family before any early return makes GetController answer 7 until a later
    // Prepare succeeds.
    family_ = nullptr;
    if (!library)
        return 3;
    if (song) {
        const TTrackHeader *header = track >= 1 && track <= TTapeSong::TrackCount ? song->Track(track) : nullptr;
        if (!header || !header->InstrDef)
            return 0;
        TInstrResolution resolution;
        const TInstrResolveCode code = library->ResolveInstrDef(*header->InstrDef, resolution);
        // The three codes from irNoDevice on become 0, 1 and 2. With other codes the resolved
        // device, if there is one, supplies the family.
        if (code >= irNoDevice && code <= irNoDevice + 2)
            return code - irNoDevice;
        if (resolution.Device)
            family_ = resolution.Device->GetFamilyOfType(0, CpControllerFamily);
    } else {
        const TOutDevice *device = library->CurrentOutDevice();
        if (!device)
            return 3;
        family_ = device->GetFamilyOfType(0, CpControllerFamily);
    }
    if (!family_)
        return 3;
    int selected = -1;
    for (int i = 0; i < family_->Count(); ++i) {
        const auto *controller = dynamic_cast<const TController *>(family_->GetItem(i));
        if (!controller || !controller->InGraphEditor())
            continue;
        auto *item = new QListWidgetItem(ToQString(controller->Name), list_);
        const QImage symbol = controller->CreateSymbolBitmap();
        if (!symbol.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(symbol)));
        item->setSizeHint(QSize(0, 19));
        // The row is taken from the list's count because skipped entries make it differ from i. If
        // several controllers carry the current number, the last one is selected.
        if (controller->CtrlNr == current)
            selected = list_->count() - 1;
    }
    if (selected >= 0)
        list_->setCurrentRow(selected);
    return 4;
}

int TControllerWahlDlg::GetController() const
{
    const QListWidgetItem *item = list_->currentItem();
    // In Qt a row can be current without being selected, so both are tested.
    if (!item || !family_ || !item->isSelected())
        return 7;
    const TController *controller = CpControllerNamed(*family_, FromQString(item->text()));
    return controller ? controller->CtrlNr : 7;
}

std::string TControllerWahlDlg::GetShortName() const
{
    const QListWidgetItem *item = list_->currentItem();
    if (!item || !item->isSelected())
        return "...";
    return FirstBytesWhole(FromQString(item->text()), 12);
}
