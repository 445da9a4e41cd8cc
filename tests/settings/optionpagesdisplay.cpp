// The karaoke, grid, staff-system and global-graphics pages of the program
// options: each field reaches exactly its id in the working store, never the
// program's store; the shown values, the clamped number fields, the chord
// colour pair, the controller caption and the file choices.
#include "optionpagesfixture.h"

#include "controls/panels/farbverlauf.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/pageunits.h"
#include "sequencer/noteeditor/ctrlpicker.h"
#include "settings/fontdlg.h"
#include "settings/options/optionsgraphicspage.h"
#include "settings/options/optionsgridpage.h"
#include "settings/options/optionskaraokepage.h"
#include "settings/options/optionsstaffpage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

// The three colour bytes differ, so a red and blue swapped on the way would give 0x996633 and fail
// the comparison.
constexpr uint32_t Picked = 0x00336699;

// Reads the colour back from the widget's palette in the integer form the store uses, so shown and
// stored colours compare directly.
uint32_t PanelColour(const QWidget *panel)
{
    return WinFromColor(panel->palette().color(QPalette::Window));
}

// Sends real key events instead of calling setText, which passes by the validator and emits no
// textEdited. The old text is deleted first, so the result depends on the typed characters alone.
void TypeInto(QLineEdit *edit, const char *text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

}   // namespace

// Replaces the pages' static dialog hooks by answers given at once, so that no test waits for a
// window. Tests steer the file choice through nextFile_ and read what the pages asked for from
// picks_, folders_ and filters_.
class DisplayPagesTest : public OptionPagesTest {
protected:
    void SetUp() override
    {
        OptionPagesTest::SetUp();
        // The hooks are static and this lambda holds the fixture's address, so the hook must not
        // outlive the test; TearDown clears it.
        TOption_Karaoke_Frame::PickColour = [this](QWidget *, uint32_t &colour) {
            // Each pick another colour, the first Picked.
            colour = Picked + uint32_t(picks_++);
            return true;
        };
        // The copy captures the same fixture, so both pages count in one picks_.
        TOption_GlobalGrafik_Frame::PickColour = TOption_Karaoke_Frame::PickColour;
        // Presses bold and accepts without running the dialog, so the page goes on to take over
        // the dialog's state.
        TOption_Karaoke_Frame::RunFontDialog = [](TFontV6Dlg &dialog) {
            dialog.FettBtn->setChecked(true);
            return int(QDialog::Accepted);
        };
        // An empty nextFile_ plays the cancelled dialog. Folder and filter are recorded in either
        // case, so a test can also prove that no dialog was asked for.
        TOption_GlobalGrafik_Frame::PickFile = [this](QWidget *, const std::string &folder, const std::string &filter) {
            folders_.push_back(folder);
            filters_.push_back(filter);
            return nextFile_;
        };
    }
    void TearDown() override
    {
        // A hook left set would be called by a later test with a pointer to this destroyed
        // fixture. The controller hook is cleared here too, though a single test sets it, so that
        // it goes away even if that test stops early.
        TOption_Karaoke_Frame::PickColour = nullptr;
        TOption_GlobalGrafik_Frame::PickColour = nullptr;
        TOption_Karaoke_Frame::RunFontDialog = nullptr;
        TOption_GlobalGrafik_Frame::PickFile = nullptr;
        TOption_Grid_Frame::RunControllerDialog = nullptr;
        OptionPagesTest::TearDown();
    }
    // Number of colours picked so far, which is also the offset added to Picked.
    int picks_ = 0;
    std::vector<std::string> folders_, filters_;
    std::string nextFile_;
};

