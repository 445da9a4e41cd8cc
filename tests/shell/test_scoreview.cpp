// The score view in the song window: the orchestral score opened from the
// File menu through the real readers, its arrangement box, every page tab,
// the zoom and the scroll bars driven as a user drives them; the view closed
// and opened again shows what it showed; the form in German and English,
// light and dark, as PNGs to look at.
#include "shellfixture.h"

#include "modaldriver.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/edits/combobox.h"
#include "controls/panels/tabcontrol.h"
#include "controls/panels/menutoolbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "shell/main/mainwindow.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTest>

namespace {

QString ScoreLookFolder()
{
    const QString folder = qEnvironmentVariableIsEmpty("SONAVIA_LOOK_DIR") ? QDir::tempPath() + "/sonavia-look"
                                                                          : qEnvironmentVariable("SONAVIA_LOOK_DIR");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class ScoreView : public ShellTest {
protected:
    void OpenConcerto()
    {
        Start();
        window_->setWindowState(Qt::WindowNoState);
        window_->resize(1250, 800);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QDir().mkpath(Home("Music"));
        const std::string midi = FromQString(Home("Music/concerto.mid"));
        QFile::copy(ToQString(ScoresData("concerto_for_orchestra_1.mid")), ToQString(midi));
        TModalDriver driver({ChooseFile(midi), ImportMidi()});
        window_->Action("LadenMenu")->trigger();
        ASSERT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
        ASSERT_NE(window_->SongWindow(), nullptr);
        QTest::mouseClick(window_->Button("ShowScoreButton"), Qt::LeftButton);
    }
    TSongForm &Window() { return *dynamic_cast<TSongForm *>(window_->SongWindow()); }
    TScoreForm &Form()
    {
        TScoreForm *form = ScoreFormOf(Window().View());
        EXPECT_NE(form, nullptr);
        return *form;
    }
    TScoreEditorForm &EditorForm() { return *Form().EditorForm(); }
    TScoreEditor &Editor() { return *EditorForm().PageEditor(); }
};

TEST_F(ScoreView, TheOrchestralScoreIsDrivenComesBackAsItWasAndIsSeenInBothLanguages)
{
    OpenConcerto();
    ASSERT_EQ(Window().View()->Kind(), 3);
    TTapeSong &song = *session_->OwnSong(Window().Song());
    EXPECT_TRUE(window_->Button("ZoomInBttn")->isEnabled());
    Editor().LayOutAll();
    const int pages = EditorForm().PageCount();
    ASSERT_GT(pages, 3);

    // The arrangement box: a copy chosen and the first one again.
    ASSERT_EQ(Form().DuplicateArrangement("Strings"), 1);
    TC2_ComboBox &box = *EditorForm().ArrangeWahlComboBox();
    EXPECT_EQ(box.Items().size(), 2u);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(Form().CurrentArrangement(), 1);
    EXPECT_EQ(Editor().CurrentArrangement(), 1);
    QTest::keyClick(&box, Qt::Key_Home);
    EXPECT_EQ(Editor().CurrentArrangement(), 0);
    EXPECT_EQ(FromQString(box.AccessibleValue()), TranslateE(6000));
    // What the idle time lays out of the arrangement shown again, at once.
    Editor().LayOutAll();

    // Every page by its tab: clicked where shown, the arrow key onwards.
    TC2_WOXTabControl &tabs = *EditorForm().PageControl();
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(10 + 24, 10));
    EXPECT_EQ(Editor().CurrentPage(), 1);
    tabs.setFocus();
    for (int page = 2; page <= pages; ++page) {
        QTest::keyClick(&tabs, Qt::Key_Right);
        ASSERT_EQ(Editor().CurrentPage(), page);
        EXPECT_EQ(tabs.AccessibleValue().toInt(), page);
        int first = 0, last = -1;
        Editor().Strip().VisiblePages(first, last);
        EXPECT_TRUE(first <= page - 1 && page - 1 <= last) << page;
    }

    // The zoom: the menu's steps and the buttons' free zoom.
    const double fit = Editor().Zoom();
    window_->Action("Zoom1")->trigger();
    const double stepped = Editor().Zoom();
    EXPECT_GT(stepped, fit);
    QTest::mouseClick(window_->Button("ZoomInBttn"), Qt::LeftButton);
    EXPECT_GT(Editor().Zoom(), stepped);
    window_->Action("Zoom2")->trigger();
    EXPECT_LT(Editor().Zoom(), stepped * 1.2);

    // The scroll bars: a click on the track moves the view by a screenful.
    TALScrollBar &horz = *EditorForm().HorzScrollbar();
    TALScrollBar &vert = *EditorForm().VertScrollbar();
    horz.SetPosition(0);
    QTest::mouseClick(&horz, Qt::LeftButton, {}, QPoint(horz.width() - 40, horz.height() / 2));
    EXPECT_EQ(horz.Position(), horz.LargeChange());
    EXPECT_EQ(Editor().Strip().ScrollX, horz.Position());
    QTest::mouseClick(&vert, Qt::LeftButton, {}, QPoint(vert.width() / 2, vert.height() - 40));
    EXPECT_EQ(Editor().Strip().ScrollY, vert.Position());

    // A tool choice, then the view closed and opened again.
    EditorForm().ToolBoxes().SetNoteValue(5);
    const double zoom = Editor().Zoom();
    const int32_t x = Editor().Strip().ScrollX, y = Editor().Strip().ScrollY;
    Form().SetArrangement(1);
    const double zoom1 = Editor().Zoom();
    QTest::mouseClick(window_->Button("ShowTapeBttn"), Qt::LeftButton);
    ASSERT_EQ(Window().View()->Kind(), 2);
    QTest::mouseClick(window_->Button("ShowScoreButton"), Qt::LeftButton);
    ASSERT_EQ(Window().View()->Kind(), 3);
    EXPECT_EQ(Form().CurrentArrangement(), 1);
    EXPECT_NEAR(Editor().Zoom(), zoom1, 1e-9);
    EXPECT_EQ(EditorForm().ToolBoxes().Bttns_Noten->GetCheckedBttn(), 5);
    Form().SetArrangement(0);
    EXPECT_NEAR(Editor().Zoom(), zoom, 1e-9);
    EXPECT_EQ(Editor().Strip().ScrollX, x);
    EXPECT_EQ(Editor().Strip().ScrollY, y);
    EXPECT_EQ(song.ArrangeList.Count(), 2);

    // The form as a new user sees it (the same window, opened once):
    // German and English, light and dark, at ratio 1 and 2, the left palette
    // docked and floating. PNGs to look at.
    Form().SetArrangement(0);
    Editor().ScrollToPage(0, true);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    for (const char letter : {'d', 'e'})
        for (const bool isDark : {false, true}) {
            SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
            LoadLanguage();
            QApplication::setPalette(isDark ? dark : light);
            QCoreApplication::sendPostedEvents();
            window_->RefreshLanguage();
            Form().Retranslate();
            EXPECT_FALSE(EditorForm().ToolBoxes().Tool_Noten->accessibleName().contains(".E."));
            for (const bool floating : {false, true}) {
                TScoreToolBoxes &tools = EditorForm().ToolBoxes();
                if (tools.LeftToolDlg()->Floating() != floating)
                    tools.ToggleLeftToolDock();
                QCoreApplication::sendPostedEvents();
                EXPECT_EQ(EditorForm().ScorePagePanel()->x(), floating ? 2 : 95);
                if (qEnvironmentVariableIsEmpty("SONAVIA_LOOK_DIR"))
                    continue;
                const QString name = QString("scoreview-%1-%2-%3").arg(letter == 'd' ? "de" : "en",
                                                                       isDark ? "dark" : "light",
                                                                       floating ? "floating" : "docked");
                for (const int ratio : {1, 2}) {
                    QPixmap picture(Form().size() * ratio);
                    picture.setDevicePixelRatio(ratio);
                    picture.fill(Qt::transparent);
                    Form().render(&picture);
                    if (floating) {
                        // The floating palette over the form where it stands.
                        QWidget &palette = *tools.LeftToolDlg();
                        QPainter painter(&picture);
                        palette.render(&painter, Form().mapFromGlobal(palette.mapToGlobal(QPoint(0, 0))));
                    }
                    picture.save(ScoreLookFolder() + "/" + name + QString("@%1.png").arg(ratio));
                }
            }
        }
    QApplication::setPalette(light);
}

TEST_F(ScoreView, InsertingOrDeletingBarsIsOffWhileNoBarIsMarked)
{
    OpenConcerto();
    ASSERT_EQ(Window().View()->Kind(), 3);
    int32_t first = 0, last = 0, staff = 0;
    int mode = 0;
    Form().GetSelectedBars(first, last, staff, mode);
    ASSERT_LT(first, 0);
    EXPECT_FALSE(window_->Action("InsertEmptyBarsMenu")->isEnabled());
    EXPECT_FALSE(window_->Action("DeleteBarsMenu")->isEnabled());
    // The tape view's arrangement takes them for the whole song.
    QTest::mouseClick(window_->Button("ShowTapeBttn"), Qt::LeftButton);
    ASSERT_NE(Window().View()->Kind(), 3);
    EXPECT_TRUE(window_->Action("InsertEmptyBarsMenu")->isEnabled());
}
