// The panels as a desktop with a larger font shows them: the main toolbar,
// the note editor's tool column and the track dialog at 11 and 14 points,
// every caption and label measured to fit and every control inside its
// panel, also in a window of 960 x 540 (a 1920 x 1080 screen at 200 %).
// Pictures light and dark at ratio 1 and 2 when SONAVIA_LOOK_DIR names a folder.
#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/flatpaint.h"
#include "controls/buttons/speedbttn.h"
#include "desktoppalettes.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/tapepanel.h"
#include "sequencer/arrangement/trackdialog.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A caption or label that does not fit, or a control reaching out of its panel.
std::vector<std::string> Misfits(QWidget &panel)
{
    // Gathers one message per misfit and leaves the verdict to the caller, so comparing with an
    // empty vector prints all the misfits of a run at once.
    std::vector<std::string> found;
    const QRect room = panel.rect();
    for (QWidget *w : panel.findChildren<QWidget *>()) {
        // Being visible to the panel depends only on the widgets up to it, so a panel not yet on
        // screen can be measured too. Windows of their own are left out, since their place is not
        // inside the panel.
        if (!w->isVisibleTo(&panel) || w->isWindow())
            continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        // What a scroll area holds stays inside its scrolled pane, which the
        // area's scroll bar brings into view.
        QWidget *frame = &panel;
        // Walks outwards from the parent to the nearest scroll area. Without one on the way, the
        // frame stays the panel itself.
        for (QWidget *up = w->parentWidget(); up && up != &panel; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                // The area's own scroll bars are no content.
                frame = scroll->widget()->isAncestorOf(w) || scroll->widget() == w ? scroll->widget() : w;
                const QScrollBar *bar = scroll->verticalScrollBar();
                // The viewport's height plus the bar's maximum is the height that scrolling can
                // reach: with a viewport of 300 and a maximum of 120, a pane of 420 passes and one
                // of 421 is reported.
                if (frame->height() > scroll->viewport()->height() + bar->maximum())
                    found.push_back(name.toStdString() + " beyond its scroll range");
                break;
            }
        // The frame is the widget itself for the scrolled pane and for the area's own parts such
        // as its bars; these have no outer box to be held against.
        if (frame != w) {
            // Mapped into the frame's coordinates, a control nested several levels deep is
            // compared directly. Touching the frame's edge still counts as inside.
            const QRect box(w->mapTo(frame, QPoint(0, 0)), w->size());
            if (!(frame == &panel ? room : frame->rect()).contains(box))
                found.push_back(name.toStdString() + " outside its panel");
        }
        // The text stays empty for widgets of other kinds, which skips the width check below.
        QString text;
        int space = 0;
        QFont font = w->font();
        if (auto *b = qobject_cast<TC2_SpeedBttn *>(w)) {
            text = ToQString(b->Caption());
            // One pixel is taken off at each side, and the focus mark's width as well if the
            // button can be reached with Tab. A button 60 wide without Tab focus leaves 58 for its
            // caption.
            space = w->width() - ((w->focusPolicy() & Qt::TabFocus) ? 2 * (1 + FocusMarkWidth) : 2);
            font = ControlFont(font);
        } else if (auto *b = qobject_cast<TC2_BitBttn *>(w)) {
            text = ToQString(b->Caption());
            // Here the room for the focus mark is taken off whatever the focus policy is, unlike
            // for the speed button above.
            space = w->width() - 2 * (2 + FocusMarkWidth);
            font = ControlFont(font);
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            text = label->text();
            space = label->contentsRect().width();
        }
        // The ampersand marks the shortcut letter and takes no width of its own: "&File" is
        // measured as "File".
        text.remove(QLatin1Char('&'));
        if (!text.isEmpty() && QFontMetrics(font).horizontalAdvance(text) > space)
            found.push_back(name.toStdString() + " \"" + text.toStdString() + "\" cut");
    }
    return found;
}

// Empty when the variable is not set, which callers take as a wish for no pictures.
QString FitLookFolder()
{
    return qEnvironmentVariable("SONAVIA_LOOK_DIR");
}

void SaveFitLook(QWidget &w, const QString &name)
{
    if (FitLookFolder().isEmpty())
        return;
    QDir().mkpath(FitLookFolder());
    for (int ratio : {1, 2}) {
        // The pixmap has the ratio's multiple of pixels but keeps the widget's logical size: a
        // window of 1250 x 760 gives 2500 x 1520 pixels at ratio 2. Without the device pixel ratio
        // set below, the widget would fill only a quarter of that picture.
        QPixmap picture(w.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined until filled, and the widget need not paint all of
        // it.
        picture.fill(Qt::transparent);
        w.render(&picture);
        picture.save(FitLookFolder() + "/" + name + QStringLiteral("@%1.png").arg(ratio));
    }
}

// Font and palette belong to the whole application, so a change made here would reach the tests
// that run afterwards. The fixture therefore keeps the values found and puts them back in its
// teardown.
class PanelFit : public ShellTest {
protected:
    void TearDown() override
    {
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
        window_.reset();
        ShellTest::TearDown();
    }
    void UseDesktop(int points, bool dark)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(points);
        QApplication::setFont(font);
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        // Lets widgets that already exist handle the font and palette change before anything is
        // measured.
        QApplication::processEvents();
    }
    // Initialised when the fixture is constructed, which is before the test body can call
    // UseDesktop.
    QFont savedFont_ = QApplication::font();
    QPalette savedPalette_ = QApplication::palette();
};

}  // namespace