TEST_F(DisplayPagesTest, EachFieldWritesExactlyItsIdsIntoTheWorkingStore)
{
    // Ids is compared as a whole set: an id not written and an id written in addition both fail.
    struct TField {
        const char *Name;   // the control's object name
        std::set<int32_t> Ids;
    };
    // The page is made through a function because each has another type and must be shown after
    // the working store was replaced for it.
    struct TPage {
        const char *Name;
        std::function<TOptionsPage &()> ShowPage;
        std::vector<TField> Fields;
    };
    // Fields run in this order on one page and their changes add up. The four scheme buttons share
    // id 1260, so each must choose another scheme than the one before to show a change. The folder
    // buttons come before their edit fields: the button stores the path of nextFile_, then typing
    // "12" changes the same ids again. The guitar fields have two ids, the file and its folder;
    // the piano field has the folder alone.
    const std::vector<TPage> pages = {
        {"karaoke", [this]() -> TOptionsPage & { return Show<TOption_Karaoke_Frame>(); },
         {{"FontColorBttn", {3096}}, {"BackGroundColorBttn", {3097}}, {"ChordFontColorBttn", {3106}},
          {"ChordBackGroundColorBttn", {3107}}, {"FontBttn", {3092}}, {"ChordFontBttn", {3102}}}},
        {"grid", [this]() -> TOptionsPage & { return Show<TOption_Grid_Frame>(); },
         {{"SilverBttn", {1260}}, {"GreenBttn", {1260}}, {"GrayBttn", {1260}}, {"BlueBttn", {1260}},
          {"PartNameCheck", {1261}}, {"PrgChangeCheck", {1262}}, {"SysexCheck", {1263}},
          {"ControllerCheck", {1265}}}},
        {"staff", [this]() -> TOptionsPage & { return Show<TOption_NotenSystem_Frame>(); },
         {{"SystemOben", {1630}}, {"SystemUnten", {1631}}, {"SystemSplitabstand", {1632}},
          {"SystemAkkordabstand", {1633}}, {"SystemTextabstand", {1634}}, {"SystemAbstandEdit", {1608}},
          {"VerbindenCheck", {1635}}, {"SchweifteCheck", {1636}}, {"LinienEndeimmerCheck", {1637}},
          {"LinienAnfangCheck", {1638}}, {"ersteSeiteCheck", {1640}}, {"weitereSeitenCheck", {1641}},
          {"immerCheck", {1642}}, {"SongtextCheck", {1670}}, {"ChordCheck", {1671}}, {"StrophenCheck", {1672}},
          {"PartCheck", {1673}}, {"VoltenCheck", {1675}}, {"GitarrenCheck", {1676}},
          {"DruckBalkenDeltaSpinEdit", {1645}}, {"AkkordBassSpin", {1646}}}},
        {"graphics", [this]() -> TOptionsPage & { return Show<TOption_GlobalGrafik_Frame>(); },
         {{"RahmenCheckBox", {1430}}, {"RahmenSpin", {1429}}, {"GuitarSizeSpin", {1440}},
          {"GuitarSizeSpin_2", {1448}}, {"PianoSizeSpin", {1441}}, {"JumpTrackSpin", {1371}},
          {"SnapTrackSpin", {1370}}, {"JumpGlobalSpin", {1373}}, {"SnapGlobalSpin", {1372}},
          {"ersteFarbeBttn", {1425}}, {"zweiteFarbeBttn", {1426}}, {"dritteFarbeBttn", {1428}},
          {"GuitarSpeedBttn", {1443, 1449}}, {"GuitarSpeedBttn_2", {1447, 1450}}, {"PianoSpeedBttn", {1444}},
          {"GuitarDir", {1443, 1449}}, {"GuitarDir2", {1447, 1450}}, {"PianoDir", {1444}}}},
    };
    nextFile_ = "/tmp/chosen/Other.png";
    for (const TPage &p : pages) {
        // Each page starts from a new copy of the program's settings, so no page sees what the one
        // before it changed.
        work_.Store = TConfigFile::CreateCopy(*SettingsFile);
        const auto program = Values(*SettingsFile);
        TOptionsPage &page = p.ShowPage();
        // What an untouched page stores is the start; each field changes its own ids from there.
        page.SaveToWork();
        for (const TField &f : p.Fields) {
            SCOPED_TRACE(std::string(p.Name) + " " + f.Name);
            // Taken anew for every field; otherwise the ids of the earlier fields would be
            // reported again.
            const auto before = Values(*work_.Store);
            // Looked up by object name, so renaming a control makes this stop here instead of
            // passing over the field.
            QWidget *field = page.findChild<QWidget *>(QString::fromLatin1(f.Name));
            ASSERT_NE(field, nullptr);
            // The kind of control decides how it is changed. One of another kind stays untouched,
            // and the comparison below then fails because its ids are missing.
            if (auto *spin = qobject_cast<QSpinBox *>(field))
                spin->setValue(spin->value() < spin->maximum() ? spin->value() + 1 : spin->value() - 1);
            else if (auto *edit = qobject_cast<QLineEdit *>(field))
                TypeInto(edit, "12");
            else if (auto *button = qobject_cast<QAbstractButton *>(field))
                button->click();
            // Some controls write at once and others when the page is saved; after this call both
            // have reached the store.
            page.SaveToWork();
            EXPECT_EQ(ChangedIds(before, *work_.Store), f.Ids);
        }
        EXPECT_EQ(Values(*SettingsFile), program) << p.Name << ": the program's store took a change";
    }
}

