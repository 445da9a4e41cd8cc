/*
 * Edits the drum sets of a device and the key, volume and colour of their sounds, on top of the
 * family page it derives from. The methods work on State.CurDrumSet and on curEntry_, the sound
 * being shown. ShowEntry copies values from the sound into the controls, and the mouse-release
 * handlers write them back and mark the change. A new set is made by NewFamilyFrom, which also
 * leaves in afterSelected_ what NewFamilyRow needs to place it.
 */
#include "dialogs/devices/devdrumpage.h"

#include "controls/controlstyle.h"
#include "controls/edits/combobox.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/devices/deviceeditordlg.h"
#include "dialogs/pickers/insnamedlg.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "dialogs/pickers/libraryrows.h"
#include "song/instruments/devicenames.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrument.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The selected drum sound's text on a light desktop: its row keeps the
// sound's colour.
constexpr uint32_t SelectedDrumText = 0x0000FF;

// The row of the first sound whose name has no "Key"; 0 when none.
int FirstNamedDrumSound(const TInstrFamily &drumSet)
{
    // The search is case-sensitive and looks anywhere in the name. With "Key 0" to "Key 34"
    // followed by "Bass Drum", the result is row 35.
    for (int i = 0; i < drumSet.Count(); ++i)
        if (drumSet.Items.Entry(i)->ItemName().find("Key") == std::string::npos)
            return i;
    return 0;
}

} // namespace

TDevDrumPage::TDevDrumPage(QWidget *parent, TDeviceEditorState &state) : TDevFamilyPage(parent, state, ftDrums)
{
    setObjectName(QStringLiteral("TabSheet3"));
    EntryListBox->setItemDelegate(new TLibraryRowDelegate(
        EntryListBox, 16, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // The set is looked up at paint time, so after a change of set or colour a repaint is
            // enough. A row without a sound is drawn with the colours of Flag 0.
            const TInstrument *sound = State.CurDrumSet ? State.CurDrumSet->GetInstrument(row) : nullptr;
            const TControlColors colours = ControlColors(EntryListBox);
            const TRowColours look = DrumSoundRowColours(sound ? sound->Flag : 0, colours);
            // A dark desktop marks the selected sound with its highlight.
            if (selected && colours.Dark)
                DrawFamilyEntryText(canvas, rect, row, State.CurDrumSet, colours.Highlight, colours.HighlightedText);
            else
                DrawFamilyEntryText(canvas, rect, row, State.CurDrumSet, look.Ground,
                                    selected ? ReadableOn(SelectedDrumText, look.Ground) : look.Text);
        }));
    DrumKeyNrText = DevicePageLabel(EntryBox, {200, 100, 180, 17});
    KeyNrScroller = DevicePageNumberField(EntryBox, "KeyNrScroller", {200, 118, 180, 22}, 0, 127);
    DrumProgrammLabel = DevicePageLabel(EntryBox, {200, 148, 180, 17});
    DrumPrgNrScroller = DevicePageNumberField(EntryBox, "DrumPrgNrScroller", {200, 166, 180, 22}, 0, 127);
    DrumStyleVol = DevicePageLabel(EntryBox, {200, 300, 180, 17});
    DrumStyleVolScroller = DevicePageNumberField(EntryBox, "DrumStyleVolScroller", {200, 318, 180, 22}, -20, 20);
    ColorLabel = DevicePageLabel(EntryBox, {200, 350, 180, 17});
    const char *names[4] = {"ColorStdBttn", "ColorMidBttn", "ColorMid2Bttn", "ColorDarkBttn"};
    const char *captions[4] = {"std", "mid1", "mid2", "dark"};
    for (int i = 0; i < 4; ++i) {
        ColorBttns[i] = new TC2_SpeedBttn(EntryBox);
        ColorBttns[i]->setObjectName(QString::fromLatin1(names[i]));
        // The buttons are 43 wide at steps of 45, at x 200, 245, 290 and 335, which leaves a gap
        // of 2.
        ColorBttns[i]->setGeometry(200 + 45 * i, 368, 43, 22);
        ColorBttns[i]->SetCaption(captions[i]);
        ColorBttns[i]->SetGroupIndex(1);
        ColorBttns[i]->SetTabStop(true);
        // The index i doubles as the Flag value stored in the sound, so the order of the buttons
        // must not change on its own.
        connect(ColorBttns[i], &TC2_SpeedBttn::OnClick, this, [this, i] { SetColour(uint8_t(i)); });
    }
    ColorBttns[0]->SetDown(true);

    // Stores on release of the mouse and not on each value passed, so a drag makes one change and
    // one test note.
    connect(KeyNrScroller, &TScrollComponent::OnMouseUp, this, [this] {
        if (!curEntry_)
            return;
        curEntry_->KeyNr = uint8_t(KeyNrScroller->GetValue());
        // Uses PlayTest and not Audition: the new key should be heard, and a pending NoAudition
        // stays untouched.
        deviceeditor::PlayTest(State, State.CurDrumSet, nullptr, State.EditDevice->FirstDrumChannel(),
                               curEntry_->KeyNr, 1000);
        State.MarkChanged();
    });
    connect(DrumPrgNrScroller, &TScrollComponent::OnMouseUp, this, [this] {
        // The program belongs to the set and is kept with its first entry, so an empty set has no
        // place to store it.
        if (!State.CurDrumSet || State.CurDrumSet->Count() == 0)
            return;
        State.CurDrumSet->SetDrumProgram(uint8_t(DrumPrgNrScroller->GetValue()));
        State.MarkChanged();
    });
    connect(DrumStyleVolScroller, &TScrollComponent::OnMouseUp, this, [this] {
        if (!curEntry_)
            return;
        // The clamp repeats the field's own limits and keeps the value well inside int8_t.
        curEntry_->Vol = int8_t(std::clamp(DrumStyleVolScroller->GetValue(), -20, 20));
        State.MarkChanged();
    });
}