TEST_F(PanelFit, TheToolbarAndTheNoteEditorFitTheFont)
{
    Start(true);
    // The language decides how long the captions are, so it is fixed before measuring. The setting
    // has to be in place before LoadLanguage runs.
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    session_->StartEngine();
    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    // Set before ShowSong, which builds the view; the cast below insists on a tape view. The
    // picture test at the end uses 1 for the score view.
    song->ViewState.ViewKind = 2;
    window_->setWindowState(Qt::WindowNoState);
    window_->show();
    window_->ShowSong(*song);
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);
    int track = -1;
    TPart *part = nullptr;
    // Tracks count from 1. The loop ends at the first part found, with its track number kept for
    // opening it in the editor.
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
        if (song->Track(t)->Parts->Count() > 0)
            part = song->Track(t)->Parts->Part(0), track = t;
    ASSERT_NE(part, nullptr);
    tape->OpenPartInEditor(track, part);
    ASSERT_NE(tape->LowerPanel(), nullptr);
    // One window goes through all eight combinations, from large to small and back, so the panels
    // must follow changes while open and not just fit when first laid out.
    for (int points : {11, 14})
        for (bool dark : {false, true})
            for (QSize size : {QSize(1250, 760), QSize(960, 540)}) {
                UseDesktop(points, dark);
                window_->resize(size);
                QApplication::processEvents();
                const std::string look = std::to_string(points) + " pt, " + (dark ? "dark" : "light") + ", " +
                                         std::to_string(size.width()) + "x" + std::to_string(size.height());
                QWidget &toolbar = *window_->MainPanel();
                EXPECT_EQ(Misfits(toolbar), std::vector<std::string>{}) << "toolbar, " << look;
                // A rectangle's right edge is its last column, x + width - 1, so in a toolbar 960
                // wide a button may reach 959.
                for (const char *name : {"LibraryBttn", "StartBttn", "CloseBttn"})
                    EXPECT_LE(window_->Button(name)->geometry().right(), toolbar.width() - 1) << name << ", " << look;
                QWidget *editor = tape->LowerPanel()->Widget();
                ASSERT_NE(editor, nullptr);
                for (QWidget *grid : editor->findChildren<QWidget *>(QStringLiteral("MultiGridForm")))
                    EXPECT_EQ(Misfits(*grid), std::vector<std::string>{}) << "note editor, " << look;
                SaveFitLook(*window_, QStringLiteral("panelfit-%1pt-%2-%3x%4")
                                       .arg(points)
                                       .arg(dark ? "dark" : "light")
                                       .arg(size.width())
                                       .arg(size.height()));
            }
}

TEST_F(PanelFit, TheTrackDialogFitsTheFont)
{
    Start(false);
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    TTrackHeader header(3);
    header.TrackName = "Violin";
    for (int points : {11, 14})
        for (bool dark : {false, true}) {
            // Set before the dialog is constructed, so each round measures a new dialog built
            // under that font, unlike the window above, which lives through the changes.
            UseDesktop(points, dark);
            TTrackDialog dialog(nullptr, nullptr);
            dialog.Setup(header, 3);
            dialog.show();
            // Runs the pending layout and show events, so that the controls have their final sizes
            // when measured.
            QApplication::processEvents();
            EXPECT_EQ(Misfits(dialog), std::vector<std::string>{}) << points << " pt";
            SaveFitLook(dialog, QStringLiteral("trackdialog-%1pt-%2").arg(points).arg(dark ? "dark" : "light"));
        }
}

// The score view with its tool boxes and the start page at both font sizes,
// light and dark, ratio 1 and 2: pictures to look at.
TEST_F(PanelFit, TheScoreViewAndTheStartPageAsPictures)
{
    // This test measures nothing, so without a folder it ends here, before a window is started or
    // a song loaded.
    if (FitLookFolder().isEmpty())
        GTEST_SKIP() << "SONAVIA_LOOK_DIR names no folder for the pictures";
    Start(true);
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    session_->StartEngine();
    const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
    ASSERT_TRUE(opening.Song) << opening.Error;
    opening.Song->ViewState.ViewKind = 1;
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(1250, 760);
    window_->show();
    window_->ShowSong(*opening.Song);
    window_->Action("NotationsblattMenu")->trigger();
    // The score view comes first, because the start form is then shown in the same window and the
    // loop does not go back.
    for (bool start : {false, true}) {
        if (start)
            window_->SongList().ShowStartForm();
        for (int points : {11, 14})
            for (bool dark : {false, true}) {
                UseDesktop(points, dark);
                QApplication::processEvents();
                // Gives names such as "startpage-14pt-dark"; SaveFitLook adds the ratio, which
                // makes sixteen pictures in all.
                SaveFitLook(*window_, QStringLiteral("%1-%2pt-%3")
                                          .arg(start ? "startpage" : "scoreview")
                                          .arg(points)
                                          .arg(dark ? "dark" : "light"));
            }
    }
}
