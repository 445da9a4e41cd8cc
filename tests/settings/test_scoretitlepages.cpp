// The title and page set-up pages of the score options on a song opened
// through the program's open path, driven by keys and mouse: every edit one
// step undone to the saved bytes, an untouched OK none, lengths kept in their
// units; and both pages in settings mode on a store of their own.
#include "scoreoptionsfixture.h"

#include "controls/displays/printpaper.h"
#include "editing/scoreoptionsrecord.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/pageunits.h"
#include "foundation/textfuncs.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/musicfaces.h"
#include "settings/pagesetuppage.h"
#include "settings/scoreoptionswork.h"
#include "settings/tempotextdlg.h"
#include "settings/titlepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

void TypeText(QLineEdit *edit, const char *text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// A list entry chosen by keys on the closed combo box.
void ChooseByKeys(QComboBox *combo, int index)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

QString Text(QLineEdit *edit)
{
    return edit->text();
}

TConfigFile TitlePageStore()
{
    return TConfigFile("", SettingsFileVersion);
}

// The millimetre text of a length as the page writes it.
QString PageMm(const char *text)
{
    return ToQString(UnitsToMmText(MmTextToUnits(text)));
}

} // namespace

class ScoreTitlePages : public ScoreOptionsTest {
protected:
    TScoreData &Shown() { return *song->GetScoreData(0); }
    TPrintSectionData &Section() { return *Shown().PrintSection; }
};