void TDevDrumPage::InitPage()
{
    FamilyNameLabel->setText(ToQString(TranslateE(8612) + ":"));
    EntryNameLabel->setText(ToQString(TranslateE(7799) + ":"));
    DrumKeyNrText->setText(ToQString(TranslateE(7735) + ":"));
    DrumProgrammLabel->setText(ToQString(TranslateE(7737) + ":"));
    BankLabel->setText(ToQString(TranslateE(7736) + ":"));
    BankMSBLabel->setText(ToQString(TranslateE(7729)));
    BankLSBLabel->setText(ToQString(TranslateE(7730)));
    DrumStyleVol->setText(ToQString(TranslateE(7738) + ":"));
    ColorLabel->setText(ToQString(TranslateE(8610) + ":"));
}

void TDevDrumPage::PageShown()
{
    SetNumberBases({KeyNrScroller, DrumPrgNrScroller});
    TDevFamilyPage::PageShown();
}

void TDevDrumPage::FillEntryList()
{
    const TInstrFamily *drumSet = State.CurDrumSet;
    {
        // Holds back row signals while the list is rebuilt; the block ends before ShowEntry is
        // called for the chosen row.
        const QSignalBlocker quiet(EntryListBox);
        EntryListBox->clear();
        if (drumSet)
            for (int i = 0; i < drumSet->Count(); ++i)
                EntryListBox->addItem(ToQString(drumSet->Items.Entry(i)->ItemName()));
    }
    if (!drumSet || drumSet->Count() == 0) {
        // Row -1 shows no entry, for a missing as well as an empty set.
        ShowEntry(-1);
        return;
    }
    // Opens the list at the first sound with a real name, so that a run of unnamed keys at the
    // start is scrolled out of sight.
    const int row = FirstNamedDrumSound(*drumSet);
    ShowEntry(row);
    if (row > 0)
        EntryListBox->scrollToItem(EntryListBox->item(row), QAbstractItemView::PositionAtTop);
}

void TDevDrumPage::ShowEntry(int row)
{
    TInstrFamily *drumSet = State.CurDrumSet;
    // Null means the row has no sound; the remaining controls then keep their values and nothing
    // is played.
    TInstrument *sound = ShowEntryName(drumSet, row);
    if (!sound)
        return;
    KeyNrScroller->SetValue(sound->KeyNr);
    const int32_t program = drumSet->GetDrumProgram();
    // 255 stands for no program and is displayed as 0; the set itself keeps 255 until the field is
    // used.
    DrumPrgNrScroller->SetValue(program == 255 ? 0 : program);
    ShowBank();
    DrumStyleVolScroller->SetValue(sound->Vol);
    // Goes through Audition, so code that sets NoAudition beforehand can show an entry silently
    // once.
    deviceeditor::Audition(State, drumSet, nullptr, State.EditDevice->FirstDrumChannel(), sound->KeyNr, 1000);
    // Flags above 3 have no button and fall back to the first one, "std"; the sound's Flag is not
    // altered.
    ColorBttns[sound->Flag <= 3 ? sound->Flag : 0]->SetDown(true);
    EntryListBox->viewport()->update();
}

