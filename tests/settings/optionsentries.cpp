// The program options from the real menu of the main window, with
// popsong.kar opened through the window's open path and shown as a score:
// every entry opens its page, Escape and Cancel leave the settings and the
// library files byte for byte, and OK reaches what the window shows.
#include "scoreoptionsfixture.h"

#include "controls/buttons/speedbttn.h"
#include "document/files/songlist.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "notation/helplines.h"
#include "notation/midimapini.h"
#include "engine/scorepages.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "layout/spacingtables.h"
#include "settings/spacingpage.h"
#include "song/document/startglobals.h"
#include "settings/options/generalpage.h"
#include "settings/options/optionsdlg.h"
#include "settings/scoreoptionpage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLabel>
#include <QTreeWidget>

namespace {

// Paint events a widget receives.
class TOptionsPaintCounter : public QObject {
public:
    // The counter sits as an event filter on the widget itself, so it counts from the moment it is
    // built. Qt drops the filter when the counter is destroyed.
    explicit TOptionsPaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for others. Returning false passes the
        // event on, so the widget still paints as usual.
        Count += event->type() == QEvent::Paint;
        return false;
    }
};

// Draws page one into a recording canvas and gives back the recorded text, so two layouts can be
// compared as strings. The range 1 to 1 asks for one page, and every request for a canvas gets the
// same one.
std::string FirstPageRecording(TScorePages &pages)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    return canvas.Text();
}

class OptionsEntries : public ScoreOptionsTest {
protected:
    // The process-wide state OK sets from this home's store goes back.
    void TearDown() override
    {
        // Both globals are put back before the base class closes the window and the session.
        DefaultPrintInfos = DefaultPrintInfosAtStart();
        SetSpacingStyle(ssStandard, nullptr);
        ScoreOptionsTest::TearDown();
    }
    // The four files come in a fixed order, so two snapshots compare with a plain ==.
    std::vector<std::string> Files() const
    {
        return {ReadFileBytes(SettingsFile->Path()), ReadFileBytes(DataFolder + MidiMapFileName),
                ReadFileBytes(DataFolder + HelpLineFileName), ReadFileBytes(DataFolder + "Layout.ini")};
    }
    // Runs the menu item; the step gets the dialog it opened.
    void Run(const char *item, std::function<void(TOptionenDialog &)> act)
    {
        QAction *action = window_->Action(item);
        // A failed ASSERT here returns from Run alone; the calling test goes on with its next
        // statement.
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        // The driver has to exist before the trigger, because the dialog is modal and trigger()
        // comes back after it has closed.
        TModalDriver driver({[act](QWidget &widget) {
            auto *dialog = qobject_cast<TOptionenDialog *>(&widget);
            if (!dialog) {
                ADD_FAILURE() << "not the options: " << widget.metaObject()->className();
                // A foreign dialog is rejected as well, otherwise its modal loop would hold the
                // test forever.
                static_cast<QDialog &>(widget).reject();
                return;
            }
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        }});
        action->trigger();
        EXPECT_TRUE(driver.Done()) << item << ": the options did not open";
    }
};

}  // namespace

TEST_F(OptionsEntries, EachEntryOpensItsPageAndCancelLeavesTheFiles)
{
    Open("popsong.kar");
    // Saving first brings the file level with the settings in memory, so the snapshot shows later
    // writes and not a backlog.
    SettingsFile->Save();
    const std::vector<std::string> files = Files();
    struct TCase {
        const char *Item;
        int Current;
        bool Escape;
    };
    const TCase cases[] = {
        {"Optionen", 2, true},        {"FreierText", 21, false},       {"GrafikRechteck", 30, true},
        {"NoteSpacesMenu", 29, false}, {"HelpLineSubEditHelpLine", 31, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Item);
        Run(c.Item, [&](TOptionenDialog &dlg) {
            EXPECT_EQ(dlg.CurrentPage(), c.Current);
            // "Optionen" shows page 2 while the tree marks node 1; for the other entries the node
            // and the page have the same number, such as 21 for "FreierText".
            EXPECT_EQ(dlg.TreeView->currentItem(), dlg.Node(c.Item == std::string("Optionen") ? 1 : c.Current));
            if (QWidget *page = dlg.Page(c.Current))
                EXPECT_TRUE(page->isVisible());
            // The working copy is made dirty by hand: both change flags and one setting. A Cancel
            // that committed anyway would then show in the files or in the captions setting below.
            dlg.Work().NoteMapsChanged = dlg.Work().HelpLinesChanged = true;
            dlg.Work().Store->SetBoolean(sidToolbarCaptions, false);
            if (c.Escape)
                QTest::keyClick(dlg.TreeView, Qt::Key_Escape);
            else
                QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        });
    }
    // One comparison after the loop covers all five entries, three left by Escape and two by
    // Cancel.
    EXPECT_EQ(Files(), files);
    EXPECT_TRUE(GetBooleanSetting(*SettingsFile, sidToolbarCaptions));
}

