/*
 * Builds a page of option rows, one button per written form, and keeps the choice in the widgets
 * themselves rather than in separate fields. A click, a loaded setting and the constructor's
 * defaults go through ChooseForm, which puts the button down and updates the row's example.
 * GroupValue reads the choice back from the buttons when the page is saved. The group index ties
 * Groups, RowLabels, Buttons and Examples together, so these must stay in step. InitPage sets only
 * the remaining captions, since the row labels get their text at construction.
 */
#include "settings/chordpage.h"

#include "controls/buttons/speedbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/musicfaces.h"
#include "settings/scoreoptionpage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

// The position of a form in its list is the value stored for the group, so "min", third in the
// minor row, is saved as 2. Reordering forms or inserting one before others would change what
// existing settings mean; a new form belongs at the end.
const std::array<TScoreOption_Chords_Frame::TChordGroup, TScoreOption_Chords_Frame::GroupCount>
    TScoreOption_Chords_Frame::Groups = {{
        {"Maj7:", sidChordMajorSeventhForm, {{"j7", "Gj7"}, {"maj7", "Gmaj7"}, {",7", "G,7"}}},
        {"Minor:", sidChordMinorForm, {{"m", "Gm"}, {"moll", "Gmoll"}, {"min", "Gmin"}, {"-", "G*"}}, 17124},
        {"sus4:", sidChordSusForm, {{"sus", "Gsus"}, {"sus4", "Gsus4"}}},
        {"dim:", sidChordDiminishedForm, {{"o", "G'"}, {"dim", "Gdim"}, {"o7", "G'7"}}},
        {"#5:", sidChordAugmentedForm, {{"#5", "G#"}, {"+", "G+"}, {"aug", "Gaug"}}},
        {"9:", sidChordNinthForm, {{"9", "G9"}, {"add9", "Gadd9"}}},
        {"Power:", sidChordPowerForm, {{"5", "G5"}, {"", "G"}}},
    }};

namespace {

constexpr int32_t ChordFontId = sidChordMusicFont;
constexpr int32_t ShowHId = sidChordRootH;

}  // namespace

TScoreOption_Chords_Frame::TScoreOption_Chords_Frame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScoreOption_Chords_Frame"));
    auto *outer = new QVBoxLayout(this);
    AkkordeGroupBox = new QGroupBox(this);
    AkkordeGroupBox->setObjectName(QStringLiteral("AkkordeGroupBox"));
    outer->addWidget(AkkordeGroupBox);
    auto *grid = new QGridLayout(AkkordeGroupBox);
    ChordExampleLabel = new QLabel(AkkordeGroupBox);
    ChordExampleLabel->setObjectName(QStringLiteral("ChordExampleLabel"));
    // Column 5 holds the examples, with this heading above them. The forms start at column 1, so a
    // row has space for four, as many as the minor row uses; a fifth would land in the example's
    // cell.
    grid->addWidget(ChordExampleLabel, 0, 5);
    // The examples are chord-font codes: each byte is its glyph.
    QFont chordFont = MakeCanvasFont(MusicFontChords.Name.empty() ? "Vanto5a Chords" : MusicFontChords.Name);
    chordFont.setPointSize(14);
    for (int g = 0; g < GroupCount; ++g) {
        const TChordGroup &group = Groups[size_t(g)];
        RowLabels[size_t(g)] = new QLabel(group.TextId ? ToQString(TranslateE(group.TextId))
                                                       : QString::fromLatin1(group.Label),
                                          AkkordeGroupBox);
        grid->addWidget(RowLabels[size_t(g)], g + 1, 0);
        for (size_t f = 0; f < group.Forms.size(); ++f) {
            auto *button = new TC2_SpeedBttn(AkkordeGroupBox);
            button->setObjectName(QStringLiteral("Chord_%1_%2").arg(g + 1).arg(f + 1));
            button->SetCaption(group.Forms[f].Caption);
            // GroupValue reports the first button it finds down, so a row must not have two down
            // at once; the index shared by the row's buttons keeps the rows apart. It counts from
            // 1, as do the object names: the first form of the first row is Chord_1_1.
            button->SetGroupIndex(g + 1);
            button->SetTabStop(true);
            button->setMinimumSize(48, 22);
            grid->addWidget(button, g + 1, int(f) + 1);
            connect(button, &TC2_SpeedBttn::OnClick, this, [this, g, f] { ChooseForm(g, int(f)); });
            Buttons[size_t(g)].push_back(button);
        }
        Examples[size_t(g)] = new QLabel(AkkordeGroupBox);
        Examples[size_t(g)]->setObjectName(QStringLiteral("ChordExample_%1").arg(g + 1));
        Examples[size_t(g)]->setFont(chordFont);
        // ChooseForm uses both the row's buttons and its example label, so it can run only after
        // both exist.
        grid->addWidget(Examples[size_t(g)], g + 1, 5);
        // A new page: the first form of every kind.
        ChooseForm(g, 0);
    }
    ChordOptionsLabel = new QLabel(AkkordeGroupBox);
    ChordOptionsLabel->setObjectName(QStringLiteral("ChordOptionsLabel"));
    grid->addWidget(ChordOptionsLabel, GroupCount + 1, 0, 1, 6);
    VantoFontCheck = new QCheckBox(AkkordeGroupBox);
    VantoFontCheck->setObjectName(QStringLiteral("VantoFontCheck"));
    hCheck = new QCheckBox(AkkordeGroupBox);
    hCheck->setObjectName(QStringLiteral("hCheck"));
    grid->addWidget(VantoFontCheck, GroupCount + 2, 0, 1, 6);
    grid->addWidget(hCheck, GroupCount + 3, 0, 1, 6);
}

