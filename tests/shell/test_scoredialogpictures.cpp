// The score editor's dialogs as a user meets them on a real song opened from
// the File menu: the extract sorting, the bar properties, the layout change
// and the page objects' two properties dialogs, each reached from its own
// item, recorded as the recording surface draws their controls (light and
// dark) and saved as pictures to look at (SONAVIA_SAVE_GRABS, ratio 1 and 2).
// Each is closed with Cancel: nothing is recorded in the song.
#include "modaldriver.h"
#include "savegrabs.h"
#include "shellfixture.h"

#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/colorgrid.h"
#include "controls/edits/combobox.h"
#include "controls/panels/farbverlauf.h"
#include "controls/edits/fontcombobox.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/tunegroup.h"
#include "desktoppalettes.h"
#include "dialogs/scoredialogs/baroptionsdlg.h"
#include "dialogs/scoredialogs/changelayoutdlg.h"
#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "dialogs/scoredialogs/globalsymbol2.h"
#include "dialogs/scoredialogs/sortscorelayoutdlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/barspacing.h"
#include "layout/freedraw.h"
#include "layout/pagelines.h"
#include "layout/pages.h"
#include "layout/scoredata.h"
#include "notation/griplibrary.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/main/mainwindow.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "editing/pageobjects.h"
#include "editing/songedit.h"
#include "song/document/undostore.h"
#include "support/golden.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

std::string Geometry(const QWidget &widget, const QWidget &dialog)
{
    const QPoint at = widget.mapTo(&dialog, QPoint(0, 0));
    return " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
           std::to_string(widget.width()) + "x" + std::to_string(widget.height());
}

// What a control shows of itself in one line: its caption or text, and
// whether it is checked or disabled.
std::string Described(QWidget &w)
{
    std::string what = w.metaObject()->className();
    // A label that cuts its text shows the whole in its tip.
    if (auto *label = qobject_cast<QLabel *>(&w); label && !label->toolTip().isEmpty())
        what += " '" + FromQString(label->toolTip()) + "'" + (label->text() != label->toolTip() ? " cut" : "");
    else if (label)
        what += " '" + FromQString(label->text()) + "'";
    else if (auto *edit = qobject_cast<QLineEdit *>(&w))
        what += " '" + FromQString(edit->text()) + "'";
    else if (auto *group = qobject_cast<QGroupBox *>(&w))
        what += " '" + FromQString(group->title()) + "'";
    else if (auto *faces = qobject_cast<QComboBox *>(&w))
        what += " '" + FromQString(faces->currentText()) + "'";
    // A combo's caption follows its item only once painted: its shown item.
    else if (auto *combo = qobject_cast<TC2_ComboBox *>(&w))
        what += " '" + FromQString(combo->AccessibleValue()) + "'";
    else if (auto *button = qobject_cast<TC2_BitBttn *>(&w))
        what += " '" + button->Caption() + "'";
    else if (auto *control = dynamic_cast<TC2_BasicControl *>(&w))
        what += " '" + control->Caption() + "'";
    if (auto *box = qobject_cast<TC2_CheckBox *>(&w); box && box->Checked())
        what += " checked";
    if (auto *list = qobject_cast<QListWidget *>(&w))
        for (int i = 0; i < list->count(); ++i)
            what += std::string(i == list->currentRow() ? " [" : " (") + FromQString(list->item(i)->text()) +
                    (i == list->currentRow() ? "]" : ")");
    if (!w.isEnabled())
        what += " disabled";
    return what;
}

