/*
 * Edits how notes are drawn: twelve checks, five line widths and six note-head characters. The
 * values travel by one of two routes. LoadFromConfig and SaveToConfig exchange all of them with a
 * settings store and let the heads be changed through HeadBttnClick; LoadNotation and SaveNotation
 * exchange only checks and widths with a print section, and ShowCurrentHeads shows the heads
 * without editing. The head characters live in heads_ and not in a widget, so DrawHeads has to
 * follow a change to them or to readOnly_. EditExtendedNotation runs the second route inside the
 * extended-options dialog and writes to the section only after OK.
 */
#include "settings/extnotationpage.h"
#include "settings/extendedoptionsdlg.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "layout/printsection.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionpage.h"
#include "settings/tabheaddlg.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// While one of these two hooks is empty the real dialog runs modally; a function set here is
// called in its place and its result is treated like that of exec.
std::function<int(TGriffschriftKopfDlg &)> TScoreOption_ExtNotation_Frame::RunHeadDialog;
std::function<int(QDialog &, TScoreOption_ExtNotation_Frame &)> RunExtendedNotation;

namespace {

using S = TPrintSectionData;

// The three tables share one index: half, whole and sharp heads in pairs, the third row's before
// the fourth row's. Index 3 is thus the whole note of the fourth row, 1944. The constructor's grid
// and PaintHeadPreview work out position and shape from the same index, so a reordering has to
// reach them too.
constexpr std::array<int32_t, TScoreOption_ExtNotation_Frame::HeadCount> HeadIds = {1941, 1942, 1943, 1944, 1945, 1946};
constexpr std::array<const char *, TScoreOption_ExtNotation_Frame::HeadCount> HeadButtonNames = {
    "Halbe3ReiheBttn", "Halbe4ReiheBttn", "Ganze3ReiheBttn", "Ganze4ReiheBttn", "Kreuz3ReiheBttn", "Kreuz4ReiheBttn"};
constexpr std::array<const char *, TScoreOption_ExtNotation_Frame::HeadCount> HeadImageNames = {
    "Halbe3te_Image", "Halbe4te_Image", "Ganze3te_Image", "Ganze4te_Image", "Kreuz3te_Image", "Kreuz4te_Image"};
constexpr int PreviewWidth = 36, PreviewHeight = 22;
constexpr uint32_t PanelOn = 0x00F0FBFF;        // RGB 255, 251, 240
constexpr uint32_t ReadOnlyFill = 0x00D8DEE0;   // RGB 224, 222, 216
constexpr uint32_t FrameColour = 0x00949DA0;    // RGB 160, 157, 148

// The spin rounds to one decimal and clamps: with a maximum of 15, both 15.04 and 20 show as 15.0,
// while 0 becomes 0.1. SaveNotation has to tell such a shown value from one the user entered.
QDoubleSpinBox *WidthSpin(QWidget *parent, const char *name, double maximum)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    spin->setRange(0.1, maximum);
    return spin;
}

}   // namespace