void TDevDrumPage::ShowBank()
{
    const int32_t bank = State.CurDrumSet ? State.CurDrumSet->GetDrumBank() : 255;
    // As with the program, 255 means no bank and shows as 0.
    const int32_t shown = bank == 255 ? 0 : bank;
    // Splits the number into two seven-bit halves: bank 1025 shows MSB 8 and LSB 1, since 8 * 128
    // + 1 = 1025, while the long field shows 1025.
    BankMSBScroller->SetValue((shown >> 7) & 127);
    BankLSBScroller->SetValue(shown & 127);
    BankLongScroller->SetValue(shown);
}

// Needs a current drum set; the pointer is used without a test.
void TDevDrumPage::StoreBank(uint16_t bank)
{
    State.CurDrumSet->SetDrumBank(bank);
}

void TDevDrumPage::SetColour(uint8_t flag)
{
    if (!curEntry_)
        return;
    // Pressing the colour the sound already has must not mark the device as changed.
    if (curEntry_->Flag != flag) {
        curEntry_->Flag = flag;
        State.MarkChanged();
    }
    // The row's ground colour is derived from Flag in the delegate, so the list has to be painted
    // again.
    EntryListBox->viewport()->update();
}

void TDevDrumPage::SetUpNewFamilyDialog(TInsNameDlg &dialog)
{
    // Proposes a name from the number of sets: with three in the list, "Drumset4".
    dialog.NameEdit->setText(ToQString("Drumset" + std::to_string(FamilyListBox->count() + 1)));
}

int TDevDrumPage::NewFamilyRow() const
{
    // The General MIDI basis and copies go after the selected set; an empty set at the end.
    const int row = FamilyListBox->currentRow();
    // Relies on afterSelected_ from the latest NewFamilyFrom, so it has to be asked after that
    // call. With row 2 selected a copy goes to row 3.
    return afterSelected_ && row >= 0 ? row + 1 : int(State.DrumSets.size());
}

std::unique_ptr<TInstrFamily> TDevDrumPage::NewFamilyFrom(TInsNameDlg &dialog)
{
    // Reset first and set again after a success, so a cancelled or failed attempt leaves no stale
    // placement behind.
    afterSelected_ = false;
    const int32_t symbol = dialog.SymbolIndex >= 0 ? dialog.SymbolIndex : 0;
    std::unique_ptr<TInstrFamily> drumSet;
    if (dialog.CopyFrom->Checked()) {
        // Copies skip FillDrumKeys below: their source comes from State.DrumSets, whose sets
        // SortFamilies has already passed through it.
        drumSet = CopyOfChosenFamily(dialog, State.DrumSets);
        if (!drumSet)
            return nullptr;
        afterSelected_ = true;
        return drumSet;
    }
    drumSet = std::make_unique<TInstrFamily>(dialog.Name(), symbol, ftDrums);
    if (dialog.GMBasis->Checked()) {
        // On an error the half-filled set is destroyed with its unique_ptr, and null tells the
        // caller that no set was made.
        try {
            AddGMDrumSounds(*drumSet);
        } catch (const SonaviaError &error) {
            ShowMessageBox(this, TranslateE(12150), error.what(), 0);
            return nullptr;
        }
        afterSelected_ = true;
    } else {
        TInstrItem *first = nullptr;
        // An empty set starts with one sound on key 0; a negative result means nothing was added
        // and first is still null.
        if (drumSet->AddNew("Key 0", &first) >= 0)
            static_cast<TInstrument *>(first)->KeyNr = 0;
    }
    FillDrumKeys(*drumSet);
    return drumSet;
}

std::string TDevDrumPage::UniqueEntryName(const std::string &name, const TInstrItem *own) const
{
    // own names the entry being renamed; without a current set there is nothing to collide with
    // and the name comes back unchanged.
    return State.CurDrumSet ? UniqueDrumSoundName(*State.CurDrumSet, name, own) : name;
}

TInstrument *TDevDrumPage::AddEntry(const std::string &name)
{
    TInstrFamily *drumSet = State.CurDrumSet;
    TInstrument *added = nullptr;
    // With a sound selected the new one starts as its copy under the new name; otherwise a plain
    // entry is added. Needs a current set, and returns null if no instrument was made.
    if (curEntry_) {
        drumSet->AddInstrumentCopy(name, curEntry_, &added);
        return added;
    }
    TInstrItem *item = nullptr;
    drumSet->AddNew(name, &item);
    return dynamic_cast<TInstrument *>(item);
}

std::string TDevDrumPage::NewEntryProposal() const
{
    return "Drum-" + std::to_string(EntryListBox->count() + 1);
}

void TDevDrumPage::Select(TInstrFamily *family)
{
    // Selects the set on the device's first drum channel without playing a note.
    if (family)
        deviceeditor::SelectOnly(State, family, nullptr, State.EditDevice->FirstDrumChannel());
}