// The dialog as the recording surface draws its own controls, each after a
// line that names it, its state and its place.
std::string Recorded(QDialog &dialog, const std::string &name)
{
    TRecording_Canvas canvas;
    canvas.Note(name + " '" + FromQString(dialog.windowTitle()) + "' size " + std::to_string(dialog.width()) + "x" +
                std::to_string(dialog.height()));
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&dialog) || w->metaObject()->className() == std::string("QWidget"))
            continue;
        canvas.Note(Described(*w) + Geometry(*w, dialog));
        if (auto *group = qobject_cast<TC2_WOXGroupBox *>(w))
            group->Paint(canvas);
        else if (auto *panel = qobject_cast<TC2_WOXPanel *>(w))
            panel->Paint(canvas);
        else if (auto *box = qobject_cast<TC2_CheckBox *>(w))
            box->Paint(canvas);
        else if (auto *combo = qobject_cast<TC2_ComboBox *>(w))
            combo->Paint(canvas);
        else if (auto *fonts = qobject_cast<TFontComboBox *>(w))
            fonts->Paint(canvas);
        else if (auto *button = qobject_cast<TC2_BitBttn *>(w))
            button->Paint(canvas);
        else if (auto *tune = qobject_cast<TTuneGroup *>(w))
            tune->Paint(canvas);
        else if (auto *grid = qobject_cast<TColorGrid *>(w))
            grid->Paint(canvas);
        else if (auto *gradient = qobject_cast<TWOXFarbverlauf *>(w))
            gradient->Paint(canvas);
    }
    return canvas.Text();
}

// C major as the grip picker codes it: name, "\\", kind, fret byte, entries.
std::string CMajorGripText()
{
    const uint8_t entries[] = {1, 1, gmCross, 2, 3, gmDot, 3, 2, gmDot, 4, 1, gmRing, 5, 1, gmDot, 6, 1, gmRing};
    return std::string("C\\#\x01") + std::string(std::begin(entries), std::end(entries));
}

}  // namespace

class ScoreDialogPictures : public ShellTest {
protected:
    void Open()
    {
        Start();
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        window_->RefreshLanguage();
        window_->setWindowState(Qt::WindowNoState);
        window_->resize(1250, 800);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QDir().mkpath(Home("Music"));
        const std::string midi = FromQString(Home("Music/popsong.kar"));
        QFile::copy(ToQString(ScoresData("popsong.kar")), ToQString(midi));
        TModalDriver driver({ChooseFile(midi), ImportMidi()});
        window_->Action("LadenMenu")->trigger();
        ASSERT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
        ASSERT_NE(window_->SongWindow(), nullptr);
        QTest::mouseClick(window_->Button("ShowScoreButton"), Qt::LeftButton);
        ASSERT_NE(ScoreFormOf(Window().View()), nullptr);
        Editor().LayOutAll();
    }
    TSongForm &Window() { return *dynamic_cast<TSongForm *>(window_->SongWindow()); }
    TTapeSong &Song() { return *session_->OwnSong(Window().Song()); }
    TScoreForm &Form() { return *ScoreFormOf(Window().View()); }
    TScoreEditorForm &EditorForm() { return *Form().EditorForm(); }
    TScoreEditor &Editor() { return *EditorForm().PageEditor(); }

    // The dialog the entry point opens, recorded and saved as pictures in
    // each palette, then cancelled.
    void Look(const std::string &name, const std::function<void()> &open)
    {
        std::string recorded;
        const std::string before = SongState(Song());
        const std::string home = FromQString(Home());
        const QPalette palette = QApplication::palette();
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            bool met = false;
            TModalDriver driver({[&](QWidget &widget) {
                auto &dialog = static_cast<QDialog &>(widget);
                met = true;
                // Where the focus lands depends on the window system; the picture does not.
                if (QWidget *focused = dialog.focusWidget())
                    focused->clearFocus();
                recorded += Recorded(dialog, name + (dark ? " dark" : " light"));
                for (size_t at; (at = recorded.find(home)) != std::string::npos;)
                    recorded.replace(at, home.size(), "<home>");
                SaveGrabs(dialog, QString::fromStdString(name + (dark ? "-dark" : "-light")));
                dialog.reject();
            }});
            open();
            EXPECT_TRUE(driver.Done()) << name;
            EXPECT_TRUE(met) << name;
        }
        QApplication::setPalette(palette);
        EXPECT_TRUE(MatchesGoldenText(recorded, std::string(SONAVIA_TEST_DATA "/scoredialog_") + name + ".txt"));
        EXPECT_EQ(SongState(Song()), before) << name;
        EXPECT_FALSE(Song().UndoStore.CanUndo()) << name;
    }

    // Selects the bar of the first page's line on its first staff, as a click does.
    void SelectBar(int line, int index)
    {
        TScoreEditor &e = Editor();
        const TScorePages::TLineBox box = e.Pages()->LineBox(1, line);
        const double ns = e.Pages()->NoteSize();
        const TBarInfoObject &bar = *e.Pages()->Line(1, line).Bars->Bar(index);
        const int32_t x = box.Left + int32_t(std::nearbyint((bar.X + bar.TotalWidth / 2) * ns));
        const int32_t y = box.Top + int32_t(std::nearbyint(e.Pages()->Line(1, line).Staff(0)->yOffset * ns)) + 10;
        ASSERT_TRUE(e.LocateStaffAt(1, x, y));
        e.SelectBars(e.Hit(), e.Hit().Bar, false);
    }
    // The object's properties from the page editor's object command.
    void EditObject(TFreeDrawMainObject *object)
    {
        Editor().MarkFreeObject(1, object, false);
        Editor().EditMarkedObject();
    }
};

