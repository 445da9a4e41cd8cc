// The font page of the score options and its font dialog: rows of the
// working section or of a settings store, each class changed through the
// dialog, lyric lines grouped until set, the global face and the reset; an
// untouched size, an exact face and a face not installed kept as they are.
#include "scoreoptionsfixture.h"

#include "controls/edits/fontcombobox.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "settings/fontdlg.h"
#include "settings/fontpage.h"
#include "settings/scoreoptionswork.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

using TPage = TScoreOption_Schriften_Frame;

// The parts of a row: label, face, shown size, style letters, spacing.
QStringList Row(const TPage &page, int row)
{
    return page.FontListBox->item(row)->text().split(QLatin1Char('#'));
}

QString Label(const TPage &page, int row)
{
    return Row(page, row).value(0);
}

// The font dialog answered by a step; records what it showed.
struct TFontAnswer {
    std::function<void(TFontV6Dlg &)> Act;
    int Result = QDialog::Accepted;
};

class TFontAnswers {
public:
    explicit TFontAnswers(std::vector<TFontAnswer> answers) : answers_(std::move(answers))
    {
        TPage::RunFontDialog = [this](TFontV6Dlg &dialog) {
            if (next_ >= answers_.size()) {
                ADD_FAILURE() << "a font dialog more than expected";
                return int(QDialog::Rejected);
            }
            TFontAnswer &a = answers_[next_++];
            if (a.Act)
                a.Act(dialog);
            if (a.Result == QDialog::Accepted)
                dialog.OKBtnClick();
            return a.Result;
        };
    }
    ~TFontAnswers()
    {
        TPage::RunFontDialog = nullptr;
        EXPECT_EQ(next_, answers_.size()) << "font dialogs not shown";
    }

private:
    std::vector<TFontAnswer> answers_;
    size_t next_ = 0;
};

void Click(QAbstractButton *button)
{
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

// An installed family other than the face.
QString OtherFamily(const TFontV6Dlg &dialog, const std::string &face)
{
    for (int i = 0; i < dialog.FontComboBox2->count(); ++i)
        if (dialog.FontComboBox2->itemText(i) != ToQString(face) && !dialog.FontComboBox2->itemText(i).startsWith(u"Vanto"))
            return dialog.FontComboBox2->itemText(i);
    return {};
}

void Choose(TFontV6Dlg &dialog, const QString &family)
{
    dialog.FontComboBox2->setFocus();
    const int index = dialog.FontComboBox2->findText(family);
    dialog.FontComboBox2->setCurrentIndex(index);
    emit dialog.FontComboBox2->activated(index);
}

// The program's music fonts, as the program registers them at start.
void RegisterFonts()
{
    static const int added = RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    (void)added;
}

TConfigFile FontPageStore()
{
    return TConfigFile("", SettingsFileVersion);
}

} // namespace

class ScoreFontPage : public ScoreOptionsTest {
protected:
    TPrintSectionData &Section() { return *song->GetScoreData(0)->PrintSection; }
};