// Each edit on the title and page set-up pages is one step at OK; undo gives
// the saved bytes back.
TEST_F(ScoreTitlePages, EachEditIsOneStepUndoneToTheSavedBytes)
{
    Open("popsong.kar");
    struct TCase {
        const char *Name;
        int Page;
        std::function<void(TScoreOptionsDlg &)> Edit;
        std::function<void()> Check;
    };
    const TCase cases[] = {
        {"second title line typed", 4, [](TScoreOptionsDlg &d) { TypeText(d.TitelFrame->Titel_2_Edit, "Live"); },
         [&] { EXPECT_EQ(Section().Ti2, "Live"); }},
        {"title aligned right by keys", 4,
         [](TScoreOptionsDlg &d) {
             d.TitelFrame->RechtsCheck->setFocus();
             QTest::keyClick(d.TitelFrame->RechtsCheck, Qt::Key_Space);
         },
         [&] { EXPECT_EQ(Section().TitelAllign, 2); }},
        {"following-page header, footer and page label", 4,
         [](TScoreOptionsDlg &d) {
             TypeText(d.TitelFrame->KopfFolgeEdit, "Pop Song (cont.)");
             TypeText(d.TitelFrame->FussEdit, "");
             TypeText(d.TitelFrame->SeiteEdit, "p.");
         },
         [&] {
             EXPECT_EQ(Section().TiNext, "Pop Song (cont.)");
             EXPECT_EQ(Section().Fooder, "") << "any text, also an empty one, is stored as typed";
             EXPECT_EQ(Section().PageString, "p.");
         }},
        {"page numbers switched", 4,
         [&](TScoreOptionsDlg &d) {
             const bool was = d.TitelFrame->SeitenNrCheck->isChecked();
             d.TitelFrame->SeitenNrCheck->setFocus();
             QTest::keyClick(d.TitelFrame->SeitenNrCheck, Qt::Key_Space);
             EXPECT_NE(d.TitelFrame->SeitenNrCheck->isChecked(), was);
         },
         [&, was = Section().PageNumOn] { EXPECT_NE(Section().PageNumOn, was); }},
        {"A3 in landscape", 5,
         [](TScoreOptionsDlg &d) {
             ChooseByKeys(d.PageFrame->FormatComboBox, 1);
             d.PageFrame->QuerCheck->setFocus();
             QTest::keyClick(d.PageFrame->QuerCheck, Qt::Key_Space);
         },
         [&] {
             const TLayoutPageValues page = PageValuesOf(Shown());
             EXPECT_EQ(page.PT, 1);
             EXPECT_FALSE(page.Portrait);
             EXPECT_EQ(page.PWith, 9921);
             EXPECT_EQ(page.PHeight, 7016);
         }},
        {"typed width makes a user-defined page", 5,
         [](TScoreOptionsDlg &d) { TypeText(d.PageFrame->BreiteEdit, "200,5"); },
         [&] {
             const TLayoutPageValues page = PageValuesOf(Shown());
             EXPECT_EQ(page.PT, 0);
             EXPECT_EQ(page.PWith, MmTextToUnits("200.5"));
         }},
        {"margins and distances", 5,
         [](TScoreOptionsDlg &d) {
             TypeText(d.PageFrame->RandLinksEdit, "20");
             TypeText(d.PageFrame->SystemAbstandEdit, "4.5");
         },
         [&] {
             EXPECT_EQ(PageValuesOf(Shown()).LM, MmTextToUnits("20"));
             EXPECT_EQ(Section().yToNextSys, MmTextToUnits("4.5"));
         }},
        {"single pages to facing pages, first page empty", 5,
         [](TScoreOptionsDlg &d) {
             ChooseByKeys(d.PageFrame->LayoutComboBox, 2);
             d.PageFrame->ersteSeiteLeerCheck->setFocus();
             QTest::keyClick(d.PageFrame->ersteSeiteLeerCheck, Qt::Key_Space);
         },
         [&] {
             EXPECT_EQ(PageValuesOf(Shown()).Layout, 2);
             EXPECT_TRUE(Section().FirstEmpty);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string saved = Bytes();
        const int steps = Steps();
        Options(c.Page, [&](TScoreOptionsDlg &d) {
            c.Edit(d);
            QTest::keyClick(d.PageListBox, Qt::Key_Return);
        });
        ASSERT_EQ(Steps(), steps + 1);
        c.Check();
        const std::string edited = Bytes();
        EXPECT_FALSE(edited == saved);
        form->UndoRedo(true);
        EXPECT_TRUE(Bytes() == saved) << "undo gives the saved bytes";
        form->UndoRedo(false);
        EXPECT_TRUE(Bytes() == edited);
    }
}

// Lengths the page cannot show exactly in tenths of a millimetre stay as the
// score has them when their edits are left alone, also through a format that
// shows the score's own size and a page visited twice.
TEST_F(ScoreTitlePages, AnUntouchedOkKeepsLengthsInTheirUnits)
{
    Open("popsong.kar");
    {
        // The score as an older file may have left it: 355 units are 15.03 mm.
        TLayoutPageValues page = PageValuesOf(Shown());
        page.TM = 355;
        page.LM = 357;
        page.PWith = 4961;
        page.Layout = 3;
        page.PT = 9;
        SetPageValues(Shown(), page);
        Section().FirstHH = 593;
    }
    const std::string saved = Bytes();
    Options(5, [](TScoreOptionsDlg &d) {
        EXPECT_EQ(Text(d.PageFrame->RandObenEdit), PageMm("15.0"));
        d.SelectPage(4);
        d.SelectPage(5);
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    });
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(Bytes() == saved);
    EXPECT_EQ(PageValuesOf(Shown()).TM, 355);

    // A length typed anew takes the units of what was typed.
    Options(5, [](TScoreOptionsDlg &d) {
        TypeText(d.PageFrame->RandObenEdit, "15");
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    });
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(PageValuesOf(Shown()).TM, 354);
}

// A width, height or margin left empty is refused at OK with the field named;
// the dialog stays open and nothing is recorded.
TEST_F(ScoreTitlePages, AnEmptyPageLengthIsRefusedByName)
{
    Open("popsong.kar");
    const std::string saved = Bytes();
    struct TCase {
        const char *Field;
        QLineEdit *TScoreOption_Page_Frame::*Edit;
        int Label;
    };
    const TCase cases[] = {
        {"width", &TScoreOption_Page_Frame::BreiteEdit, 1634},
        {"height", &TScoreOption_Page_Frame::HoeheEdit, 1633},
        {"top margin", &TScoreOption_Page_Frame::RandObenEdit, 1620},
        {"right margin", &TScoreOption_Page_Frame::RandRechtsEdit, 1623},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Field);
        Options(5, [&](TScoreOptionsDlg &d) {
            QLineEdit *edit = d.PageFrame->*c.Edit;
            TypeText(edit, "");
            {
                TBoxAnswers answers({1});
                QTest::keyClick(d.PageListBox, Qt::Key_Return);
                ASSERT_EQ(answers.Shown().size(), 1u);
                EXPECT_NE(answers.Shown()[0].find(TranslateE(c.Label)), std::string::npos) << answers.Shown()[0];
            }
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), edit);
            {
                // Nor is the page left, by the list or for the presets.
                TBoxAnswers answers({1, 1});
                QTest::keyClick(d.PageListBox, Qt::Key_Up);
                EXPECT_EQ(d.PageIndex(), 5);
                EXPECT_EQ(d.PageListBox->currentRow(), 5);
                QTest::mouseClick(d.SaveLayoutOptionsBtn, Qt::LeftButton);
                EXPECT_EQ(answers.Shown().size(), 2u);
            }
            TypeText(edit, "12");
            QTest::keyClick(d.PageListBox, Qt::Key_Escape);
        });
    }
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(Bytes() == saved);
    // A distance may be empty: it is 0.
    ASSERT_NE(Section().yToNextSys, 0);
    Options(5, [](TScoreOptionsDlg &d) {
        TypeText(d.PageFrame->SystemAbstandEdit, "");
        QTest::keyClick(d.PageListBox, Qt::Key_Return);
    });
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Section().yToNextSys, 0);
}