TEST_F(ScoreDialogPictures, TheScoreEditorsDialogsAsAUserSeesThem)
{
    Open();
    // The extracts to sort: two copies made by the program's own command.
    ASSERT_EQ(Form().DuplicateArrangement("Strings"), 1);
    ASSERT_EQ(Form().DuplicateArrangement("Brass and a name long enough to fill the list's width"), 2);
    Form().SetArrangement(0);
    Song().UndoStore.Clear();
    Look("sort", [&] {
        window_->RebuildScoreMenu(Song());
        QAction *item = window_->ScoreMenu()->findChild<QAction *>(QStringLiteral("SortScoreLayout"));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    });

    // A bar inside a line, then the last of a line.
    for (const bool last : {false, true}) {
        const int count = Editor().Pages()->Line(1, 1).Bars->Count();
        SelectBar(1, last ? count - 1 : 1);
        Look(last ? "bar-last" : "bar-middle", [&] {
            EditorForm().ShowBarPopup(QPoint(100, 100));
            EditorForm().Menus().BarPopupMenu->hide();
            ASSERT_TRUE(EditorForm().Menus().TaktEigenschaften->isEnabled());
            EditorForm().Menus().TaktEigenschaften->trigger();
        });
    }

    // The layout change with a preset of our own.
    {
        QFile file(ToQString(DataFolder + "Layout.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        for (const char *line : {"[Close]", "  Titel.Comment1=Arranged for a small band", "  Page.TopBorder=31.5",
                                 "  Notation.BarPerLine=5", "  {}", "[]"})
            out << line << "\r\n";
    }
    Look("layout", [&] {
        window_->RebuildScoreMenu(Song());
        QAction *item = window_->ScoreMenu()->findChild<QAction *>(QStringLiteral("LayoutChangeMenu"));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    });

    // The page objects' dialogs: a text box, a painted box, a grip and a picture.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString pictureFile = Home("Music/picture.png");
    ASSERT_TRUE(picture.save(pictureFile));
    std::vector<std::unique_ptr<TFreeDrawMainObject>> objects;
    auto text = std::make_unique<TFreeDrawTextObject>(1003, 307, 1201, 203, "Words and music\\#by J. Doe");
    text->SetFont("Arial", 62, 0x112233, 2);
    objects.push_back(std::move(text));
    auto box = std::make_unique<TFreeDrawPaintBoxObject>(601, 251, 799, 301, "Box");
    box->SetStyle(0x00FF00, 0x00FF00, true, 0x0000FF, 0);
    objects.push_back(std::move(box));
    objects.push_back(std::make_unique<TFreeDrawGuitarObject>(900, 800, 200, 300, CMajorGripText()));
    objects.push_back(std::make_unique<TFreeDrawPictureObject>(1000, 2000, 333, 251, FromQString(pictureFile)));
    {
        TSongEdit edit(Song(), 13250);
        for (auto &object : objects)
            edit.Add(DoInsertPageObject(Song(), 0, 0, std::move(object), EditorForm().PageCount()));
        edit.Commit();
    }
    Song().UndoStore.Clear();
    Editor().LayOutAll();
    TFreeDrawList &onPage = *PageObjects(Song(), 0, 0);
    ASSERT_EQ(onPage.Count(), 4);
    const char *const names[] = {"object-text", "object-box", "symbol-grip", "symbol-picture"};
    for (int i = 0; i < 4; ++i)
        Look(names[i], [&] { EditObject(onPage.Object(i)); });
}