// The dialog alone: the program's music fonts are offered, the shown size is
// the stored one over the divisor, Escape confirms nothing and a face that is
// not installed is kept.
TEST_F(ScoreFontPage, TheFontDialogShowsSizesOverTheDivisorAndKeepsWhatIsLeftAlone)
{
    Start(false);
    RegisterFonts();
    struct TCase {
        const char *Name;
        const char *Face;
        int32_t Stored;
        int Divisor;
        int Shown;     // what the spin shows
        int Typed;     // 0: left alone
        int32_t Result;
        bool Exact;    // the face is an entry of the list
    };
    const TCase cases[] = {
        {"comment lines, divisor 6", "Vanto5a Chords", 72, 6, 12, 14, 84, true},
        {"title left alone", "Vanto6", 168, 6, 28, 0, 168, true},
        {"bar numbers left alone keep 28", "Vanto6 Veldo", 28, 3, 9, 0, 28, true},
        {"bar numbers set to 9 by hand", "Vanto6 Veldo", 28, 3, 9, 10, 30, true},
        {"a face not installed", "Absent Face Sans", 30, 3, 10, 0, 30, false},
        {"a face only part of an installed name", "Vanto", 30, 3, 10, 0, 30, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFontV6Dlg dialog(nullptr);
        for (const char *music : {"Vanto5a Chords", "Vanto6", "Vanto6 Harmonika", "Vanto6 Veldo"})
            EXPECT_GE(dialog.FontComboBox2->findText(QString::fromLatin1(music)), 0) << music;
        dialog.Setup(c.Face, c.Stored, c.Divisor);
        EXPECT_EQ(dialog.ValueSpin->value(), c.Shown);
        EXPECT_EQ(dialog.FontComboBox2->currentIndex() >= 0, c.Exact);
        if (c.Exact)
            EXPECT_EQ(dialog.FontComboBox2->currentText(), QString::fromLatin1(c.Face));
        else
            EXPECT_EQ(dialog.FontComboBox2->placeholderText(), QString::fromLatin1(c.Face)) << "shown by its name";
        dialog.show();
        if (c.Typed) {
            dialog.ValueSpin->setFocus();
            dialog.ValueSpin->selectAll();
            QTest::keyClicks(dialog.ValueSpin, QString::number(c.Typed));
        }
        QTest::keyClick(dialog.OKBtn, Qt::Key_Space);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.StoredSize(), c.Result);
        EXPECT_EQ(dialog.Face(), c.Face);
    }
    // Escape closes without confirming.
    TFontV6Dlg dialog(nullptr);
    dialog.Setup("Vanto6", 168, 6);
    dialog.show();
    QTest::keyClick(dialog.ValueSpin, Qt::Key_Up);
    QTest::keyClick(dialog.ValueSpin, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Each font change on page 4 is one step at OK, undone to the saved bytes; an
// untouched OK through the dialogs makes none, also with a size the division
// cannot show and a face that is not installed.
TEST_F(ScoreFontPage, FontEditsAreOneStepAndUntouchedDialogsNone)
{
    Open("popsong.kar");
    Section().TNrHigh = 28;
    Section().MTFontName = "Absent Face Sans";
    const std::string saved = Bytes();
    {
        TFontAnswers answers({{}, {}, {}});
        Options(4, [](TScoreOptionsDlg &d) {
            TPage &page = *d.SchriftenFrame;
            EXPECT_EQ(Row(page, 0).value(1), QStringLiteral("Absent Face Sans"));
            EXPECT_EQ(Row(page, 9).value(2), QStringLiteral("9"));
            Click(page.TextBttns[0]);   // title
            Click(page.TextBttns[5]);   // bar numbers
            Click(page.TextBttns[4]);   // lyric line 1
            QTest::keyClick(d.PageListBox, Qt::Key_Return);
        });
    }
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(Bytes() == saved);

    struct TCase {
        const char *Name;
        int Button;
        TFontAnswer Answer;
        std::function<void()> Check;
    };
    const TCase cases[] = {
        {"bar numbers bold at 12", 5,
         {[](TFontV6Dlg &f) {
              f.ValueSpin->setValue(12);
              Click(f.FettBtn);
          }},
         [&] {
             EXPECT_EQ(Section().TNrHigh, 36);
             EXPECT_EQ(Section().TNrStyle, 1);
         }},
        {"title at 30 keeps its absent face", 0, {[](TFontV6Dlg &f) { f.ValueSpin->setValue(30); }},
         [&] {
             EXPECT_EQ(Section().MTHigh, 180);
             EXPECT_EQ(Section().MTFontName, "Absent Face Sans");
         }},
        {"lyric line 1 spacing", 4, {[](TFontV6Dlg &f) {
              EXPECT_TRUE(f.AbstandSpin->isVisibleTo(&f));
              f.AbstandSpin->setValue(140);
          }},
         [&] { EXPECT_EQ(Section().SLFactorArray[0], 140); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = Bytes();
        const int steps = Steps();
        TFontAnswers answers({c.Answer});
        Options(4, [&](TScoreOptionsDlg &d) {
            Click(d.SchriftenFrame->TextBttns[size_t(c.Button)]);
            QTest::keyClick(d.PageListBox, Qt::Key_Return);
        });
        ASSERT_EQ(Steps(), steps + 1);
        c.Check();
        form->UndoRedo(true);
        EXPECT_TRUE(Bytes() == before) << "undo gives the saved bytes";
        form->UndoRedo(false);
    }
    // Cancel after a change leaves the song.
    const std::string before = Bytes();
    {
        TFontAnswers answers({{[](TFontV6Dlg &f) { f.ValueSpin->setValue(20); }}});
        Options(4, [](TScoreOptionsDlg &d) {
            Click(d.SchriftenFrame->TextBttns[1]);
            QTest::keyClick(d.PageListBox, Qt::Key_Escape);
        });
    }
    EXPECT_TRUE(Bytes() == before);
}

// Lyric lines 2 to 5 join the group above until set; a cleared line keeps its font.
TEST_F(ScoreFontPage, LyricLinesAreGroupedUntilSet)
{
    Open("popsong.kar");
    Section().SLIsSetArray = {true, false, false, false, false};
    Section().SLHighArray[2] = 45;
    TFontAnswers answers({{[](TFontV6Dlg &f) { EXPECT_EQ(f.ValueSpin->value(), 15); }}, {}});
    Options(4, [&](TScoreOptionsDlg &d) {
        TPage &page = *d.SchriftenFrame;
        const QString lyric = OptionText(1558);
        const auto labels = [&] {
            QStringList l;
            for (int row = 4; row <= 8; ++row)
                l << Label(page, row);
            return l;
        };
        EXPECT_EQ(labels(), (QStringList{lyric + " (S1..S5):", "...", "...", "...", "..."}));
        EXPECT_EQ(page.FontListBox->item(5)->text(), QStringLiteral("...# # #"));
        Click(page.PlusStrBttns[1]);   // line 3
        EXPECT_EQ(labels(), (QStringList{lyric + " (S1..S2):", "...", lyric + " (S3..S5):", "...", "..."}));
        EXPECT_EQ(Row(page, 6).value(2), QStringLiteral("15"));
        EXPECT_TRUE(page.MinusStrBttns[1]->isVisible());
        EXPECT_FALSE(page.MinusStrBttns[2]->isVisible());
        Click(page.PlusStrBttns[3]);   // line 5
        EXPECT_EQ(labels(), (QStringList{lyric + " (S1..S2):", "...", lyric + " (S3..S4):", "...", lyric + " (S5):"}));
        Click(page.MinusStrBttns[1]);
        EXPECT_EQ(labels(), (QStringList{lyric + " (S1..S4):", "...", "...", "...", lyric + " (S5):"}));
        EXPECT_FALSE(page.MinusStrBttns[1]->isVisible());
        QTest::keyClick(d.PageListBox, Qt::Key_Return);
    });
    EXPECT_EQ(Section().SLIsSetArray, (std::array<bool, 5>{true, false, false, false, true}));
    EXPECT_EQ(Section().SLHighArray[2], 45) << "a cleared line keeps its font";
    EXPECT_EQ(Steps(), 1);
}

// The global face goes to the thirteen text classes and nowhere else; the
// title's own face changes nothing.
TEST_F(ScoreFontPage, TheGlobalFaceSetsTheTextClassesOnly)
{
    Open("popsong.kar");
    const std::string saved = Bytes();
    std::string chosen;
    TFontAnswers answers({{[](TFontV6Dlg &f) {
                              EXPECT_FALSE(f.ValueSpin->isVisibleTo(&f));
                              EXPECT_FALSE(f.FettBtn->isVisibleTo(&f));
                          }},
                          {[&](TFontV6Dlg &f) {
                              const QString other = OtherFamily(f, "");
                              chosen = FromQString(other);
                              Choose(f, other);
                          }}});
    std::array<QStringList, TPage::RowCount> before;
    Options(4, [&](TScoreOptionsDlg &d) {
        TPage &page = *d.SchriftenFrame;
        for (int row = 0; row < TPage::RowCount; ++row)
            before[size_t(row)] = Row(page, row);
        Click(page.GlobalFontBttn);
        for (int row = 0; row < TPage::RowCount; ++row)
            EXPECT_EQ(Row(page, row), before[size_t(row)]) << "the title's own face changes nothing";
        Click(page.GlobalFontBttn);
        for (int row = 0; row < TPage::RowCount; ++row) {
            const QStringList now = Row(page, row);
            if (now.value(1).trimmed().isEmpty())
                continue;   // a lyric line in the group above
            EXPECT_EQ(now.value(1) == ToQString(chosen), row < 13) << row;
            EXPECT_EQ(now.mid(2), before[size_t(row)].mid(2)) << "sizes, styles and spacings stay, row " << row;
        }
        QTest::keyClick(d.PageListBox, Qt::Key_Return);
    });
    EXPECT_EQ(Section().MFonts, chosen);
    EXPECT_EQ(Section().SLFontNameArray[4], chosen);
    EXPECT_NE(Section().CFontName, chosen);
    EXPECT_EQ(Steps(), 1);
    form->UndoRedo(true);
    EXPECT_TRUE(Bytes() == saved);
}

// Reset takes the program's fonts, lyric lines 2 to 5 with their set flags,
// without adding to the program's store.
TEST_F(ScoreFontPage, ResetTakesTheProgramFontsWithoutWritingTheProgramStore)
{
    Open("popsong.kar");
    TConfigFile &program = *SettingsFile;
    program.SetBoolean(LyricLineSetId(3), true);
    program.SetBoolean(LyricLineSetId(5), true);
    program.SetInteger(3061, 33);
    const bool hadLine4 = program.FindItem(LyricLineSetId(4), 4) != nullptr;
    Options(4, [&](TScoreOptionsDlg &d) {
        TPage &page = *d.SchriftenFrame;
        Click(page.ResetBttn);
        const QString lyric = OptionText(1558);
        EXPECT_EQ(Label(page, 4), lyric + " (S1..S2):");
        EXPECT_EQ(Label(page, 6), lyric + " (S3..S4):");
        EXPECT_EQ(Label(page, 8), lyric + " (S5):");
        for (int k = 2; k <= 5; ++k)
            EXPECT_EQ(page.MinusStrBttns[size_t(k - 2)]->isVisible(), k == 3 || k == 5) << k;
        EXPECT_EQ(Row(page, 9).value(2), QStringLiteral("11"));
        // The colour buttons belong to the program options.
        EXPECT_FALSE(page.freierSpurtextBox->isVisible());
        TPage::PickColour = [](QWidget *, uint32_t &) {
            ADD_FAILURE() << "a colour dialog in arrangement mode";
            return false;
        };
        page.C2_TextBttn17Click();
        page.C2_TextBttn16Change();
        TPage::PickColour = nullptr;
        QTest::keyClick(d.PageListBox, Qt::Key_Escape);
    });
    EXPECT_EQ(program.FindItem(LyricLineSetId(4), 4) != nullptr, hadLine4);
    program.SetBoolean(LyricLineSetId(3), false);
    program.SetBoolean(LyricLineSetId(5), false);
    EXPECT_EQ(Steps(), 0);
}

// In settings mode the page edits a store: the edge cases of its rows.
TEST_F(ScoreFontPage, SettingsModeOnAStore)
{
    Start(false);
    TConfigFile store = FontPageStore();
    TScoreOptionsWork work;
    TPage page(nullptr, work);
    page.InitPage();
    page.LoadFromConfig(&store);
    page.show();
    const QString global = ToQString(TextFontName.empty() ? std::string("Times New Roman") : TextFontName);
    EXPECT_EQ(Row(page, 0), (QStringList{OptionText(1552, ":"), global, "28", "", ""}));
    for (int id : {3010, 3011, 3015, 3116, 3175, 3199, 3075, 3076, 3086, 3088, 3143})
        EXPECT_NE(store.FindItem(id, 2) || store.FindItem(id, 3) || store.FindItem(id, 4), false) << id;
    EXPECT_TRUE(page.freierSpurtextBox->isVisible());
    EXPECT_TRUE(page.LeftBttn->isChecked());

    struct TCase {
        const char *Name;
        int Button;
        std::function<void(TFontV6Dlg &)> Act;
        int Result;
        int32_t SizeId, Size;
    };
    const TCase cases[] = {
        {"bar numbers confirmed untouched keep 28", 5, nullptr, QDialog::Accepted, 3061, 28},
        {"comment lines shown 12 set to 14", 1,
         [](TFontV6Dlg &f) {
             EXPECT_EQ(f.ValueSpin->value(), 12);
             f.ValueSpin->setValue(14);
         },
         QDialog::Accepted, 3021, 84},
        {"title changed and escaped", 0, [](TFontV6Dlg &f) { f.ValueSpin->setValue(40); }, QDialog::Rejected, 3011,
         168},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFontAnswers answers({{c.Act, c.Result}});
        Click(page.TextBttns[size_t(c.Button)]);
        EXPECT_EQ(store.GetInteger(c.SizeId, 0), c.Size);
    }

    // The frame of the free track text: the check box and the dialog's frame button are one setting.
    store.SetBoolean(3075, true);
    page.LoadFromConfig(&store);
    EXPECT_TRUE(page.TextFrameCheck->isChecked());
    EXPECT_EQ(Row(page, 10).value(3), QStringLiteral("R "));
    {
        TFontAnswers answers({{[](TFontV6Dlg &f) {
            EXPECT_TRUE(f.FrameBtn->isChecked());
            Click(f.FrameBtn);
        }}});
        Click(page.TextBttns[6]);
    }
    EXPECT_FALSE(page.TextFrameCheck->isChecked()) << "the check box follows the dialog";
    page.SaveToConfig();
    EXPECT_FALSE(store.GetBoolean(3075, true));
    Click(page.TextFrameCheck);
    EXPECT_TRUE(store.GetBoolean(3075, false));
    EXPECT_EQ(Row(page, 10).value(3), QStringLiteral("R "));

    // The global face goes into this store only.
    const std::string programFace = TextFontName;
    {
        std::string chosen;
        TFontAnswers answers({{[&](TFontV6Dlg &f) {
            const QString other = OtherFamily(f, store.GetString(3010, ""));
            chosen = FromQString(other);
            Choose(f, other);
        }}});
        Click(page.GlobalFontBttn);
        EXPECT_EQ(store.GetString(3010, ""), chosen);
        EXPECT_EQ(store.GetString(3192, ""), chosen);
        EXPECT_EQ(store.GetString(3040, ""), "Vanto5a Chords");
    }
    EXPECT_EQ(TextFontName, programFace);

    // The colours go through the host's dialog into the store.
    TPage::PickColour = [](QWidget *, uint32_t &colour) {
        EXPECT_EQ(colour, 0u);
        colour = 0x0000FF;
        return true;
    };
    Click(page.C2_TextBttn16);
    EXPECT_EQ(store.GetInteger(3087, 0), 0x0000FF);
    EXPECT_EQ(store.GetInteger(3077, -1), 0);
    TPage::PickColour = nullptr;

    // Alignment: the free text without a button takes the track text's.
    Click(page.CenterBttn);
    page.FreeLeftBttn->group()->setExclusive(false);
    page.FreeLeftBttn->setChecked(false);
    page.SaveToConfig();
    EXPECT_EQ(store.GetInteger(3076, -1), 1);
    EXPECT_EQ(store.GetInteger(3086, -1), 1);

    // Reset: the default fonts, the lyric set flags left.
    store.SetBoolean(LyricLineSetId(4), true);
    Click(page.ResetBttn);
    EXPECT_EQ(store.GetInteger(3021, 0), 72);
    EXPECT_TRUE(store.GetBoolean(3125, false)) << "part labels are reset framed";
    EXPECT_TRUE(store.GetBoolean(LyricLineSetId(4), false));
}