TEST_F(OptionsEntries, OkReachesTheToolbarAndTheAutosave)
{
    Open("popsong.kar");
    const int wide = window_->Button("PlayBttn")->width();
    Run("Optionen", [](TOptionenDialog &dlg) {
        TOption_General_Frame &page = *dlg.GeneralFrame();
        QTest::keyClick(page.BeschriftungCheckBox, Qt::Key_Space);
        // Index 9 is the tenth entry of the list, and the interval expected after OK is 10.
        page.AutoSaveComboBox->setCurrentIndex(9);
        QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(GetBooleanSetting(*SettingsFile, sidToolbarCaptions));
    EXPECT_LT(window_->Button("PlayBttn")->width(), wide) << "buttons without captions are narrower";
    EXPECT_EQ(session_->Songs().BackupInterval, 10);
    EXPECT_EQ(Steps(), 0) << "the options never touch the song";
}

TEST_F(OptionsEntries, TheWideSpacingReachesThePageEditorAtOnceAndAnUnchangedOkLaysOutNothing)
{
    Open("popsong.kar");
    TScoreEditor &page = *Score().EditorForm()->PageEditor();
    // Layout and pending events are finished before the baseline is recorded, so a later
    // difference comes from the dialog.
    page.LayOutAll();
    QCoreApplication::processEvents();
    const std::string before = FirstPageRecording(*page.Pages());
    // Starting from the standard style makes the wide style the one real change, so the applied
    // list must hold exactly this id.
    SettingsFile->SetInteger(sidSpacingStyle, ssStandard);
    Run("NoteSpacesMenu", [](TOptionenDialog &dlg) {
        auto &spacing = *static_cast<TScoreOption_Abstand_Frame *>(dlg.Page(TOptionenDialog::pgSpacing));
        QTest::keyClick(spacing.WeiteRadioButton, Qt::Key_Space);
        QTest::keyClick(spacing.WeiteRadioButton, Qt::Key_Return);
        // Return has already closed the dialog by accepting it, but the object still lives inside
        // the step, so its result can be read here.
        EXPECT_EQ(dlg.Applied().Changed, std::vector<int32_t>{sidSpacingStyle});
    });
    QCoreApplication::processEvents();
    // EXPECT_TRUE with != keeps two whole page recordings out of the failure message, which
    // EXPECT_NE would print.
    EXPECT_TRUE(FirstPageRecording(*page.Pages()) != before) << "the notes stand wider apart";

    page.LayOutAll();
    QCoreApplication::processEvents();
    const int64_t filled = page.Pages()->LinesFilled();
    // The counter is attached after the events are drained, so paints left over from the wide
    // layout are not counted.
    TOptionsPaintCounter paints(page);
    Run("Optionen", [](TOptionenDialog &dlg) {
        // The spacing page is visited but not changed; OK must still report an empty list, fill no
        // line and cause no paint of the editor.
        dlg.SelectPage(TOptionenDialog::pgSpacing);
        QTest::mouseClick(dlg.OkBtn, Qt::LeftButton);
        EXPECT_TRUE(dlg.Applied().Changed.empty());
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(page.Pages()->LinesFilled(), filled);
    EXPECT_EQ(paints.Count, 0);
    EXPECT_EQ(Steps(), 0);
}