// The page set-up page's own behaviour, in both modes.
TEST_F(ScoreTitlePages, PageSetUpFormatsOrientationAndLabels)
{
    Open("popsong.kar");
    Options(5, [&](TScoreOptionsDlg &d) {
        TScoreOption_Page_Frame &p = *d.PageFrame;
        EXPECT_EQ(d.PageTitel->text(), ToQString(TranslateE(1467)));
        EXPECT_TRUE(p.ersteSeiteLeerCheck->isVisible()) << "arrangement mode shows the first page check";

        // A3 in portrait, then landscape: swapped, A3 still chosen; the preview follows.
        ChooseByKeys(p.FormatComboBox, 1);
        EXPECT_EQ(Text(p.BreiteEdit), PageMm("297.0"));
        EXPECT_EQ(Text(p.HoeheEdit), PageMm("420.0"));
        p.QuerCheck->setFocus();
        QTest::keyClick(p.QuerCheck, Qt::Key_Space);
        EXPECT_EQ(Text(p.BreiteEdit), PageMm("420.0"));
        EXPECT_EQ(Text(p.HoeheEdit), PageMm("297.0"));
        EXPECT_EQ(p.FormatComboBox->currentIndex(), 1);
        EXPECT_EQ(p.PrintPaper->Orientation(), 1);
        EXPECT_GT(p.PrintPaper->PageWidth(), p.PrintPaper->PageHeight());

        // Choosing a format does not pick the user-defined entry; typing does.
        ChooseByKeys(p.FormatComboBox, 4);
        EXPECT_EQ(p.FormatComboBox->currentIndex(), 4);
        EXPECT_EQ(Text(p.BreiteEdit), PageMm("279.4")) << "Letter in landscape";
        TypeText(p.BreiteEdit, "300");
        EXPECT_EQ(p.FormatComboBox->currentText(), QStringLiteral("..."));

        // A user-defined page keeps its size when turned, the preview too.
        p.HochCheck->setFocus();
        QTest::keyClick(p.HochCheck, Qt::Key_Space);
        EXPECT_EQ(Text(p.BreiteEdit), QStringLiteral("300"));
        EXPECT_EQ(Text(p.HoeheEdit), PageMm("215.9"));
        EXPECT_EQ(p.FormatComboBox->currentIndex(), 0);
        EXPECT_GT(p.PrintPaper->PageWidth(), p.PrintPaper->PageHeight());

        // Only single pages label the side margins left and right.
        const struct {
            int Layout, Left, Right;
        } layouts[] = {{0, 1640, 1641}, {1, 1622, 1623}, {2, 1640, 1641}};
        for (const auto &l : layouts) {
            ChooseByKeys(p.LayoutComboBox, l.Layout);
            EXPECT_EQ(p.RandLinksLabel->text(), OptionText(l.Left, ":")) << l.Layout;
            EXPECT_EQ(p.RandRechtsLabel->text(), OptionText(l.Right, ":")) << l.Layout;
            EXPECT_EQ(p.PrintPaper->LayoutMode(), l.Layout);
        }

        // A typed length is cleaned to a number with one separator.
        TypeText(p.RandUntenEdit, "1a2,5.5");
        EXPECT_EQ(Text(p.RandUntenEdit), ToQString(CleanNumberText("1a2,5.5")));

        // No layout entry stores the facing pages starting right.
        p.LayoutComboBox->setCurrentIndex(-1);
        p.SaveToSection();
        EXPECT_EQ(d.Work().Page.Layout, 2);
    });
}

