// Every page of the program options by keys alone, and how each looks: the
// place, size and text of every control and the recordings of the drawn
// ones as golden text; with SONAVIA_SAVE_GRABS naming a folder, pictures at
// ratio 1 and 2, light and dark, to look at.
#include "optionpagesfixture.h"

#include "controls/panels/farbverlauf.h"
#include "controls/displays/printpaper.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/displays/tunegroup.h"
#include "desktoppalettes.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "settings/options/optionsdrummappage.h"
#include "settings/options/optionsgraphicspage.h"
#include "settings/options/optionsgridpage.h"
#include "settings/options/optionshelplinepage.h"
#include "settings/options/optionskaraokepage.h"
#include "settings/options/optionsstaffpage.h"
#include "support/golden.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

// A map with fixed contents, so that what the drum map page shows does not depend on any stored
// maps.
std::unique_ptr<TNotenMap> LookDrumMap()
{
    auto map = std::make_unique<TNotenMap>();
    map->MapName = "GM;Drums";
    map->Kind = nmkColorDrum;
    map->DrumSound = true;
    map->Values->Add(std::make_unique<TMapValue>(36, 62, 0, "Kick", 0, 0xFFFFFF, 0));
    map->Values->Add(std::make_unique<TMapValue>(38, 64, 3, "Snare", 0x0000FF, 0xFFFFFF, 0));
    return map;
}

// Handing the page a ready working library keeps it from copying the program's. The key test
// relies on the count of three lines here.
std::unique_ptr<THelpLineLibrary> LookHelpLines()
{
    auto library = std::make_unique<THelpLineLibrary>("/nonexistent/helplines.ini");
    auto layout = std::make_unique<THelpLineLayout>("Score");
    layout->Orientation = true;
    // Each tuple is type, alignment and position, giving both alignments for type 0 and one line
    // of type 1.
    for (const auto &[type, alignment, pos] : {std::tuple{0, 0, 1200}, std::tuple{0, 1, 2400}, std::tuple{1, 0, 8}}) {
        auto line = std::make_unique<THelpLine>();
        line->LineType = type;
        line->Alignment = alignment;
        line->Pos = pos;
        line->Color = 0x0000C0;
        layout->Add(std::move(line));
    }
    library->Add(std::move(layout));
    return library;
}