void TScoreOption_Chords_Frame::InitPage()
{
    ChordExampleLabel->setText(OptionText(1602, ":"));
    ChordOptionsLabel->setText(OptionText(1610, ":"));
    VantoFontCheck->setText(OptionText(1611));
    hCheck->setText(OptionText(1612));
}

// Out-of-range arguments are ignored. The check uses the form count in Groups, which also fits
// Buttons because the constructor adds one button per form.
void TScoreOption_Chords_Frame::ChooseForm(int group, int form)
{
    if (group < 0 || group >= GroupCount || form < 0 || form >= int(Groups[size_t(group)].Forms.size()))
        return;
    Buttons[size_t(group)][size_t(form)]->SetDown(true);
    const char *example = Groups[size_t(group)].Forms[size_t(form)].Example;
    Examples[size_t(group)]->setText(MusicFontText(example));
    // Readers get the example as written, not the glyph codes.
    Examples[size_t(group)]->setAccessibleName(QString::fromLatin1(example));
}

// Reads the example back from the label's accessible name, because the visible text has already
// been converted by MusicFontText. Giving the label another accessible name would change this
// result.
std::string TScoreOption_Chords_Frame::ExampleText(int group) const
{
    if (group < 0 || group >= GroupCount)
        return {};
    return Examples[size_t(group)]->accessibleName().toStdString();
}

int32_t TScoreOption_Chords_Frame::GroupValue(int group) const
{
    if (group < 0 || group >= GroupCount)
        return -1;
    const auto &buttons = Buttons[size_t(group)];
    for (size_t f = 0; f < buttons.size(); ++f)
        if (buttons[f]->Down())
            return int32_t(f);
    return -1;
}

void TScoreOption_Chords_Frame::LoadFromConfig(TConfigFile &store)
{
    for (int g = 0; g < GroupCount; ++g) {
        const int32_t value = store.GetInteger(Groups[size_t(g)].Id, 0);
        // The upper limit depends on the row: a stored 3 picks the fourth minor form, but is out
        // of range in every other row.
        if (value >= 0 && value < int32_t(Groups[size_t(g)].Forms.size()))
            ChooseForm(g, value);
    }
    if (store.GetBoolean(ChordFontId, true))
        VantoFontCheck->setChecked(true);
    if (store.GetBoolean(ShowHId, true))
        hCheck->setChecked(true);
}

void TScoreOption_Chords_Frame::SaveToConfig(TConfigFile &store)
{
    SaveToConfigReportChange(store);
}

bool TScoreOption_Chords_Frame::SaveToConfigReportChange(TConfigFile &store)
{
    bool changed = false;
    for (int g = 0; g < GroupCount; ++g) {
        const int32_t value = GroupValue(g);
        // A row with no button down writes nothing, so its stored value survives.
        if (value < 0)
            continue;
        // Compare before storing, or the read would return the value just written. An absent
        // setting reads as 0, so saving the first form over it counts as no change; the switches
        // below read as on when absent.
        changed |= store.GetInteger(Groups[size_t(g)].Id, 0) != value;
        store.SetInteger(Groups[size_t(g)].Id, value);
    }
    changed |= store.GetBoolean(ChordFontId, true) != VantoFontCheck->isChecked();
    store.SetBoolean(ChordFontId, VantoFontCheck->isChecked());
    changed |= store.GetBoolean(ShowHId, true) != hCheck->isChecked();
    store.SetBoolean(ShowHId, hCheck->isChecked());
    return changed;
}
