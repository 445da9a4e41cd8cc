/*
 * Fills a modal form from one track header, lets the user edit copies of its values, and writes
 * them back on request. Setup loads the widgets and the name and kind fields, and these stay the
 * dialog's own until Apply. ChangeInstrument swaps the names through the PickInstrument callback,
 * then has the channel choice, the key type and perhaps the track name follow the new instrument.
 * PickInstrument has to be assigned before Setup, which reads it to enable the button.
 */
#include "sequencer/arrangement/trackdialog.h"

#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/midichannel.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// The first key-type button whose kind of key is not built yet.
constexpr int FirstKeyTypeNotBuilt = 12;

QLabel *TrackDialogLabel(QWidget *parent, int x, int y, int w)
{
    auto *label = new QLabel(parent);
    label->setGeometry(x, y, w, 16);
    return label;
}

QLabel *TrackDialogPanel(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *panel = new QLabel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(x, y, w, h);
    return panel;
}

TC2_WOXGroupBox *TrackDialogGroup(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *box = new TC2_WOXGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, w, h);
    box->SetBorderColor(TTrackDialog::TrackGroupBorder);
    return box;
}

std::string TrackDialogText(int32_t id, const char *suffix)
{
    return TranslateE(id) + suffix;
}

// The clef names follow the key types 0..15.
constexpr int32_t FirstKeyTypeNameId = 15400;

}  // namespace

// Key types 0..15 map straight onto consecutive text ids, so 3 reads text 15403. A value from 16
// up has no text and comes back as its decimal number.
std::string KeyTypeName(uint8_t keyType)
{
    return keyType < 16 ? TranslateE(FirstKeyTypeNameId + keyType) : std::to_string(keyType);
}

TTrackDialog::TTrackDialog(QWidget *owner, const TInstrLib *library) : QDialog(owner), library_(library)
{
    setObjectName(QStringLiteral("TrackDialog"));
    setFixedSize(390, 381);
    setWindowTitle(ToQString(TranslateE(7330)));
    auto *track = TrackDialogGroup(this, "SpurGroupBox", 5, 5, 280, 76);
    track->SetCaption(TranslateE(7331));
    TrackDialogLabel(track, 10, 22, 88)->setText(ToQString(TrackDialogText(7332, ":")));
    TrackNameEdit = new QLineEdit(track);
    TrackNameEdit->setObjectName(QStringLiteral("TrackNameEdit"));
    TrackNameEdit->setGeometry(100, 20, 131, 19);
    // Qt emits textEdited only for the user's typing, not for setText, so the names that Setup and
    // ChangeInstrument put in leave the flag alone.
    connect(TrackNameEdit, &QLineEdit::textEdited, this, [this] { NameUntouched = false; });
    TrackDialogLabel(track, 10, 47, 88)->setText(ToQString(TrackDialogText(7333, ":")));
    TrackNumPanel = TrackDialogPanel(track, "TrackNumPanel", 100, 45, 26, 21);

    auto *instrument = TrackDialogGroup(this, "InstrGroupBox", 5, 85, 280, 106);
    instrument->SetCaption(TranslateE(7334));
    InstrumentPanel = TrackDialogPanel(instrument, "InstrumentPanel", 10, 25, 126, 21);
    FamilyPanel = TrackDialogPanel(instrument, "FamilyPanel", 10, 50, 126, 21);
    OutDevicePanel = TrackDialogPanel(instrument, "OutDevicePanel", 10, 75, 126, 21);
    BitBtn1 = new TC2_TextBttn(instrument);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(145, 25, 126, 48);
    BitBtn1->SetCaption(TrackDialogText(7335, "..."));
    connect(BitBtn1, &TC2_TextBttn::OnClick, this, &TTrackDialog::ChangeInstrument);

    auto *options = TrackDialogGroup(this, "OptionGroupBox", 5, 195, 280, 182);
    options->SetCaption(TranslateE(7330));
    TrackDialogLabel(options, 10, 20, 70)->setText(ToQString(TrackDialogText(7336, ":")));
    VolScroller = new TScrollComponent(options);
    VolScroller->setObjectName(QStringLiteral("VolScroller"));
    VolScroller->SetScrollKind(gkVerticalBar);
    VolScroller->SetMinValue(0);
    VolScroller->SetMaxValue(127);
    VolScroller->setGeometry(25, 40, 31, 129);
    TrackDialogLabel(options, 88, 20, 180)->setText(ToQString(TrackDialogText(7337, ":")));
    TrackDialogLabel(options, 88, 80, 180)->setText(ToQString(TrackDialogText(7338, ":")));
    // The key types: 16 buttons in 7 columns, one checked.
    for (int i = 0; i < 16; ++i) {
        auto *button = new TC2_SpeedBttn(options);
        button->setObjectName(QStringLiteral("KeyButton%1").arg(i + 1));
        button->SetCaption(std::to_string(i + 1));
        button->SetTabStop(true);
        // The caption stays the number; hint and name say the clef.
        const QString name = ToQString(KeyTypeName(KeyTypFromButtonIndex(i + 1)));
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->SetGroupIndex(2);
        // Seven buttons to a row, each 26 by 25 pixels: i = 9 falls in column 2 of row 1, at x =
        // 88 + 52 = 140 and y = 96 + 25 = 121.
        button->setGeometry(88 + (i % 7) * 26, 96 + (i / 7) * 25, 26, 25);
        // The index is captured by value because the loop variable is gone when the click arrives;
        // the handler counts buttons from 1.
        connect(button, &TC2_SpeedBttn::OnClick, this, [this, i] { KeyTypeChecked(i + 1); });
        // The key types from button 12 on are not built yet.
        button->setEnabled(i + 1 < FirstKeyTypeNotBuilt);
        KeyButtons[size_t(i)] = button;
    }
    Channels = new TMIDIChannel(this, false);
    // The channel buttons are children of the dialog, not of the options box, so the box's origin
    // (5, 195) is added to the place inside it, giving (93, 235).
    Channels->move(88 + 5, 40 + 195);
    Channels->SetFlat(false);
    Channels->show();

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(296, 12, 86, 25);
    OKBtn->SetCaption(TranslateE(7100));
    connect(OKBtn, &TC2_TextBttn::OnClick, this, &QDialog::accept);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(296, 44, 86, 25);
    CancelBtn->SetCaption(TranslateE(7101));
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(296, 76, 86, 25);
    HelpBtn->SetCaption(TranslateE(7106));
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?7.5.2,a7,a7.5"); });
    // The form grows with the font; the channel buttons size themselves for it.
    const double scale = FontScale(font());
    ScaleForm(this, scale);
    // Placed again after ScaleForm, so that the position is the design one times the same factor
    // whatever the scaling did to this child.
    Channels->move(ScaledPixels(88 + 5, scale), ScaledPixels(40 + 195, scale));
    Channels->FitToFont();
}