// The control a focus lands in: spin boxes and combo boxes own their edits.
QWidget *Control(QWidget *w)
{
    // Only the direct parent is looked at. Null comes back as null, which the Tab test uses to
    // notice that nothing has the focus.
    if (w && w->parentWidget() &&
        (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

// One line per shown control: class, name, text, place and size.
std::string LookText(QWidget &root)
{
    std::string text;
    for (QWidget *w : root.findChildren<QWidget *>()) {
        // isVisibleTo asks whether the control would show along with the root, so explicitly
        // hidden ones drop out. Names starting with qt_ belong to the inner parts of Qt's own
        // widgets, such as a spin box's edit, and unnamed widgets could not be told apart in the
        // text.
        if (!w->isVisibleTo(&root) || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        std::string what = std::string(w->metaObject()->className()) + " " + FromQString(w->objectName());
        QString shown;
        // A control of none of these kinds is still listed, with its place and size but no text. A
        // finished line reads like "QLabel SomeName 'Text' at 10,20 size 80x15".
        if (auto *l = qobject_cast<QLabel *>(w))
            shown = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            shown = b->text() + (b->isChecked() ? QStringLiteral(" [x]") : QString());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            shown = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            shown = c->currentText();
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            shown = QString::number(s->value());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            shown = g->title();
        else if (auto *list = qobject_cast<QListWidget *>(w))
            for (int i = 0; i < list->count(); ++i)
                shown += (i ? QStringLiteral("|") : QString()) + list->item(i)->text();
        if (!shown.isEmpty())
            what += " '" + FromQString(shown) + "'";
        // Mapped to the root, because a control inside a group box has a position relative to that
        // box.
        const QPoint at = w->mapTo(&root, QPoint(0, 0));
        text += what + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                std::to_string(w->width()) + "x" + std::to_string(w->height()) + "\n";
    }
    return text;
}

// The control paints into a canvas that keeps the drawing as text, so the comparison needs no
// pixels. Inside this template, Control is the type parameter and hides the function of that name.
template <class Control> std::string Recording(Control *control)
{
    TRecording_Canvas canvas;
    control->Paint(canvas);
    return canvas.Text();
}

}   // namespace

class OptionPagesLook : public OptionPagesTest {
protected:
    // Font and palette are set before the session starts, so everything built later uses them. The
    // sizes of controls follow the font's metrics, and the golden text would change with the
    // desktop's font.
    void SetUp() override
    {
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        OptionPagesTest::SetUp();
        // The English texts, whatever the desktop's language.
        savedLanguage_ = std::move(LanguageFile);
        // Swapped after the session has started but before any page exists, since the pages' texts
        // are part of the recording.
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
        work_.NoteMaps->Add(LookDrumMap());
        work_.HelpLines = LookHelpLines();
        // The hook counts its calls and reports a choice without touching the colour. Both hooks
        // share one counter and hold this fixture's pointer, so they must not outlive the test.
        TOption_Karaoke_Frame::PickColour = [this](QWidget *, uint32_t &) { return bool(++picks_); };
        TOption_GlobalGrafik_Frame::PickFile = [this](QWidget *, const std::string &, const std::string &) {
            ++picks_;
            return std::string();
        };
    }
    // The hooks go first, then the base class destroys the dialog, and only then do language, font
    // and palette return. No page is left to see them change.
    void TearDown() override
    {
        TOption_Karaoke_Frame::PickColour = nullptr;
        TOption_GlobalGrafik_Frame::PickFile = nullptr;
        OptionPagesTest::TearDown();
        LanguageFile = std::move(savedLanguage_);
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
    }
    // Holds a function rather than a page because Show replaces the dialog: only one page lives at
    // a time, and a reference from an earlier call is dead after the next.
    struct TPageCase {
        const char *Name;
        std::function<TOptionsPage &()> ShowPage;
    };
    std::vector<TPageCase> Pages()
    {
        return {
            {"karaoke", [this]() -> TOptionsPage & { return Show<TOption_Karaoke_Frame>(); }},
            {"grid", [this]() -> TOptionsPage & { return Show<TOption_Grid_Frame>(); }},
            {"staff", [this]() -> TOptionsPage & { return Show<TOption_NotenSystem_Frame>(); }},
            {"graphics", [this]() -> TOptionsPage & { return Show<TOption_GlobalGrafik_Frame>(); }},
            {"drummap", [this]() -> TOptionsPage & {
                 auto &page = Show<TOption_DrumMap_Frame>();
                 // The map is selected before the key, and the second key row is taken, so the
                 // page is recorded with both lists in use.
                 page.MapListBox->setCurrentRow(0);
                 page.KeyListBox->setCurrentRow(1);
                 return page;
             }},
            {"helplines", [this]() -> TOptionsPage & { return Show<TOption_HelpLine_Frame>(); }},
        };
    }
    // Counts the calls of both pickers over a whole test and is not reset between pages.
    int picks_ = 0;
    std::unique_ptr<TConfigFile> savedLanguage_;
    QFont savedFont_;
    QPalette savedPalette_;
};

TEST_F(OptionPagesLook, TabReachesEveryControlOfEveryPage)
{
    for (const TPageCase &c : Pages()) {
        SCOPED_TRACE(c.Name);
        TOptionsPage &page = c.ShowPage();
        std::set<QWidget *> expected;
        for (QWidget *w : page.findChildren<QWidget *>()) {
            // Buttons of an exclusive group take the focus one for all; the arrows move in it.
            auto *b = qobject_cast<QAbstractButton *>(w);
            if (b && b->group() && b->group()->exclusive())
                continue;
            // Radio buttons that share a parent exclude each other even without a button group, so
            // Tab need not stop at each of them either.
            if (qobject_cast<QRadioButton *>(w))
                continue;
            // The last condition leaves out the edits inside spin and combo boxes; their owner
            // stands for them, just as on the reached side.
            if (w->isVisibleTo(&page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
                Control(w) == w)
                expected.insert(w);
        }
        std::set<QWidget *> reached;
        QWidget *first = nullptr;
        // If showing the page gave no control the focus, one Tab enters the chain before the walk
        // begins.
        if (!QApplication::focusWidget())
            QTest::keyClick(dialog_.get(), Qt::Key_Tab);
        // The walk normally ends when it returns to its first control. The limit of 200 stops it
        // if the focus circles without ever coming back there.
        for (int i = 0; i < 200; ++i) {
            QWidget *now = Control(QApplication::focusWidget());
            if (!now)
                break;
            if (now == first)
                break;
            if (!first)
                first = now;
            reached.insert(now);
            // The key goes to the widget that really has the focus, which may be an inner edit,
            // while the set records its owner.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget *w : expected)
            EXPECT_TRUE(reached.count(w)) << FromQString(w->objectName()) << " is not reached by Tab";
        // Without this, a page whose controls were all filtered out would pass with nothing
        // checked.
        EXPECT_GT(expected.size(), 3u);
    }
}

// Each case shows a page, focuses one control, presses one key and checks the effect. The order
// matters: karaoke expects the first picker call and graphics the second, so a new case that opens
// a picker shifts the later counts.
TEST_F(OptionPagesLook, EveryPageActsOnKeys)
{
    struct TKeyCase {
        const char *Name;
        std::function<TOptionsPage &()> ShowPage;
        std::function<QWidget *(TOptionsPage &)> Focus;
        Qt::Key Key;
        std::function<bool(TOptionsPage &)> Done;
    };
    const std::vector<TKeyCase> cases = {
        {"karaoke", [this]() -> TOptionsPage & { return Show<TOption_Karaoke_Frame>(); },
         [](TOptionsPage &p) -> QWidget * { return static_cast<TOption_Karaoke_Frame &>(p).Chord.FontColorBttn; },
         Qt::Key_Space, [this](TOptionsPage &) { return picks_ == 1; }},
        {"grid", [this]() -> TOptionsPage & { return Show<TOption_Grid_Frame>(); },
         [](TOptionsPage &p) -> QWidget * { return static_cast<TOption_Grid_Frame &>(p).TealBttn; }, Qt::Key_Down,
         [](TOptionsPage &p) { return static_cast<TOption_Grid_Frame &>(p).SilverBttn->isChecked(); }},
        {"staff", [this]() -> TOptionsPage & { return Show<TOption_NotenSystem_Frame>(); },
         [](TOptionsPage &p) -> QWidget * { return static_cast<TOption_NotenSystem_Frame &>(p).GitarrenCheck; },
         Qt::Key_Space,
         [](TOptionsPage &p) { return static_cast<TOption_NotenSystem_Frame &>(p).GitarrenCheck->isChecked(); }},
        {"graphics", [this]() -> TOptionsPage & { return Show<TOption_GlobalGrafik_Frame>(); },
         [](TOptionsPage &p) -> QWidget * { return static_cast<TOption_GlobalGrafik_Frame &>(p).PianoSpeedBttn; },
         Qt::Key_Space, [this](TOptionsPage &) { return picks_ == 2; }},
        {"drummap", [this]() -> TOptionsPage & { return Show<TOption_DrumMap_Frame>(); },
         [](TOptionsPage &p) -> QWidget * { return static_cast<TOption_DrumMap_Frame &>(p).MapListBox; },
         Qt::Key_Down,
         [this](TOptionsPage &p) {
             // Down has to make the first map current, the one that SetUp put into the working
             // list.
             return static_cast<TOption_DrumMap_Frame &>(p).CurrentMap() == work_.NoteMaps->GetMap(0);
         }},
        {"helplines", [this]() -> TOptionsPage & { return Show<TOption_HelpLine_Frame>(); },
         [](TOptionsPage &p) -> QWidget * {
             // The button adds one line to the three of LookHelpLines, hence the expected 4.
             return static_cast<TOption_HelpLine_Frame &>(p).InsertHelplineBttn;
         },
         Qt::Key_Space, [this](TOptionsPage &) { return work_.HelpLines->Layout(0)->Count() == 4; }},
    };
    for (const TKeyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOptionsPage &page = c.ShowPage();
        QWidget *target = c.Focus(page);
        target->setFocus();
        // keyClick delivers to the given widget even without focus, so this makes sure that a
        // user's key would arrive there too.
        ASSERT_TRUE(target->hasFocus());
        QTest::keyClick(target, c.Key);
        EXPECT_TRUE(c.Done(page));
    }
}

TEST_F(OptionPagesLook, EveryPageLooksAsRecorded)
{
    std::string text;
    for (const TPageCase &c : Pages()) {
        TOptionsPage &page = c.ShowPage();
        // Sized by the layout's own hint, so that places and sizes do not follow whatever the
        // window system gave the dialog.
        dialog_->adjustSize();
        text += std::string("== ") + c.Name + "\n" + LookText(page);
        // Drawn controls show their contents only by painting, so their recordings follow the
        // page's list of controls, each under its object name.
        for (auto *paper : page.findChildren<TPrintPaper *>())
            text += "-- " + FromQString(paper->objectName()) + "\n" + Recording(paper);
        for (auto *staff : page.findChildren<TTuneGroup *>())
            text += "-- " + FromQString(staff->objectName()) + "\n" + Recording(staff);
        for (auto *gradient : page.findChildren<TWOXFarbverlauf *>())
            text += "-- " + FromQString(gradient->objectName()) + "\n" + Recording(gradient);
        // The text is already gathered at this point, so saving pictures never alters what is
        // compared.
        if (qEnvironmentVariableIsEmpty("SONAVIA_SAVE_GRABS"))
            continue;
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            // Lets the controls handle the palette change before they are rendered.
            QApplication::processEvents();
            for (const int ratio : {1, 2}) {
                // The picture has size times ratio in device pixels and is then marked with that
                // ratio, so the dialog fills it: 600x400 at ratio 2 gives 1200x800 pixels.
                QPixmap picture(dialog_->size() * ratio);
                picture.setDevicePixelRatio(ratio);
                dialog_->render(&picture);
                picture.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") +
                             QStringLiteral("/options-%1-%2-x%3.png")
                                 .arg(QString::fromLatin1(c.Name), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(ratio));
            }
        }
        // The palette belongs to the whole application, so it must be light again before the next
        // page is built and recorded.
        QApplication::setPalette(LightDesktopPalette());
    }
    // The data folder lies in the test's own home.
    for (size_t at = text.find(DataFolder); at != std::string::npos; at = text.find(DataFolder, at))
        text.replace(at, DataFolder.size(), "<data>/");
    // All pages are compared in one go against a single golden file, so their order in Pages() is
    // part of the expected text.
    EXPECT_TRUE(MatchesGoldenText(text, SONAVIA_TEST_DATA "/option_pages.txt"));
}