TEST_F(ScoreTitlePages, PageSetUpInSettingsModeWritesAtOnceAndKeepsStoredUnits)
{
    Start(false);
    TConfigFile store = TitlePageStore();
    store.SetInteger(1602, 355);
    TScoreOptionsWork work;
    TScoreOption_Page_Frame page(nullptr, work);
    page.InitPage();
    page.LoadFromConfig(&store);
    EXPECT_EQ(store.GetInteger(1602, 0), 355) << "loading rewrites no stored length";
    EXPECT_EQ(Text(page.RandObenEdit), PageMm("15.0"));
    EXPECT_EQ(store.GetInteger(1600, 0), 354) << "a missing id is created with its default";
    EXPECT_EQ(page.FormatComboBox->currentIndex(), 2);
    EXPECT_EQ(Text(page.BreiteEdit), PageMm("210.0"));
    EXPECT_EQ(page.LayoutComboBox->currentIndex(), 1);
    EXPECT_TRUE(page.ersteSeiteLeerCheck->isHidden()) << "settings mode has no first page";

    page.show();
    TypeText(page.RandObenEdit, "20");
    EXPECT_EQ(store.GetInteger(1602, 0), MmTextToUnits("20"));
    ChooseByKeys(page.FormatComboBox, 3);
    EXPECT_EQ(store.GetInteger(1611, 0), 3);
    EXPECT_EQ(store.GetInteger(1612, 0), 3496);
    EXPECT_EQ(store.GetInteger(1613, 0), 4961);
    page.QuerCheck->setFocus();
    QTest::keyClick(page.QuerCheck, Qt::Key_Space);
    EXPECT_FALSE(store.GetBoolean(1604, true));
    EXPECT_EQ(store.GetInteger(1612, 0), 4961);
    EXPECT_EQ(store.GetInteger(1611, 0), 3) << "turning keeps the format";
    ChooseByKeys(page.LayoutComboBox, 0);
    EXPECT_EQ(store.GetInteger(1614, 0), 1);
    // An emptied edit leaves the stored length alone.
    TypeText(page.RandUntenEdit, "");
    EXPECT_EQ(store.GetInteger(1603, 0), 236);
}

// The title group: loads and stores, the settings-mode defaults, and the
// comment lines through the tempo text dialog.
TEST_F(ScoreTitlePages, TitleSettingsModeShowsTheDefaultsAndDisablesTheTitles)
{
    Start(false);
    struct TCase {
        const char *Language, *PageLabel;
        const char *Stored = nullptr;   // a page word in the settings
    };
    // A word of either language stored by an earlier version follows the language.
    for (const TCase &c : {TCase{"d", "Seite"}, TCase{"e", "Page"}, TCase{"u", "Page"}, TCase{"e", "Page", "Seite"},
                           TCase{"d", "Seite", "Page"}, TCase{"e", "p.", "p."}}) {
        SCOPED_TRACE(std::string(c.Language) + " " + (c.Stored ? c.Stored : ""));
        TConfigFile store = TitlePageStore();
        store.SetString(1007, c.Language);
        if (c.Stored)
            store.SetString(sidPageWord, c.Stored);
        TScoreOptionsWork work;
        TScoreOption_Titel_Frame page(nullptr, work);
        page.InitPage();
        page.Titel_1_Edit->setText(QStringLiteral("left over"));
        page.LoadFromConfig(store);
        EXPECT_EQ(Text(page.Komment_3_Edit), QStringLiteral("Words and Music by"));
        EXPECT_EQ(Text(page.Komment_2_Edit), QStringLiteral("Tempo:"));
        EXPECT_TRUE(page.SeitenNrCheck->isChecked());
        EXPECT_TRUE(page.CenterCheck->isChecked());
        EXPECT_EQ(Text(page.SeiteEdit), QString::fromLatin1(c.PageLabel));
        for (QLineEdit *e : {page.Titel_1_Edit, page.Titel_2_Edit, page.Titel_3_Edit, page.KopfFolgeEdit}) {
            EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
            EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        }
        // The footer shown is stored back; the music-font flags follow the lines.
        TypeText(page.FussEdit, "Set by us");
        page.SaveToConfig(store);
        EXPECT_EQ(store.GetString(1622, ""), "Set by us");
        EXPECT_FALSE(store.GetBoolean(1619, true));
        EXPECT_EQ(store.GetInteger(1621, -1), 1);
    }
}

