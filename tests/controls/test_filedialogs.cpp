// The system's open and save dialogs and its folder chooser, answered as a
// user would once they are shown.
#include "controls/dialogs/filedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs action on the file dialog once it is shown.
void WhenDialogShown(std::function<void(QFileDialog &)> action)
{
    // The timer only fires once an event loop runs, so the action has to be queued before the
    // blocking call that opens the dialog. The dialog's own loop then delivers it.
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // While no file dialog is the active modal widget, the wait queues itself again with the
        // same action.
        if (!dialog)
            return WhenDialogShown(action);
        action(*dialog);
    });
}

} // namespace

TEST(FileDialogs, FilterPairsBecomeNameFiltersForAnyCase)
{
    // Each mask comes out in lower and upper case, a mask inside the label is dropped, "*.*" turns
    // into "*", and a label without a mask, like "Lonely", yields no filter.
    const struct { const char *filter; QStringList expected; } cases[] = {
        {"PDF|*.PDF", {"PDF (*.pdf *.PDF)"}},
        {"Vanto-Song Template|*.TSNV|Vanto-Song Layout|*.LOT",
         {"Vanto-Song Template (*.tsnv *.TSNV)", "Vanto-Song Layout (*.lot *.LOT)"}},
        {"Enhanced Meta File(*.emf)|*.EMF", {"Enhanced Meta File (*.emf *.EMF)"}},
        {"Songs|*.tsn;*.bsn|All|*.*", {"Songs (*.tsn *.TSN *.bsn *.BSN)", "All (*)"}},
        {"Dangling|*.x|Lonely", {"Dangling (*.x *.X)"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialogNameFilters(c.filter), c.expected) << c.filter;
}

TEST(FileDialogs, SaveReturnsThePathAndTheChosenFilter)
{
    QTemporaryDir dir;
    std::string fileName = "proposal";
    int32_t filterIndex = 1;
    WhenDialogShown([&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Save - Library");
        EXPECT_EQ(dialog.selectedNameFilter(), "Library Version 7 (*.lbr *.LBR)");
        // Both filters have the same masks, so only the label tells them apart. The index counts
        // from 1: it goes in as 1 and comes back as 2.
        dialog.selectNameFilter("Library Version 5 (*.lbr *.LBR)");
        dialog.selectFile(dir.filePath("mylib"));
        // QFileDialog makes accept() protected. It is public in QDialog, and the virtual call
        // still runs the file dialog's version.
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_TRUE(ShowFileDialog(nullptr, "lbr", "Library Version 7 (*.lbr)|*.LBR|Library Version 5 (*.lbr)|*.LBR",
                               dir.path().toStdString(), "Save - Library", fileName, filterIndex, false, true, false,
                               false));
    // "mylib" was chosen without an extension; the default "lbr" is added.
    EXPECT_EQ(fileName, dir.filePath("mylib.lbr").toStdString());
    EXPECT_EQ(filterIndex, 2);
}

TEST(FileDialogs, CancelLeavesNameAndFilterIndexAlone)
{
    std::string fileName = "keep.tsn";
    int32_t filterIndex = 2;
    WhenDialogShown([](QFileDialog &dialog) { dialog.reject(); });
    EXPECT_FALSE(ShowFileDialog(nullptr, "tsn", "A|*.a|B|*.b", "", "", fileName, filterIndex, true, false, false,
                                true));
    EXPECT_EQ(fileName, "keep.tsn");
    EXPECT_EQ(filterIndex, 2);
}

TEST(FileDialogs, BrowseForFolderReturnsTheChoiceOrEmpty)
{
    QTemporaryDir dir;
    // The folder has to exist before the dialog can select it.
    QDir().mkdir(dir.filePath("chosen"));
    WhenDialogShown([&](QFileDialog &dialog) {
        dialog.setDirectory(dir.filePath("chosen"));
        dialog.selectFile(dir.filePath("chosen"));
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_EQ(BrowseForFolder("Folder", dir.path().toStdString()), dir.filePath("chosen").toStdString());
    // A queued action serves one dialog, so the second call needs its own.
    WhenDialogShown([](QFileDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(BrowseForFolder("Folder", dir.path().toStdString()), "");
}