TTrackDialog::~TTrackDialog() = default;

void TTrackDialog::Setup(const TTrackHeader &track, int trackNr)
{
    trackNr_ = trackNr;
    // An unused track gets a made-up name such as "Instr 5". Marking it untouched lets
    // ChangeInstrument replace it and makes Apply record it as the program's name.
    if (track.Condition == TTrackHeader::NTC_NoneOnly) {
        TrackNameEdit->setText(ToQString("Instr " + std::to_string(trackNr)));
        NameUntouched = true;
    } else {
        TrackNameEdit->setText(ToQString(track.TrackName));
        NameUntouched = false;
    }
    TrackNumPanel->setText(QString::number(trackNr));
    // Cleared first because a track without an InstrDef sets none of these, and the names of the
    // track shown before would otherwise remain.
    DeviceName = FamilyName = InstrName = "";
    Kind = 0;
    if (track.InstrDef) {
        DeviceName = track.InstrDef->DeviceName;
        FamilyName = track.InstrDef->FamilyName;
        InstrName = track.InstrDef->InstrName;
        if (library_) {
            TInstrResolution resolution;
            const TInstrResolveCode code = library_->ResolveInstrDef(*track.InstrDef, resolution);
            // Any result other than these two, like a missing library, leaves 0, which Apply later
            // stores as a non-drum track.
            Kind = code == irMelodic ? 1 : code == irDrums ? 2 : 0;
        }
    }
    ShowNames();
    // The track's channel must be in place before UpdateChannelChoice, which reads it back as the
    // starting point for its adjustment.
    Channels->SetChannel(track.MidiChannel);
    UpdateChannelChoice();
    // Kept beside the checked button because KeyTypeChecked returns to it when a button is
    // refused.
    trackKeyType_ = track.KeyTyp;
    CheckKeyButton(KeyTypToButtonIndex(track.KeyTyp));
    VolScroller->SetValue(track.HdrVolume);
    BitBtn1->setEnabled(bool(PickInstrument));
}

void TTrackDialog::ShowNames()
{
    InstrumentPanel->setText(ToQString("  " + InstrName));
    FamilyPanel->setText(ToQString("  " + FamilyName));
    OutDevicePanel->setText(ToQString("  " + DeviceName));
}