TEST_F(DisplayPagesTest, KaraokeBlocksShowTheStoreAndAnUnreadableChordPairIsMendedInTheWorkingStoreOnly)
{
    // A store without entries makes the page fall back on its defaults, Arial 16 among them. Just
    // the chord pair is set, to one colour for text and background, which no one could read.
    work_.Store = std::make_unique<TConfigFile>("", SettingsFileVersion);
    work_.Store->SetInteger(3106, 0x123456);
    work_.Store->SetInteger(3107, 0x123456);
    const auto program = Values(*SettingsFile);
    auto &page = Show<TOption_Karaoke_Frame>();

    EXPECT_EQ(page.Karaoke.StaticText->text(), QStringLiteral("Arial"));
    EXPECT_EQ(page.Karaoke.SizeText->text(), QStringLiteral("16"));
    EXPECT_EQ(page.Karaoke.StyleText->text(), QString());
    EXPECT_EQ(page.Chord.StaticText->text(), QStringLiteral("Vanto5a Chords"));
    // The fallback -1 tells a written 0 from an id that is absent. The pair becomes black on
    // white, 0 on 0xFFFFFF.
    EXPECT_EQ(work_.Store->GetInteger(3106, -1), 0);
    EXPECT_EQ(work_.Store->GetInteger(3107, -1), 0xFFFFFF);
    EXPECT_EQ(Values(*SettingsFile), program);
    // The karaoke block arrives at black on white from its defaults, the chord block from the
    // mended pair.
    for (const TOption_Karaoke_Frame::TBlock *b : {&page.Karaoke, &page.Chord}) {
        EXPECT_EQ(PanelColour(b->TextColor), 0u);
        EXPECT_EQ(PanelColour(b->Background), 0xFFFFFFu);
    }

    // A chord colour refreshes the chord block alone.
    page.Chord.FontColorBttn->click();
    // This is the first pick of the test, so the colour is Picked itself without an offset.
    EXPECT_EQ(PanelColour(page.Chord.TextColor), Picked);
    EXPECT_EQ(WinFromColor(page.Chord.Sample->palette().color(QPalette::WindowText)), Picked);
    EXPECT_EQ(PanelColour(page.Karaoke.TextColor), 0u);

    // The font dialog's bold shows as the style letter and in the sample.
    page.FontBttnClick();
    // The blank after the letter belongs to the text, so the comparison includes it.
    EXPECT_EQ(page.Karaoke.StyleText->text(), QStringLiteral("F "));
    EXPECT_TRUE(page.Karaoke.Sample->font().bold());
    // With false as the fallback, true proves that the id was written.
    EXPECT_TRUE(work_.Store->GetBoolean(3092, false));
}

TEST_F(DisplayPagesTest, ButtonsOfAPageNotLoadedDoNothing)
{
    auto &karaoke = Show<TOption_Karaoke_Frame>();
    karaoke.InitPage();
    // Taken after InitPage, so whatever showing the page wrote is not put down to the clicks.
    auto before = Values(*work_.Store);
    for (QPushButton *b : {karaoke.Karaoke.FontBttn, karaoke.Karaoke.FontColorBttn, karaoke.Chord.BackGroundColorBttn})
        b->click();
    EXPECT_EQ(Values(*work_.Store), before);
    auto &graphics = Show<TOption_GlobalGrafik_Frame>();
    graphics.InitPage();
    // Showing the second page may write to the store as well, so the start is taken again.
    before = Values(*work_.Store);
    // A usable file, so that a dialog opened by mistake would leave a trace in the store and not
    // look like a cancelled one.
    nextFile_ = "/tmp/x.glb";
    for (QToolButton *b : {graphics.ersteFarbeBttn, graphics.dritteFarbeBttn, graphics.GuitarSpeedBttn,
                           graphics.PianoSpeedBttn})
        b->click();
    // One check covers the colour buttons of both pages, since they share the counter. The font
    // button has no counter and is covered by the store comparison above.
    EXPECT_EQ(picks_, 0);
    EXPECT_TRUE(folders_.empty());
    EXPECT_EQ(Values(*work_.Store), before);
}