TScoreOption_ExtNotation_Frame::TScoreOption_ExtNotation_Frame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScoreOption_ExtNotation_Frame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    DarstellungsBox = new QGroupBox(this);
    DarstellungsBox->setObjectName(QStringLiteral("DarstellungsBox"));
    outer->addWidget(DarstellungsBox);
    auto *panels = new QGridLayout(DarstellungsBox);
    const auto check = [](QWidget *parent, const char *name) {
        auto *c = new QCheckBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    for (int i = 0; i < 6; ++i) {
        auto *panel = new QWidget(DarstellungsBox);
        panel->setObjectName(QStringLiteral("NotenPanel%1").arg(i + 1));
        panel->setAutoFillBackground(true);
        new QVBoxLayout(panel);
        NotenPanels[size_t(i)] = panel;
    }
    // Puts a check at the end of a panel's column, so the calls below fix the order from top to
    // bottom. An indented one sits 18 pixels in, under the check that enables it.
    const auto in = [&](int panel, QCheckBox *c, bool indented) {
        auto *l = static_cast<QVBoxLayout *>(NotenPanels[size_t(panel)]->layout());
        if (indented) {
            auto *row = new QHBoxLayout;
            row->addSpacing(18);
            row->addWidget(c);
            l->addLayout(row);
        } else {
            l->addWidget(c);
        }
        return c;
    };
    VereinfachtCheck = in(0, check(NotenPanels[0], "VereinfachtCheck"), false);
    easy_1_Check = in(0, check(NotenPanels[0], "easy_1_Check"), true);
    easy_2_Check = in(0, check(NotenPanels[0], "easy_2_Check"), true);
    easy_3_Check = in(0, check(NotenPanels[0], "easy_3_Check"), true);
    easy_4_Check = in(0, check(NotenPanels[0], "easy_4_Check"), true);
    VerbalkungsCheck = in(1, check(NotenPanels[1], "VerbalkungsCheck"), false);
    SingNotationCheck = in(2, check(NotenPanels[2], "SingNotationCheck"), false);
    DoppelpunktCheck = in(3, check(NotenPanels[3], "DoppelpunktCheck"), false);
    PausenInTriolenCheck = in(4, check(NotenPanels[4], "PausenInTriolenCheck"), false);
    PausenInBalkenCheck = in(5, check(NotenPanels[5], "PausenInBalkenCheck"), false);
    BreakMidCheck = in(5, check(NotenPanels[5], "BreakMidCheck"), true);
    BreachEndCheck = in(5, check(NotenPanels[5], "BreachEndCheck"), true);
    // Left column: simplified values, rests in beams; right: the single options.
    panels->addWidget(NotenPanels[0], 0, 0, 3, 1);
    panels->addWidget(NotenPanels[5], 3, 0, 2, 1);
    panels->addWidget(NotenPanels[1], 0, 1);
    panels->addWidget(NotenPanels[2], 1, 1);
    panels->addWidget(NotenPanels[3], 2, 1);
    panels->addWidget(NotenPanels[4], 3, 1);
    for (QCheckBox *c : {VereinfachtCheck, VerbalkungsCheck, PausenInBalkenCheck, PausenInTriolenCheck,
                         DoppelpunktCheck, SingNotationCheck})
        connect(c, &QCheckBox::toggled, this, &TScoreOption_ExtNotation_Frame::UpdatePanels);

    LinienBox = new QGroupBox(this);
    LinienBox->setObjectName(QStringLiteral("LinienBox"));
    outer->addWidget(LinienBox);
    auto *widths = new QGridLayout(LinienBox);
    const auto label = [](QWidget *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    NotenLinienLabel = label(LinienBox, "NotenLinienLabel");
    TaktstrichLabel = label(LinienBox, "TaktstrichLabel");
    HalsLabel = label(LinienBox, "HalsLabel");
    BalkenLabel = label(LinienBox, "BalkenLabel");
    ZugDruckLabel = label(LinienBox, "ZugDruckLabel");
    LineSpin = WidthSpin(LinienBox, "LineSpin", 3);
    TaktSpin = WidthSpin(LinienBox, "TaktSpin", 4);
    HalsSpin = WidthSpin(LinienBox, "HalsSpin", 4);
    BalkenSpin = WidthSpin(LinienBox, "BalkenSpin", 15);
    ZugSpin = WidthSpin(LinienBox, "ZugSpin", 12);
    const std::array<std::pair<QLabel *, QDoubleSpinBox *>, 5> rows = {
        {{NotenLinienLabel, LineSpin}, {TaktstrichLabel, TaktSpin}, {HalsLabel, HalsSpin}, {BalkenLabel, BalkenSpin},
         {ZugDruckLabel, ZugSpin}}};
    // Three rows to a column pair: the fifth entry, i = 4, lands in row 1, label in column 2 and
    // spin in column 3. That leaves row 2, column 3 free for SetBackBttn.
    for (int i = 0; i < 5; ++i) {
        widths->addWidget(rows[size_t(i)].first, i % 3, (i / 3) * 2);
        widths->addWidget(rows[size_t(i)].second, i % 3, (i / 3) * 2 + 1);
    }
    SetBackBttn = new QPushButton(LinienBox);
    SetBackBttn->setObjectName(QStringLiteral("SetBackBttn"));
    SetBackBttn->setAutoDefault(false);
    widths->addWidget(SetBackBttn, 2, 3);
    connect(SetBackBttn, &QPushButton::clicked, this, &TScoreOption_ExtNotation_Frame::SetBackBttnClick);

    GriffschriftKopfGroupBox = new QGroupBox(this);
    GriffschriftKopfGroupBox->setObjectName(QStringLiteral("GriffschriftKopfGroupBox"));
    outer->addWidget(GriffschriftKopfGroupBox);
    auto *heads = new QGridLayout(GriffschriftKopfGroupBox);
    QWidget *box = GriffschriftKopfGroupBox;
    dritteReiheLabel = label(box, "dritteReiheLabel");
    vierteReiheLabel = label(box, "vierteReiheLabel");
    halbeNoteLabel = label(box, "halbeNoteLabel");
    ganzeNoteLabel = label(box, "ganzeNoteLabel");
    KreuzVorKopfLabel = label(box, "KreuzVorKopfLabel");
    DritteLabel = label(box, "DritteLabel");
    VierteLabel = label(box, "VierteLabel");
    AlsNoteLabel = label(box, "AlsNoteLabel");
    heads->addWidget(AlsNoteLabel, 0, 0);
    heads->addWidget(dritteReiheLabel, 0, 1, 1, 2);
    heads->addWidget(vierteReiheLabel, 0, 3, 1, 2);
    heads->addWidget(halbeNoteLabel, 1, 0);
    heads->addWidget(ganzeNoteLabel, 2, 0);
    heads->addWidget(KreuzVorKopfLabel, 3, 0);
    // The rows' own labels stand above the columns.
    DritteLabel->hide();
    VierteLabel->hide();
    for (int i = 0; i < HeadCount; ++i) {
        auto *image = new QLabel(box);
        image->setObjectName(QString::fromLatin1(HeadImageNames[size_t(i)]));
        image->setFixedSize(PreviewWidth, PreviewHeight);
        HeadImages[size_t(i)] = image;
        auto *button = new QToolButton(box);
        button->setObjectName(QString::fromLatin1(HeadButtonNames[size_t(i)]));
        button->setText(QStringLiteral("..."));
        button->setFocusPolicy(Qt::StrongFocus);
        // Hidden until LoadFromConfig shows them, so a frame filled only through LoadNotation
        // offers no way to change the heads.
        button->hide();
        HeadBttns[size_t(i)] = button;
        // Row 0 holds the headings, and a column pair holds an image with its button: i = 5 gives
        // row 3, the image in column 3 and the button in column 4.
        const int row = 1 + i / 2, column = 1 + (i % 2) * 2;
        heads->addWidget(image, row, column);
        heads->addWidget(button, row, column + 1);
        connect(button, &QToolButton::clicked, this, [this, i] { HeadBttnClick(i); });
    }
    heads->setColumnStretch(5, 1);
    outer->addStretch();
    LineSpin->setValue(1.5);
    HalsSpin->setValue(2);
    TaktSpin->setValue(3);
    BalkenSpin->setValue(10);
    ZugSpin->setValue(7);
    UpdatePanels();
    DrawHeads();
}

// Sets texts only and leaves checks, widths and heads alone, so it may run before or after a load.
void TScoreOption_ExtNotation_Frame::InitPage()
{
    DarstellungsBox->setTitle(OptionText(13028));
    VereinfachtCheck->setText(OptionText(13029));
    VerbalkungsCheck->setText(OptionText(13030));
    PausenInBalkenCheck->setText(OptionText(13031));
    PausenInTriolenCheck->setText(OptionText(13032));
    DoppelpunktCheck->setText(OptionText(13033));
    SingNotationCheck->setText(OptionText(13034));
    // The sub-options are named by what they do to the notes.
    easy_1_Check->setText(OptionText(13053));
    easy_2_Check->setText(OptionText(13054));
    easy_3_Check->setText(OptionText(13055));
    easy_4_Check->setText(OptionText(13056));
    BreakMidCheck->setText(OptionText(13057));
    BreachEndCheck->setText(OptionText(13058));
    LinienBox->setTitle(OptionText(13035));
    NotenLinienLabel->setText(OptionText(13036));
    TaktstrichLabel->setText(OptionText(13037));
    HalsLabel->setText(OptionText(13038));
    BalkenLabel->setText(OptionText(13039));
    ZugDruckLabel->setText(OptionText(13040));
    SetBackBttn->setText(OptionText(13042));
    GriffschriftKopfGroupBox->setTitle(OptionText(13044));
    halbeNoteLabel->setText(OptionText(13045, ":"));
    ganzeNoteLabel->setText(OptionText(13046, ":"));
    dritteReiheLabel->setText(OptionText(13047));
    vierteReiheLabel->setText(OptionText(13048));
    KreuzVorKopfLabel->setText(OptionText(13049, ":"));
    DritteLabel->setText(OptionText(13050, ":"));
    VierteLabel->setText(OptionText(13051, ":"));
    AlsNoteLabel->setText(OptionText(13052, ":"));
}

// Brings the enabled state and the panel colours in line with the six owning checks. A disabled
// sub-option keeps its tick, and the save methods still store it, so switching the owner off and
// on again loses nothing.
void TScoreOption_ExtNotation_Frame::UpdatePanels()
{
    for (QCheckBox *c : {easy_1_Check, easy_2_Check, easy_3_Check, easy_4_Check})
        c->setEnabled(VereinfachtCheck->isChecked());
    for (QCheckBox *c : {BreakMidCheck, BreachEndCheck})
        c->setEnabled(PausenInBalkenCheck->isChecked());
    // Place i owns NotenPanels[i]; this order follows the panels, not the order of the connect
    // list in the constructor.
    const std::array<QCheckBox *, 6> owners = {VereinfachtCheck, VerbalkungsCheck, SingNotationCheck,
                                               DoppelpunktCheck, PausenInTriolenCheck, PausenInBalkenCheck};
    for (size_t i = 0; i < owners.size(); ++i) {
        // Starting from the group box's palette each time is what returns an unticked panel to the
        // normal colours.
        QPalette p = DarstellungsBox->palette();
        // A chosen option's panel is lit: in its own light colour on a light
        // desktop, a lighter shade of the window on a dark one.
        if (owners[i]->isChecked() && p.color(QPalette::Window).lightness() < 128) {
            p.setColor(QPalette::Window, p.color(QPalette::Window).lighter(150));
        } else if (owners[i]->isChecked()) {
            p.setColor(QPalette::Window, ColorFromWin(PanelOn));
            p.setColor(QPalette::Base, Qt::white);
            p.setColor(QPalette::WindowText, Qt::black);
            p.setColor(QPalette::Text, Qt::black);
            p.setColor(QPalette::ButtonText, Qt::black);
        }
        NotenPanels[i]->setPalette(p);
    }
}

void TScoreOption_ExtNotation_Frame::LoadFromConfig(TConfigFile &store)
{
    // Set before DrawHeads at the end, which chooses the white or grey ground by it. HeadBttnClick
    // does nothing while it is true.
    readOnly_ = false;
    for (QToolButton *b : HeadBttns)
        b->show();
    const std::array<std::pair<QCheckBox *, SettingId>, 12> checks = {{
        {VereinfachtCheck, sidEasyNotes}, {easy_1_Check, sidEasyHalf}, {easy_2_Check, sidEasyDottedBeat},
        {easy_3_Check, sidEasyDottedOff}, {easy_4_Check, sidEasyMid4}, {VerbalkungsCheck, sidGroupNotes},
        {PausenInBalkenCheck, sidBreakInBeam}, {BreakMidCheck, sidBreakInBeamMid}, {BreachEndCheck, sidBreakInBeamEnd},
        {PausenInTriolenCheck, sidSplitTripletRest}, {DoppelpunktCheck, sidDoubleDotted}, {SingNotationCheck, sidSwing},
    }};
    // Setting an owner already runs UpdatePanels through its toggled signal, but only when the
    // state changes; the call at the end covers a store that matches what the frame shows.
    for (const auto &[c, id] : checks)
        c->setChecked(GetBooleanSetting(store, id));
    LineSpin->setValue(GetRealSetting(store, sidStaffLineWidth));
    TaktSpin->setValue(GetRealSetting(store, sidBarLineWidth));
    HalsSpin->setValue(GetRealSetting(store, sidStemWidth));
    BalkenSpin->setValue(GetRealSetting(store, sidBeamHeight));
    ZugSpin->setValue(GetRealSetting(store, sidPushBarHeight));
    constexpr THeads defaults = {'n', 'o', 'n', 'o', 't', 'v'};
    for (int i = 0; i < HeadCount; ++i) {
        // One character kept as a text, as the score editors read it.
        const std::string text = StoreString(store, HeadIds[size_t(i)], std::string(1, defaults[size_t(i)]));
        // An empty text has no first character, so the default steps in; of a longer one such as
        // "ox" only the o counts.
        heads_[size_t(i)] = text.empty() ? defaults[size_t(i)] : text[0];
    }
    UpdatePanels();
    DrawHeads();
}

// Writes what the controls show, so a width goes out with one decimal. The pairs of check and
// setting repeat those of LoadFromConfig and have to be changed together with them, or a check
// would be read from one setting and stored in another.
void TScoreOption_ExtNotation_Frame::SaveToConfig(TConfigFile &store)
{
    const std::array<std::pair<QCheckBox *, int32_t>, 12> checks = {{
        {VereinfachtCheck, sidEasyNotes}, {easy_1_Check, sidEasyHalf}, {easy_2_Check, sidEasyDottedBeat},
        {easy_3_Check, sidEasyDottedOff}, {easy_4_Check, sidEasyMid4}, {VerbalkungsCheck, sidGroupNotes},
        {PausenInBalkenCheck, sidBreakInBeam}, {BreakMidCheck, sidBreakInBeamMid}, {BreachEndCheck, sidBreakInBeamEnd},
        {PausenInTriolenCheck, sidSplitTripletRest}, {DoppelpunktCheck, sidDoubleDotted}, {SingNotationCheck, sidSwing},
    }};
    for (const auto &[c, id] : checks)
        store.SetBoolean(id, c->isChecked());
    store.SetReal(sidStaffLineWidth, LineSpin->value());
    store.SetReal(sidBarLineWidth, TaktSpin->value());
    store.SetReal(sidStemWidth, HalsSpin->value());
    store.SetReal(sidBeamHeight, BalkenSpin->value());
    store.SetReal(sidPushBarHeight, ZugSpin->value());
    for (int i = 0; i < HeadCount; ++i)
        store.SetString(HeadIds[size_t(i)], std::string(1, heads_[size_t(i)]));
}

// A pointer to member ties a check to its bool in the section, with the same pairs as in
// SaveNotation. The heads are no part of this: heads_ and readOnly_ stay as they were until
// ShowCurrentHeads is called.
void TScoreOption_ExtNotation_Frame::LoadNotation(const TPrintSectionData &s)
{
    const std::array<std::pair<QCheckBox *, bool S::*>, 12> checks = {{
        {VereinfachtCheck, &S::NEasy}, {easy_1_Check, &S::NEasy_Half}, {easy_2_Check, &S::NEasy_P4B},
        {easy_3_Check, &S::NEasy_P4O}, {easy_4_Check, &S::NEasy_4M}, {VerbalkungsCheck, &S::NGroup},
        {PausenInBalkenCheck, &S::NBInBeam}, {BreakMidCheck, &S::NBInMid}, {BreachEndCheck, &S::NBInStart},
        {PausenInTriolenCheck, &S::NSplit3}, {DoppelpunktCheck, &S::NDouble}, {SingNotationCheck, &S::SwingOn},
    }};
    for (const auto &[c, field] : checks)
        c->setChecked(s.*field);
    LineSpin->setValue(s.LineW);
    HalsSpin->setValue(s.NeckLW);
    TaktSpin->setValue(s.BarLW);
    BalkenSpin->setValue(s.BeamH);
    ZugSpin->setValue(s.PressH);
    UpdatePanels();
}

void TScoreOption_ExtNotation_Frame::SaveNotation(TPrintSectionData &s) const
{
    const std::array<std::pair<QCheckBox *, bool S::*>, 12> checks = {{
        {VereinfachtCheck, &S::NEasy}, {easy_1_Check, &S::NEasy_Half}, {easy_2_Check, &S::NEasy_P4B},
        {easy_3_Check, &S::NEasy_P4O}, {easy_4_Check, &S::NEasy_4M}, {VerbalkungsCheck, &S::NGroup},
        {PausenInBalkenCheck, &S::NBInBeam}, {BreakMidCheck, &S::NBInMid}, {BreachEndCheck, &S::NBInStart},
        {PausenInTriolenCheck, &S::NSplit3}, {DoppelpunktCheck, &S::NDouble}, {SingNotationCheck, &S::SwingOn},
    }};
    for (const auto &[c, field] : checks)
        s.*field = c->isChecked();
    // A width the spin shows as it was loaded keeps its exact value.
    const std::array<std::pair<QDoubleSpinBox *, double S::*>, 5> widths = {{
        {LineSpin, &S::LineW}, {HalsSpin, &S::NeckLW}, {TaktSpin, &S::BarLW}, {BalkenSpin, &S::BeamH},
        {ZugSpin, &S::PressH},
    }};
    // The stored width goes through the spin's own text, so both sides are rounded alike: a LineW
    // of 1.54 gives 1.5, equals the spin and stays 1.54, while a spin moved to 1.6 is written. The
    // range tests catch what rounding hides: a BeamH of 15.04 also reads as 15.0 and equals the
    // spin, but lies above the maximum and is replaced by 15.
    for (const auto &[spin, field] : widths)
        if (spin->value() != spin->valueFromText(spin->textFromValue(s.*field)) ||
            s.*field < spin->minimum() || s.*field > spin->maximum())
            s.*field = spin->value();
}

// readOnly_ has to be set before the drawing for the grey ground to appear. The buttons are not
// touched here; HeadBttnClick ignores a click on one.
void TScoreOption_ExtNotation_Frame::ShowCurrentHeads(const THeads &heads)
{
    readOnly_ = true;
    heads_ = heads;
    DrawHeads();
}

// Only the five widths change; checks and heads stay, and nothing is stored until one of the save
// methods runs.
void TScoreOption_ExtNotation_Frame::SetBackBttnClick()
{
    // What a new store shows.
    LineSpin->setValue(SettingOf(sidStaffLineWidth, SettingType::Real).real);
    HalsSpin->setValue(SettingOf(sidStemWidth, SettingType::Real).real);
    TaktSpin->setValue(SettingOf(sidBarLineWidth, SettingType::Real).real);
    BalkenSpin->setValue(SettingOf(sidBeamHeight, SettingType::Real).real);
    ZugSpin->setValue(SettingOf(sidPushBarHeight, SettingType::Real).real);
}

// The chosen character reaches heads_ and the picture only after OK, and the store only with
// SaveToConfig.
void TScoreOption_ExtNotation_Frame::HeadBttnClick(int i)
{
    if (i < 0 || i >= HeadCount || readOnly_)
        return;
    TGriffschriftKopfDlg dialog(this);
    // The size must be settled first, because the position below uses the height: a dialog 200
    // high starts 100 above the button's top edge, 30 to the right of its left edge.
    dialog.adjustSize();
    // Beside the group box, vertically centred on the button.
    const QPoint at = HeadBttns[size_t(i)]->mapToGlobal(QPoint(30, -dialog.height() / 2));
    dialog.move(at);
    dialog.SelectChar(heads_[size_t(i)]);
    const int result = RunHeadDialog ? RunHeadDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    heads_[size_t(i)] = dialog.SelectedChar();
    DrawHeads();
}

// Draws from the back forwards: ground, head, stem, lines, frame. With sharp set the stem is drawn
// in any case and the stem argument is not read.
void TScoreOption_ExtNotation_Frame::DrawHeadPreview(TWOX_Canvas &canvas, int width, char c, bool sharp, bool stem,
                                                     bool twoLines) const
{
    canvas.SetBrush(bsSolid, readOnly_ ? ReadOnlyFill : clWhite);
    canvas.FillRect(TRect{0, 0, width, PreviewHeight});
    canvas.SetBkMode(bkTransparent);
    // The text hangs from its top edge, and the tops used below, -30 to -40, lie above the
    // picture. These offsets belong to the font sizes 17 and 20 and have to change with them.
    canvas.SetTextAlign(taLeft | taTop);
    // The lower of the two lines: 10 below the upper one at y = 6, but 9 with a sharp, whose head
    // is set in size 17 instead of 20.
    int lower = 16;
    if (sharp) {
        canvas.SetFont("Vanto6", 17, clBlack, 0);
        canvas.TextOut(5, -33, std::string(1, c));
        canvas.TextOut(18, -30, "E");
        canvas.DrawLineWidth(28, 2, 28, 11, clBlack, 2);
        lower = 15;
    } else {
        canvas.SetFont("Vanto6", 20, clBlack, 0);
        canvas.TextOut(8, -40, std::string(1, c));
        if (stem)
            canvas.DrawLineWidth(21, 2, 21, 15, clBlack, 2);
    }
    if (twoLines) {
        canvas.DrawLine(4, 6, width - 4, 6, clBlack);
        canvas.DrawLine(4, lower, width - 4, lower, clBlack);
    } else {
        canvas.DrawLine(4, 11, width - 4, 11, clBlack);
    }
    // The frame comes last so that nothing overdraws it, and the clear brush keeps it from filling
    // the picture.
    canvas.SetBrush(bsClear, 0);
    canvas.SetPen(1, 0, FrameColour);
    canvas.Rectangle(0, 0, width, PreviewHeight);
}

QImage TScoreOption_ExtNotation_Frame::HeadPreview(int i) const
{
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(int(PreviewWidth * ratio), int(PreviewHeight * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    TBitmap_Canvas canvas(&image);
    PaintHeadPreview(canvas, i);
    canvas.EndPaint();
    return image;
}

void TScoreOption_ExtNotation_Frame::PaintHeadPreview(TWOX_Canvas &canvas, int i) const
{
    // Sharps with stem, the third row's on two lines; half notes with stem on two; whole notes on one.
    const bool sharp = i >= 4, half = i < 2;
    // i must be 0 to 5, as nothing checks it here. For i = 5 sharp is true and half false: a stem,
    // and one line since among the sharps only i = 4 gets two. For i = 2 both are false, which
    // leaves a bare head on one line.
    DrawHeadPreview(canvas, PreviewWidth, heads_[size_t(i)], sharp, sharp || half, sharp ? i == 4 : half);
}

// The labels hold finished pixmaps, so a change to heads_ or readOnly_ stays invisible until this
// runs again.
void TScoreOption_ExtNotation_Frame::DrawHeads()
{
    for (int i = 0; i < HeadCount; ++i)
        HeadImages[size_t(i)]->setPixmap(QPixmap::fromImage(HeadPreview(i)));
}

bool EditExtendedNotation(QWidget *owner, TPrintSectionData &section)
{
    TD_ExtendetOptions dialog(owner);
    dialog.ShowFrame(TD_ExtendetOptions::ptNotation);
    TScoreOption_ExtNotation_Frame *frame = dialog.NotationFrame;
    frame->LoadNotation(section);
    // The program's heads, as the score editors draw them.
    TScoreOption_ExtNotation_Frame::THeads heads = frame->Heads();
    // Without a settings file, or where an entry is absent or empty, the frame's own character
    // stays.
    if (SettingsFile)
        for (int i = 0; i < TScoreOption_ExtNotation_Frame::HeadCount; ++i)
            if (auto *item = SettingsFile->FindItem(HeadIds[size_t(i)], 2)) {
                (void)item;
                const std::string text = SettingsFile->GetString(HeadIds[size_t(i)], "");
                if (!text.empty())
                    heads[size_t(i)] = text[0];
            }
    // From here on the heads are for display; SaveNotation does not write them.
    frame->ShowCurrentHeads(heads);
    const int result = RunExtendedNotation ? RunExtendedNotation(dialog, *frame) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    frame->SaveNotation(section);
    return true;
}