TEST_F(ScoreTitlePages, CommentLinesGoThroughTheTempoDialog)
{
    Open("popsong.kar");
    Section().TeL1 = "=ca.120";
    Section().TeL1WOXF = false;
    // A line in the music font shows the glyphs of its codes and keeps its bytes.
    Section().TeL2 = std::string("[ = 96\x81", 7);
    Section().TeL2WOXF = true;
    const std::string saved = Bytes();
    Options(4, [](TScoreOptionsDlg &d) {
        EXPECT_EQ(d.TitelFrame->Komment_2_Edit->text(), MusicFontText(std::string("[ = 96\x81", 7)));
        EXPECT_EQ(d.TitelFrame->Komment_2_Edit->font().family(), QStringLiteral("Vanto5a Chords"));
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    });
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(Bytes() == saved);
    struct TCase {
        const char *Name;
        std::function<int(TTempoEingabeDlg &)> Run;
        const char *Text;
        bool Music;
    };
    const TCase cases[] = {
        {"cancel leaves the line",
         [](TTempoEingabeDlg &t) {
             QTest::mouseClick(t.NoteBttns[4], Qt::LeftButton);
             return int(QDialog::Rejected);
         },
         "=ca.120", false},
        {"a quarter before the text turns the music font on",
         [](TTempoEingabeDlg &t) {
             EXPECT_FALSE(t.FontCheckBox->isChecked());
             EXPECT_EQ(t.Edit->font().family(), QStringLiteral("MS Sans Serif"));
             t.Edit->setCursorPosition(0);
             QTest::mouseClick(t.NoteBttns[4], Qt::LeftButton);
             EXPECT_TRUE(t.FontCheckBox->isChecked());
             EXPECT_EQ(t.Edit->font().family(), QStringLiteral("Vanto5a Chords"));
             EXPECT_EQ(t.Edit->font().pointSize(), 20);
             EXPECT_EQ(t.Edit->text(), MusicFontText("[=ca.120")) << "the edit shows the glyphs";
             EXPECT_EQ(t.Edit->cursorPosition(), 1);
             // Buttons at the end append; keys alone reach them.
             t.Edit->end(false);
             t.NoteBttns[9]->setFocus();
             QTest::keyClick(t.NoteBttns[9], Qt::Key_Space);
             return int(QDialog::Accepted);
         },
         "[=ca.120{", true},
        {"the music font switched off again",
         [](TTempoEingabeDlg &t) {
             EXPECT_TRUE(t.FontCheckBox->isChecked());
             t.FontCheckBox->setFocus();
             QTest::keyClick(t.FontCheckBox, Qt::Key_Space);
             EXPECT_EQ(t.Edit->font().family(), QStringLiteral("MS Sans Serif"));
             return int(QDialog::Accepted);
         },
         "[=ca.120{", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScoreOption_Titel_Frame::RunTempoDialog = c.Run;
        Options(4, [](TScoreOptionsDlg &d) {
            d.TitelFrame->Komment1Bttn->setFocus();
            QTest::keyClick(d.TitelFrame->Komment1Bttn, Qt::Key_Space);
            QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        });
        EXPECT_EQ(Section().TeL1, c.Text);
        EXPECT_EQ(Section().TeL1WOXF, c.Music);
    }
    TScoreOption_Titel_Frame::RunTempoDialog = nullptr;
    EXPECT_EQ(Steps(), 2) << "cancel made none";
    while (Steps() > 0)
        form->UndoRedo(true);
    EXPECT_TRUE(Bytes() == saved);
}