TEST_F(DisplayPagesTest, GridShowsItsSchemeAndControllerAndKeepsChoicesAcrossVisits)
{
    // The page falls back on the teal scheme for a number it does not know.
    work_.Store->SetInteger(1260, 9);   // no such scheme
    auto &page = Show<TOption_Grid_Frame>();
    EXPECT_TRUE(page.TealBttn->isChecked());

    const struct {
        uint8_t Number;
        const char *Caption;
    } captions[] = {{0, "not set"}, {7, "Ctrl: 7 = Volume"}, {10, "Ctrl: 10 = PanPot"}, {3, "not set"}};
    // A controller without a caption of its own, such as 3, reads the same as 0, none chosen.
    for (const auto &c : captions)
        EXPECT_EQ(TOption_Grid_Frame::ControllerCaption(c.Number), QString::fromLatin1(c.Caption)) << int(c.Number);

    // The picker's row chosen by keys.
    TOption_Grid_Frame::RunControllerDialog = [](TControllerWahlDlg &dialog) {
        // The row is found by its text, so the test does not depend on the order of the list. If
        // it is missing the dialog is rejected and the label check below fails.
        const QList<QListWidgetItem *> pan = dialog.List().findItems(QStringLiteral("PanPot"), Qt::MatchExactly);
        if (pan.isEmpty())
            return int(QDialog::Rejected);
        dialog.List().setCurrentItem(pan.first());
        return int(QDialog::Accepted);
    };
    page.ChangeCtrlBttn->click();
    EXPECT_EQ(page.CtrlNameLabel->text(), QStringLiteral("Ctrl: 10 = PanPot"));
    page.BlueBttn->click();
    // The click is expected to leave the box off, so it was on before. The chosen number must
    // survive that.
    page.ControllerCheck->click();
    // Saving and then loading sends the choices through the working store, so the checks below do
    // not just read back what the controls still held.
    page.SaveToWork();
    page.LoadFromWork();
    EXPECT_TRUE(page.BlueBttn->isChecked());
    EXPECT_FALSE(page.ControllerCheck->isChecked());
    EXPECT_EQ(page.Controller(), 10);
    // The controller's number has the id 1264, apart from 1265 for the check box, and so stays 10
    // while the box is off.
    EXPECT_EQ(work_.Store->GetInteger(1264, 0), 10);
}

TEST_F(DisplayPagesTest, StaffDistancesStayWholeNumbersUpTo500)
{
    auto &page = Show<TOption_NotenSystem_Frame>();
    const struct {
        const char *Typed, *Left;
    } cases[] = {{"600", "60"}, {"5001", "500"}, {"45", "45"}, {"0", "0"}, {"4x5", "45"}};
    // The limit is applied key by key. In "600" the second 0 would make 600 and is refused,
    // leaving 60; in "5001" the 1 is refused after 500; in "4x5" the x is refused and 45 remains.
    for (const auto &c : cases) {
        TypeInto(page.SystemAkkordabstand, c.Typed);
        EXPECT_EQ(page.SystemAkkordabstand->text(), QString::fromLatin1(c.Left)) << c.Typed;
    }
    page.SaveToWork();
    // The field still holds the last case of the table, "4x5", which left 45; another last case
    // would need another number here.
    EXPECT_EQ(work_.Store->GetInteger(1633, -1), 45);
}

TEST_F(DisplayPagesTest, StaffPageOnAFreshStoreCreatesTheCatalogueDefaults)
{
    work_.Store = std::make_unique<TConfigFile>("", SettingsFileVersion);
    // The one id set beforehand. The distances and check boxes tested next have no entry and must
    // come from the defaults.
    work_.Store->SetInteger(1608, 101);
    auto &page = Show<TOption_NotenSystem_Frame>();
    EXPECT_EQ(page.SystemAkkordabstand->text(), QStringLiteral("25"));
    EXPECT_EQ(page.SystemTextabstand->text(), QStringLiteral("100"));
    EXPECT_TRUE(page.SongtextCheck->isChecked());
    EXPECT_TRUE(page.ChordCheck->isChecked());
    // Showing the page also writes the defaults into the store: with -1 and false as fallbacks,
    // these values can only come from entries.
    EXPECT_EQ(work_.Store->GetInteger(1633, -1), 25);
    EXPECT_EQ(work_.Store->GetInteger(1634, -1), 100);
    EXPECT_TRUE(work_.Store->GetBoolean(1670, false));
    EXPECT_TRUE(work_.Store->GetBoolean(1671, false));

    // The system distance is shown in millimetres; untouched, it keeps its units.
    EXPECT_EQ(page.SystemAbstandEdit->text(), ToQString(UnitsToMmText(101)));
    // Saving must not convert the shown millimetres back for an untouched field, since the way
    // there and back need not end at 101 again.
    page.SaveToWork();
    EXPECT_EQ(work_.Store->GetInteger(1608, -1), 101);
    TypeInto(page.SystemAbstandEdit, "10");
    page.SaveToWork();
    // The expected value comes from the program's own conversion, so the test fixes which text is
    // stored and not the size of a unit.
    EXPECT_EQ(work_.Store->GetInteger(1608, -1), MmTextToUnits("10"));

    // Choosing the kind of part labels turns them on.
    EXPECT_FALSE(page.PartCheck->isChecked());
    page.PartLabelTypeComboBox->setFocus();
    // A key event takes the way of a user's choice, where a handler for user input reacts too.
    QTest::keyClick(page.PartLabelTypeComboBox, Qt::Key_Down);
    EXPECT_TRUE(page.PartCheck->isChecked());
    page.SaveToWork();
    // The kind of label has its own id, 1674, beside 1673 for the check box that turns labels on.
    EXPECT_TRUE(work_.Store->GetBoolean(1674, false));
}