void TTrackDialog::UpdateChannelChoice()
{
    // Without a library nothing is known about the instrument's channels, so all sixteen bits are
    // set and the channel stays as it is.
    if (!library_) {
        Channels->EnableChannels(0xFFFF);
        return;
    }
    const TInstrDef names(DeviceName, FamilyName, InstrName);
    // Worked out from the present channel before the mask is applied, and set only afterwards, so
    // that changing the enabled buttons cannot alter the input.
    const int channel = library_->AdjustChannel(names, uint8_t(Channels->GetChannel()));
    Channels->EnableChannels(library_->ChannelMask(names));
    Channels->SetChannel(channel);
}

void TTrackDialog::CheckKeyButton(int button)
{
    // Buttons count from 1 and the array from 0. The clamp keeps the index in range for any mapped
    // value: 0 becomes 1 and 20 becomes 16.
    keyButton_ = std::clamp(button, 1, 16);
    KeyButtons[size_t(keyButton_ - 1)]->SetDown(true);
}

int TTrackDialog::CheckedKeyButton() const
{
    return keyButton_;
}

void TTrackDialog::KeyTypeChecked(int button)
{
    // A refused button puts the check back on the key type held in trackKeyType_. An accepted
    // click does not change that field, so the return is to the type last set by Setup or
    // ChangeInstrument.
    if (button >= FirstKeyTypeNotBuilt) {
        CheckKeyButton(KeyTypToButtonIndex(trackKeyType_));
        return;
    }
    CheckKeyButton(button);
}

void TTrackDialog::ChangeInstrument()
{
    // A track number below 1 means Setup has not run yet, so there is no track to pick for.
    if (!PickInstrument || trackNr_ < 1)
        return;
    // The picker works on a copy. If it returns false, or leaves the device or family empty, the
    // dialog's own names stay and no track name is suggested.
    TInstrDef names(DeviceName, FamilyName, InstrName);
    int kind = 0;
    std::string candidate;
    if (PickInstrument(names, kind, FromQString(TrackNameEdit->text()), trackNr_, Channels->GetChannel()) &&
        !names.DeviceName.empty() && !names.FamilyName.empty()) {
        DeviceName = names.DeviceName;
        FamilyName = names.FamilyName;
        Kind = kind;
        // A drum choice is identified by its family alone, so the instrument name is emptied, the
        // family name is suggested for the track, and the key type becomes 8.
        if (kind == 2) {
            InstrName.clear();
            candidate = FamilyName;
            trackKeyType_ = 8;
            CheckKeyButton(KeyTypToButtonIndex(8));
        } else {
            if (!names.InstrName.empty())
                InstrName = names.InstrName;
            candidate = InstrName;
            // Key type 8 goes with drums, so it is given up when a melodic instrument follows;
            // other key types are kept.
            if (trackKeyType_ == 8) {
                trackKeyType_ = 0;
                CheckKeyButton(1);
            }
        }
        // Runs after the names are stored, since the allowed channels are looked up from them.
        UpdateChannelChoice();
    }
    ShowNames();
    // A name the user typed is kept unless it is blank. An untouched name stays untouched here, so
    // picking again replaces it again.
    if (!candidate.empty() && (TrackNameEdit->text().trimmed().isEmpty() || NameUntouched))
        TrackNameEdit->setText(ToQString(candidate));
}

void TTrackDialog::Apply(TTrackHeader &track) const
{
    track.TrackName = FromQString(TrackNameEdit->text());
    // A name the dialog put in (a number, the instrument's) is the program's.
    if (NameUntouched)
        track.MadeUpName = track.TrackName;
    // A track that had no instrument gets a definition first, so the assignments below always have
    // an object to write to.
    if (!track.InstrDef)
        track.InstrDef = TInstrDef::Create(DeviceName, FamilyName, InstrName);
    track.InstrDef->DeviceName = DeviceName;
    track.InstrDef->FamilyName = FamilyName;
    track.InstrDef->InstrName = InstrName;
    track.KeyTyp = KeyTypFromButtonIndex(keyButton_);
    // Clamped before the cast, as a value outside a byte would wrap around instead of stopping at
    // 127.
    track.HdrVolume = uint8_t(std::clamp(VolScroller->GetValue(), 0, 127));
    track.MidiChannel = uint8_t(Channels->GetChannel());
    // Only a drum family gives 1; both a melodic instrument and an unresolved one (kind 0) give 2.
    track.TrackType = Kind == 2 ? 1 : 2;
}

void TTrackDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape and Return are answered here directly. QLineEdit passes Return on to its parents, so
    // it also accepts the dialog while the name is being edited.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        accept();
    } else {
        QDialog::keyPressEvent(event);
    }
}

void TTrackDialog::showEvent(QShowEvent *event)
{
    // The base class shows the dialog first, then the name takes the focus with its text selected,
    // so that typing replaces it at once.
    QDialog::showEvent(event);
    TrackNameEdit->setFocus();
    TrackNameEdit->selectAll();
}