TEST_F(DisplayPagesTest, GraphicsFilesAndColoursGoIntoTheWorkingStoreAtOnce)
{
    work_.Store = std::make_unique<TConfigFile>("", SettingsFileVersion);
    auto &page = Show<TOption_GlobalGrafik_Frame>();
    // The store is empty, so the three paths are the defaults in the data folder: two files, and a
    // folder ending in a slash.
    EXPECT_EQ(page.GuitarDir->text(), ToQString(DataFolder + "GitLib.glb"));
    EXPECT_EQ(page.GuitarDir2->text(), ToQString(DataFolder + "Ukulele.glb"));
    EXPECT_EQ(page.PianoDir->text(), ToQString(DataFolder + "PianoChords/"));

    // The piano chord pictures: any picture kind the program reads; the folder is kept.
    nextFile_ = "/tmp/pictures/Cmaj.svg";
    page.PianoSpeedBttn->click();
    // Stops here if no dialog was asked for, because filters_[0] and folders_[0] are read next.
    ASSERT_EQ(filters_.size(), 1u);
    for (const char *pattern : {"*.bmp", "*.png", "*.jpg", "*.jpeg", "*.svg"})
        EXPECT_NE(filters_[0].find(pattern), std::string::npos) << pattern;
    EXPECT_EQ(folders_[0], DataFolder + "PianoChords/");
    // The file name is cut off and the slash kept, so "/tmp/pictures/Cmaj.svg" leaves
    // "/tmp/pictures/". Nothing was saved yet: the button itself wrote it.
    EXPECT_EQ(work_.Store->GetString(1444, ""), "/tmp/pictures/");
    EXPECT_EQ(page.PianoDir->text(), QStringLiteral("/tmp/pictures/"));

    // A cancelled choice changes nothing; the next dialog starts in the folder kept.
    nextFile_.clear();
    const auto before = Values(*work_.Store);
    page.GuitarSpeedBttn->click();
    EXPECT_EQ(Values(*work_.Store), before);
    nextFile_ = "/tmp/libs/Mine.glb";
    page.GuitarSpeedBttn->click();
    // One choice fills two ids, 1443 with the whole path and 1449 with its folder, from which the
    // next dialog starts.
    EXPECT_EQ(work_.Store->GetString(1443, ""), "/tmp/libs/Mine.glb");
    EXPECT_EQ(work_.Store->GetString(1449, ""), "/tmp/libs/");
    // Chooses the same file again; what counts is the folder handed to the dialog.
    page.GuitarSpeedBttn->click();
    EXPECT_EQ(folders_.back(), "/tmp/libs/");
    // A path typed into a field is taken as one chosen with its button.
    TypeInto(page.GuitarDir2, "/tmp/typed/Uke.glb");
    TypeInto(page.PianoDir, "/tmp/typed/chords/");
    // Typed paths are read back after saving, while the buttons above had written at once. The
    // guitar path is split into file and folder again; the piano path is a folder already.
    page.SaveToWork();
    EXPECT_EQ(work_.Store->GetString(1447, ""), "/tmp/typed/Uke.glb");
    EXPECT_EQ(work_.Store->GetString(1450, ""), "/tmp/typed/");
    EXPECT_EQ(work_.Store->GetString(1444, ""), "/tmp/typed/chords/");
    EXPECT_EQ(work_.Store->GetString(1443, ""), "/tmp/libs/Mine.glb") << "a field left alone keeps its choice";

    page.zweiteFarbeBttn->click();
    // The file choices do not use the colour hook, so this is the first pick and gives Picked.
    EXPECT_EQ(work_.Store->GetInteger(1426, -1), int32_t(Picked));
    EXPECT_EQ(PanelColour(page.zweiteFarbePanel), Picked);
    // The gradient takes the new colour as its second one and keeps the first, still black.
    EXPECT_EQ(page.Farbverlauf->Color2(), Picked);
    EXPECT_EQ(page.Farbverlauf->Color(), 0u);
}
