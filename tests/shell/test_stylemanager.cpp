// The style manager reached from the main window's menus: Extras > Style
// manager on the style directory, File > Favourites > Manage and Add on the
// favourites. Moves by dragging with the mouse and by Ctrl+Up/Down, the name
// dialog's buttons and refusals, Styles.ini and Favoriten.ini read back after
// OK and left byte for byte by Cancel, the open song added on Enter, and the
// node pictures on light and dark desktops.
#include "shellfixture.h"

#include "modaldriver.h"
#include "savegrabs.h"
#include "support/golden.h"

#include "desktoppalettes.h"

#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "shell/song/songwindow.h"
#include "styles/windows/stylemanagerdlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <sstream>

namespace {

// The tests compare DescribeList's output with this string directly, so it has to stay in the
// exact form that function writes: one space between entries, and no "=path" or "|path" parts.
constexpr const char *StylesFixture = "A(a1 a2) B(b1) C() D(d1)";
// Single files stand before folders in the favourites list, while the manager's tree shows the
// list backwards, so s0, the first entry here, is the last node of the tree.
constexpr const char *FavouritesFixture = "*s0 *s1 F0(f0) F1() F2(f2)";

// A list from its short form: "Name(file file)" a folder with its files,
// "*name" a single file. Paths are "/Songs/<Name>.TSN" (case kept).
TStyleDirList MakeStyleList(const std::string &text)
{
    // Splitting at spaces cuts a folder into pieces: "A(a1 a2)" arrives as "A(a1" and "a2)". The
    // first word gives the name A and the file a1, and the inner loop reads on until the word that
    // ends in a bracket.
    TStyleDirList list;
    std::istringstream words(text);
    std::string word;
    auto path = [](const std::string &name) { return "/Songs/" + name + ".TSN"; };
    while (words >> word) {
        if (word.starts_with('*')) {
            list.push_back({word.substr(1), path(word.substr(1)), true, {}});
            continue;
        }
        const size_t open = word.find('(');
        TStyleDir folder{word.substr(0, open), word.substr(0, open), false, {}};
        std::string rest = word.substr(open + 1);
        // The loop ends at the closing bracket and nowhere else, so a folder in the short form
        // must be closed. For "C()" the rest is ")", which becomes empty once the bracket is taken
        // off, and no file is added.
        while (true) {
            const bool last = rest.ends_with(')');
            if (last)
                rest.pop_back();
            if (!rest.empty())
                folder.Files.push_back({rest, path(rest)});
            if (last)
                break;
            words >> rest;
        }
        list.push_back(folder);
    }
    return list;
}

// The short form of a list; a folder whose Path differs from its Name shows
// "Name|Path", a file whose path is not the one MakeList gives shows it.
std::string DescribeList(const TStyleDirList &list)
{
    // This is the inverse of MakeStyleList: a list built from a short form gives the same text
    // back, which is what lets the tests compare lists as strings.
    std::string text;
    auto name = [](const std::string &n, const std::string &p) {
        // For the name b1 the path "/Songs/b1.TSN" is left out, while "/Styles/b1.sty" would give
        // "b1=/Styles/b1.sty". The comparison respects case, so a path whose case was changed
        // shows up too.
        return p == "/Songs/" + n + ".TSN" ? n : n + "=" + p;
    };
    for (const TStyleDir &entry : list) {
        if (!text.empty())
            text += ' ';
        if (entry.IsFile) {
            text += "*" + name(entry.Name, entry.Path);
            continue;
        }
        text += entry.Path == entry.Name ? entry.Name : entry.Name + "|" + entry.Path;
        text += '(';
        for (size_t i = 0; i < entry.Files.size(); ++i)
            text += (i ? " " : "") + name(entry.Files[i].Name, entry.Files[i].FileName);
        text += ')';
    }
    return text;
}

// Reads the saved file back through the program's own parser, so a test sees what was written to
// disk and not the list still held in memory. The flag must fit the file: true for the favourites,
// false for the styles.
std::string ListFileRead(const std::string &fileName, bool favourites)
{
    return DescribeList(ParseStyleDirList(ReadTextLines(DataFolder + fileName), fileName, favourites));
}

// The node whose name (before " ->") is name.
QTreeWidgetItem *ManagerNode(TStyleVerwaltungDlg &dialog, const std::string &name)
{
    // A node's text is either the bare name or the name followed by " ->" and more. Testing for
    // the arrow keeps "b1" from matching a node such as "b10 -> ...". The iterator goes through
    // child nodes as well, and the first match in tree order wins, so names in a fixture should be
    // unique.
    const QString wanted = ToQString(name);
    for (QTreeWidgetItemIterator it(dialog.StyleTreeView); *it; ++it) {
        const QString text = (*it)->text(0);
        if (text == wanted || text.startsWith(wanted + " ->"))
            return *it;
    }
    return nullptr;
}

// Gives the selected node's name without the part from " ->" on, or an empty string. In Qt the
// current item need not be selected, hence both tests.
std::string ManagerSelection(TStyleVerwaltungDlg &dialog)
{
    QTreeWidgetItem *item = dialog.StyleTreeView->currentItem();
    return item && item->isSelected() ? FromQString(item->text(0).section(QStringLiteral(" ->"), 0, 0)) : "";
}

// A move with the button held carries no button of its own but has the left one in its button
// state. The event is delivered before the call returns, so a test can check the tree's drag state
// on the next line.
void MoveMouseHeld(QWidget *on, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, on->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &move);
}

// Drags the node onto the target's node (empty: below all nodes), pressing
// at x (0: the middle of the node's text).
void DragManagerNode(TStyleVerwaltungDlg &dialog, const std::string &dragged, const std::string &target, int x = 0)
{
    // Item rectangles and the tree's mouse positions are both in viewport coordinates, so the
    // events go to the viewport and not to the tree widget. Both nodes must exist, because the
    // result of ManagerNode is used unchecked.
    QWidget *viewport = dialog.StyleTreeView->viewport();
    const QRect from = dialog.StyleTreeView->visualItemRect(ManagerNode(dialog, dragged));
    // By default the press lands 30 pixels right of the node rectangle's left edge, at half its
    // height. An x given by the caller is used as it stands, measured from the viewport's left
    // edge.
    const QPoint start(x ? x : from.left() + 30, from.center().y());
    // With no target the drop lands 20 pixels above the viewport's lower edge. That point is free
    // of nodes as long as the fixture is short enough not to fill the view.
    const QPoint end = target.empty()
                           ? QPoint(start.x(), viewport->height() - 20)
                           : QPoint(dialog.StyleTreeView->visualItemRect(ManagerNode(dialog, target)).left() + 30,
                                    dialog.StyleTreeView->visualItemRect(ManagerNode(dialog, target)).center().y());
    // The pointer first moves 3 pixels from the press, one more than the distance another test
    // finds too short for a drag, and then jumps to the target, where the button is released.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    MoveMouseHeld(viewport, start + QPoint(0, 3));
    MoveMouseHeld(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
}

// The node is selected once, before the first key, so a longer sequence relies on the moved node
// staying selected. With "UU" on D the first key puts it before C and the second before B. A
// letter other than U means Ctrl+Down.
void PressKeys(TStyleVerwaltungDlg &dialog, const std::string &name, const std::string &keys)
{
    dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, name));
    for (const char key : keys)
        QTest::keyClick(dialog.StyleTreeView, key == 'U' ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier);
}

// Answers the name dialog that the call opens.
void AnswerName(const std::function<void(TStVerwChngNameDlg &)> &answer, const std::function<void()> &open)
{
    // The open call does not return while the modal dialog is up, so the answer has to be queued
    // first. The timer then fires inside the dialog's own event loop, and the answer must close
    // the dialog for open to return.
    bool met = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TStVerwChngNameDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        met = true;
        answer(*dialog);
    });
    open();
    EXPECT_TRUE(met) << "no name dialog";
}

// Deleting the selection first clears a prefilled text. The new text arrives as keystrokes, so the
// edit also emits textEdited, which setText would not do.
void TypeIntoEdit(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

// Starts the program with English texts and a visible window for each test. A test then usually
// fills both lists with SetLists and works in the dialog through Manage. Commands that add the
// open song need OpenSong first.
class StyleManager : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        // The English texts of the build's program folder, so that messages
        // and captions are told apart.
        const std::string program = ProgramFolder;
        // ProgramFolder is a global that LoadLanguage reads the texts through. It points at the
        // build's folder just for that call and is put back afterwards, so the rest of the test
        // runs with the fixture's folder.
        ProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        ProgramFolder = program;
        window_->show();
        // Runs the event loop until the window reports that it is ready, so the tests begin with
        // the start-up work done.
        QTRY_VERIFY(window_->Ready());
    }
    // Puts the same state into memory, both files and the Favourites menu, which undoes what an
    // earlier case stored with OK. The old list objects are destroyed here, so a pointer to one of
    // them must not be kept across this call. The menu comes last because it is built from the new
    // lists.
    void SetLists(const std::string &styles, const std::string &favourites)
    {
        session_->StyleDirList() = std::make_unique<TStyleDirList>(MakeStyleList(styles));
        session_->FavouritesList() = std::make_unique<TStyleDirList>(MakeStyleList(favourites));
        SaveStyleDirList(session_->StyleDirList().get(), DataFolder);
        SaveFavourites(session_->FavouritesList().get(), DataFolder);
        window_->Favourites().BuildMenu();
    }
    void OpenSong()
    {
        // The box answers and the import script are set up before the file is opened, since the
        // boxes and the dialog come up while OpenFile is still running. Both objects have to live
        // until it returns.
        TBoxAnswers answers({1, 1});
        TModalDriver driver({ImportMidi()});
        ASSERT_TRUE(window_->OpenFile(ScoresData("popsong.kar")));
        ASSERT_NE(window_->SongWindow(), nullptr);
    }
    // Runs the menu command; the script works on the manager that comes up.
    void Manage(const std::string &command, const std::function<void(TStyleVerwaltungDlg &)> &script)
    {
        // Triggering the action blocks until the manager closes, so the driver with the script
        // must exist beforehand. A failed ASSERT inside the script or in this function leaves just
        // that function; the calling test goes on.
        QAction *action = window_->Action(command);
        ASSERT_TRUE(action->isEnabled()) << command;
        bool met = false;
        TModalDriver driver({[&](QWidget &widget) {
            auto *dialog = qobject_cast<TStyleVerwaltungDlg *>(&widget);
            if (!dialog) {
                // Another dialog than the manager is closed at once so that the command can
                // return. The flag met then stays false and the test fails with the command's
                // name.
                static_cast<QDialog &>(widget).reject();
                return;
            }
            met = true;
            script(*dialog);
            // A script may end with the dialog still open, for example after a failed ASSERT.
            // Rejecting it ends the modal loop, which would otherwise keep trigger from returning.
            if (dialog->isVisible())
                dialog->reject();
        }});
        action->trigger();
        EXPECT_TRUE(met) << command;
    }
};

// ---- Moves ----

TEST_F(StyleManager, NodesMoveAsTheTableSaysByDragAndByKey)
{
    // One move and its outcome. Each case starts again from the fixture lists, so the cases do not
    // depend on their order.
    struct TCase {
        const char *what;
        const char *command;
        const char *node;
        // "drag:<target>" (empty target: below all nodes), "indent:<target>"
        // (pressed on the indent), "keys:<U and D>".
        const char *how;
        const char *expected;   // nullptr: unchanged
    };
    // For the styles, tree and list have the same order. The favourites fixture stands in the tree
    // as F2, F1, F0, s1, s0. Dragging F2 onto F0 makes that F1, F2, F0, s1, s0, which read
    // backwards is the expected "*s0 *s1 F0(f0) F2(f2) F1()". For the same reason Ctrl+Up on s1
    // reaches F0, the node above it, and a drop at the tree's end becomes the first list entry.
    const TCase cases[] = {
        {"a folder dragged onto another goes before it", "StyleVerwaltung", "D", "drag:B",
         "A(a1 a2) D(d1) B(b1) C()"},
        {"the same by Ctrl+Up twice", "StyleVerwaltung", "D", "keys:UU", "A(a1 a2) D(d1) B(b1) C()"},
        {"Ctrl+Down puts a folder behind the one below", "StyleVerwaltung", "B", "keys:D",
         "A(a1 a2) C() B(b1) D(d1)"},
        {"the first folder is not dragged", "StyleVerwaltung", "A", "drag:C", nullptr},
        {"the first folder does not move by key", "StyleVerwaltung", "A", "keys:D", nullptr},
        {"nothing is dropped on the first folder", "StyleVerwaltung", "C", "drag:A", nullptr},
        {"nothing moves above the first folder by key", "StyleVerwaltung", "B", "keys:U", nullptr},
        {"the first folder's files are not dragged", "StyleVerwaltung", "a1", "drag:B", nullptr},
        {"a file dropped on a file of the first folder goes into it", "StyleVerwaltung", "b1", "drag:a2",
         "A(a1 b1 a2) B() C() D(d1)"},
        {"a file dropped on a folder goes to its end", "StyleVerwaltung", "b1", "drag:D",
         "A(a1 a2) B() C() D(d1 b1)"},
        {"a folder is not dropped on a file", "StyleVerwaltung", "D", "drag:b1", nullptr},
        {"a first file moves by key into the folder above", "StyleVerwaltung", "d1", "keys:U",
         "A(a1 a2) B(b1) C(d1) D()"},
        {"a last file moves by key into the folder below", "StyleVerwaltung", "b1", "keys:D",
         "A(a1 a2) B() C(b1) D(d1)"},
        {"a drop below all nodes is refused", "StyleVerwaltung", "D", "drag:", nullptr},
        {"a press on the indent starts no drag", "StyleVerwaltung", "D", "indent:B", nullptr},
        {"a favourite folder dragged onto another goes before it in the tree", "Favoritenverwalten", "F2",
         "drag:F0", "*s0 *s1 F0(f0) F2(f2) F1()"},
        {"the same by Ctrl+Down on the folder", "Favoritenverwalten", "F2", "keys:D", "*s0 *s1 F0(f0) F2(f2) F1()"},
        {"a folder is not dropped on a single file", "Favoritenverwalten", "F0", "drag:s1", nullptr},
        {"a single file dropped on a folder becomes its last file", "Favoritenverwalten", "s1", "drag:F0",
         "*s0 F0(f0 s1) F1() F2(f2)"},
        {"the same by Ctrl+Up on the single file", "Favoritenverwalten", "s1", "keys:U", "*s0 F0(f0 s1) F1() F2(f2)"},
        {"a single file dropped on a file goes before it", "Favoritenverwalten", "s0", "drag:f2",
         "*s1 F0(f0) F1() F2(s0 f2)"},
        {"a file dropped on a single file becomes a single file above it", "Favoritenverwalten", "f0", "drag:s1",
         "*s0 *s1 *f0 F0() F1() F2(f2)"},
        {"the same by Ctrl+Down on the folder's last file", "Favoritenverwalten", "f0", "keys:D",
         "*s0 *s1 *f0 F0() F1() F2(f2)"},
        {"a favourite folder dropped below all nodes is refused", "Favoritenverwalten", "F1", "drag:", nullptr},
        {"a single file dropped below all nodes is refused", "Favoritenverwalten", "s1", "drag:", nullptr},
        {"a file dropped below all nodes becomes the newest single file", "Favoritenverwalten", "f2", "drag:",
         "*f2 *s0 *s1 F0(f0) F1() F2()"},
        {"single files change places by key", "Favoritenverwalten", "s1", "keys:D", "*s1 *s0 F0(f0) F1() F2(f2)"},
        {"adding the song moves nothing by drag", "zudenFavoritenhinzufgen", "F2", "drag:F0", nullptr},
        {"adding the song moves nothing by key", "zudenFavoritenhinzufgen", "F2", "keys:D", nullptr},
    };
    // The command that adds the song is enabled with a song open; one song serves the whole table.
    OpenSong();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        SetLists(StylesFixture, FavouritesFixture);
        const std::string command = c.command;
        // Adding the song works on the favourites too, so whatever is not the styles command uses
        // the favourites file and fixture.
        const bool styles = command == "StyleVerwaltung", adding = command == "zudenFavoritenhinzufgen";
        const std::string fileName = styles ? StyleDirFileName : FavouritesFileName;
        // Taken after SetLists has written the file and before the dialog opens, as the reference
        // for the cases that end with Cancel.
        const std::string before = ReadFileBytes(DataFolder + fileName);
        const std::string fixture = styles ? StylesFixture : FavouritesFixture;
        const std::string expected = c.expected ? c.expected : fixture;
        Manage(command, [&](TStyleVerwaltungDlg &dialog) {
            ASSERT_NE(ManagerNode(dialog, c.node), nullptr);
            const std::string how = c.how;
            // The part after the colon is the target or the keys. For "drag:" it is empty, which
            // DragManagerNode takes as a drop below all nodes. "indent:B" drags to B as well but
            // presses at x = 10, left of the node itself.
            const std::string argument = how.substr(how.find(':') + 1);
            if (how.starts_with("keys:"))
                PressKeys(dialog, c.node, argument);
            else
                DragManagerNode(dialog, c.node, argument, how.starts_with("indent:") ? 10 : 0);
            // Checked while the dialog is open, so the move itself is tested apart from what OK
            // stores afterwards.
            EXPECT_EQ(DescribeList(dialog.WorkList().List()), expected);
            if (c.expected)
                EXPECT_EQ(ManagerSelection(dialog), c.node) << "the moved node stays selected";
            // In adding mode OK would add the song and change the list, so these cases leave by
            // Cancel and expect the file to keep its bytes.
            if (adding)
                QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
            else
                QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
        });
        // Fetched after the dialog has closed and used within this case alone, because the next
        // SetLists call destroys the object.
        const TStyleDirList *list = styles ? session_->StyleDirList().get() : session_->FavouritesList().get();
        EXPECT_EQ(DescribeList(*list), expected);
        if (adding)
            EXPECT_EQ(ReadFileBytes(DataFolder + fileName), before);
        else
            EXPECT_EQ(ListFileRead(fileName, !styles), expected);
    }
}

// Follows one drag of folder D step by step, looking at the tree's state between the moves, which
// DragManagerNode does not allow.
TEST_F(StyleManager, ADragShowsWhetherTheNodeUnderThePointerTakesItAndEscEndsIt)
{
    SetLists(StylesFixture, FavouritesFixture);
    Manage("StyleVerwaltung", [](TStyleVerwaltungDlg &dialog) {
        TStyleTreeView &tree = *dialog.StyleTreeView;
        QWidget *viewport = tree.viewport();
        // Works out the point from the node's present rectangle, with the same 30 pixel offset
        // that DragManagerNode uses.
        auto at = [&](const char *name) {
            const QRect r = tree.visualItemRect(ManagerNode(dialog, name));
            return QPoint(r.left() + 30, r.center().y());
        };
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at("D"));
        MoveMouseHeld(viewport, at("D") + QPoint(0, 2));
        EXPECT_FALSE(tree.Dragging()) << "two pixels are no drag yet";
        // The dragged node is a folder, so B and C take it. A refuses because it is the first
        // folder, and b1 because a folder cannot go into a file. The order makes the state change
        // from accepted to refused and back.
        const struct {
            const char *over;
            bool accepted;
        } hovers[] = {{"B", true}, {"A", false}, {"b1", false}, {"C", true}};
        for (const auto &hover : hovers) {
            MoveMouseHeld(viewport, at(hover.over));
            ASSERT_TRUE(tree.Dragging());
            // A node that refuses the drop is still reported as the target; just DropAccepted and
            // the cursor tell the difference.
            EXPECT_EQ(tree.DropTarget(), TStyleTreeView::NodeOf(ManagerNode(dialog, hover.over))) << hover.over;
            EXPECT_EQ(tree.DropAccepted(), hover.accepted) << hover.over;
            EXPECT_EQ(viewport->cursor().shape(), hover.accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        }
        QTest::keyClick(&tree, Qt::Key_Escape);
        EXPECT_FALSE(tree.Dragging());
        EXPECT_TRUE(dialog.isVisible()) << "Esc ends the drag, not the dialog";
        // The button comes up over C, which would have accepted D. The unchanged list shows that
        // Esc really ended the drag and that the late release drops nothing.
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at("C"));
        EXPECT_EQ(DescribeList(dialog.WorkList().List()), StylesFixture);
    });
}

TEST_F(StyleManager, ASingleFavouriteDroppedIntoAFolderKeepsThePathAsWritten)
{
    SetLists(StylesFixture, "*Mixed F0()");
    Manage("Favoritenverwalten", [](TStyleVerwaltungDlg &dialog) {
        // The list "*Mixed F0()" becomes "F0(Mixed)": the entry leaves the top level and one
        // folder is left, which the size check below confirms before at(0) is used.
        DragManagerNode(dialog, "Mixed", "F0");
        QTest::keyClick(dialog.StyleTreeView, Qt::Key_Return);
    });
    ASSERT_EQ(session_->FavouritesList()->size(), 1u);
    EXPECT_EQ(session_->FavouritesList()->at(0).Files, (std::vector<TStyleFile>{{"Mixed", "/Songs/Mixed.TSN"}}));
    // Searches the raw bytes so that the case of the name and path is checked as it stands in the
    // file, without the parser in between.
    EXPECT_NE(ReadFileBytes(DataFolder + FavouritesFileName).find("Mixed=/Songs/Mixed.TSN"), std::string::npos);
}

// ---- Buttons and the name dialog ----

TEST_F(StyleManager, NewFoldersStandWhereTheListFileExpectsThem)
{
    struct TCase {
        const char *what;
        const char *command;
        const char *favourites;
        const char *expected;
        int row;   // the new folder's node among the top-level nodes
    };
    // The rows follow from the tree's order. With the fixture the favourites tree reads F2, F1,
    // F0, New, s1, s0, which puts New in row 3. Without single files it reads F1, F0, New, which
    // gives row 2. In the styles tree New follows A, B, C and D in row 4.
    const TCase cases[] = {
        {"styles: at the end", "StyleVerwaltung", FavouritesFixture, "A(a1 a2) B(b1) C() D(d1) New()", 4},
        {"favourites: behind the single files, above their nodes", "Favoritenverwalten", FavouritesFixture,
         "*s0 *s1 New() F0(f0) F1() F2(f2)", 3},
        {"favourites without single files: at the end of the tree", "Favoritenverwalten", "F0() F1()",
         "New() F0() F1()", 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        SetLists(StylesFixture, c.favourites);
        const bool styles = std::string(c.command) == "StyleVerwaltung";
        Manage(c.command, [&](TStyleVerwaltungDlg &dialog) {
            AnswerName(
                [](TStVerwChngNameDlg &name) {
                    // A folder has no path of its own to enter, so the path field is hidden and
                    // the name alone is asked for.
                    EXPECT_FALSE(name.StyPfad->isVisible());
                    EXPECT_EQ(name.StyName->text(), ToQString(TranslateE(7666)));
                    TypeIntoEdit(name.StyName, QStringLiteral("New"));
                    QTest::keyClick(name.StyName, Qt::Key_Return);
                },
                [&] { QTest::keyClick(dialog.MakeOrdner, Qt::Key_Space); });
            EXPECT_EQ(dialog.StyleTreeView->indexOfTopLevelItem(ManagerNode(dialog, "New")), c.row);
            EXPECT_EQ(ManagerSelection(dialog), "New");
            // The focus must be back on the tree, because the next key is sent there to accept the
            // manager. It is the keypad's Enter; other tests use Return.
            EXPECT_EQ(dialog.focusWidget(), dialog.StyleTreeView);
            QTest::keyClick(dialog.StyleTreeView, Qt::Key_Enter);
        });
        EXPECT_EQ(ListFileRead(styles ? StyleDirFileName : FavouritesFileName, !styles), c.expected);
    }
}

TEST_F(StyleManager, EntriesAreAddedEditedAndDeletedThroughTheNameDialog)
{
    SetLists(StylesFixture, FavouritesFixture);
    // The file dialog can choose only an existing file, so an empty one is created. Its name has a
    // space and capital letters, which the path must keep. The inner block closes the file before
    // the manager opens.
    QDir().mkpath(ToQString(DataFolder + "Styles/Pack"));
    const std::string chosen = DataFolder + "Styles/Pack/Bossa Nova.STY";
    {
        QFile style(ToQString(chosen));
        ASSERT_TRUE(style.open(QIODevice::WriteOnly));
    }
    Manage("StyleVerwaltung", [&](TStyleVerwaltungDlg &dialog) {
        // Nothing selected: only a new folder can be made.
        EXPECT_FALSE(dialog.InsertStyle->isEnabled());
        // A new style in folder C, chosen with the browse button, which starts
        // in the styles folder and keeps the name's case.
        dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, "C"));
        ASSERT_TRUE(dialog.InsertStyle->isEnabled());
        AnswerName(
            [&](TStVerwChngNameDlg &name) {
                EXPECT_FALSE(name.OKBtn->isEnabled()) << "no path yet";
                EXPECT_EQ(name.BrowseFolder(), DataFolder + "Styles");
                // A second driver for the file dialog, nested in the script of the name dialog. It
                // must exist before the browse button is pressed, since that key press returns
                // when the file dialog has closed.
                TModalDriver browse({[&](QWidget &files) {
                    auto *fileDialog = qobject_cast<QFileDialog *>(&files);
                    ASSERT_NE(fileDialog, nullptr);
                    EXPECT_EQ(fileDialog->directory().absolutePath(), ToQString(DataFolder + "Styles"));
                    ChooseFile(chosen)(files);
                }});
                QTest::keyClick(name.LoadBmp, Qt::Key_Space);
                EXPECT_EQ(name.StyPfad->text(), ToQString(chosen));
                // Gives the entry a name that differs from its file's name, so the final list
                // shows that both are stored separately.
                TypeIntoEdit(name.StyName, QStringLiteral("Bossa"));
                QTest::mouseClick(name.OKBtn, Qt::LeftButton);
            },
            [&] { QTest::mouseClick(dialog.InsertStyle, Qt::LeftButton); });
        EXPECT_EQ(ManagerSelection(dialog), "Bossa");
        // Renaming a folder renames its Path too (F2 on the tree).
        dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, "C"));
        // If the folder's Path kept the old name, DescribeList would write "Latin|C" and the
        // comparison at the end would fail.
        AnswerName(
            [](TStVerwChngNameDlg &name) {
                EXPECT_FALSE(name.StyPfad->isVisible());
                EXPECT_EQ(name.StyName->text(), QStringLiteral("C"));
                TypeIntoEdit(name.StyName, QStringLiteral("Latin"));
                QTest::keyClick(name.StyName, Qt::Key_Return);
            },
            [&] { QTest::keyClick(dialog.StyleTreeView, Qt::Key_F2); });
        // A file edited: name and path.
        dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, "d1"));
        AnswerName(
            [](TStVerwChngNameDlg &name) {
                EXPECT_EQ(name.StyPfad->text(), QStringLiteral("/Songs/d1.TSN"));
                TypeIntoEdit(name.StyPfad, QStringLiteral("/Styles/D1.sty"));
                QTest::keyClick(name.StyPfad, Qt::Key_Return);
            },
            [&] { QTest::mouseClick(dialog.ChangeSel, Qt::LeftButton); });
        // The first folder and its files stay, with a message.
        for (const char *kept : {"A", "a2"}) {
            dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, kept));
            // A new answer object for each node, so the count of one box belongs to this key press
            // alone.
            TBoxAnswers answers({1});
            QTest::keyClick(dialog.StyleTreeView, Qt::Key_Delete);
            ASSERT_EQ(answers.Shown().size(), 1u) << kept;
            EXPECT_NE(answers.Shown()[0].find(TranslateE(7669)), std::string::npos);
        }
        // A folder deleted with its files; the next folder is selected.
        dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, "B"));
        QTest::mouseClick(dialog.DelSelected, Qt::LeftButton);
        // C was renamed above, so the folder that follows B now carries the name Latin.
        EXPECT_EQ(ManagerSelection(dialog), "Latin");
        QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    });
    // The result of all the steps: B is gone with b1, C is Latin and holds the new style, and d1
    // has its new path. Neither path has the default "/Songs/<Name>.TSN" form, so both are written
    // out. File and session must agree.
    const std::string expected = "A(a1 a2) Latin(Bossa=" + chosen + ") D(d1=/Styles/D1.sty)";
    EXPECT_EQ(ListFileRead(StyleDirFileName, false), expected);
    EXPECT_EQ(DescribeList(*session_->StyleDirList()), expected);
}

TEST_F(StyleManager, FavouritesAreBrowsedInTheSongsFolder)
{
    SetLists(StylesFixture, FavouritesFixture);
    Manage("Favoritenverwalten", [&](TStyleVerwaltungDlg &dialog) {
        dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, "s1"));
        AnswerName(
            [&](TStVerwChngNameDlg &name) {
                // Favourites browse from the songs folder, where the styles manager starts in the
                // Styles folder under DataFolder.
                EXPECT_EQ(name.BrowseFolder(), SongsFolder + "Songs");
                EXPECT_EQ(name.StyName->text(), ToQString(TranslateE(7657)));
                TypeIntoEdit(name.StyPfad, QStringLiteral("/Home/Songs/Waltz.TSN"));
                TypeIntoEdit(name.StyName, QStringLiteral("Waltz"));
                QTest::keyClick(name.StyName, Qt::Key_Return);
            },
            [&] { QTest::mouseClick(dialog.InsertStyle, Qt::LeftButton); });
        // A single file selected: the new one is the newest single file, at the tree's end.
        EXPECT_EQ(dialog.StyleTreeView->indexOfTopLevelItem(ManagerNode(dialog, "Waltz")),
                  dialog.StyleTreeView->topLevelItemCount() - 1);
        QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    });
    // The tree's last node is the first entry of the list, so Waltz stands in front of s0. Its
    // path begins with /Home and therefore appears after the equals sign.
    EXPECT_EQ(ListFileRead(FavouritesFileName, true), "*Waltz=/Home/Songs/Waltz.TSN *s0 *s1 F0(f0) F1() F2(f2)");
}

TEST_F(StyleManager, NamesTheListFilesCannotKeepAreRefusedWithAMessage)
{
    // The list files hold an entry as a line "name=path". An equals sign in the name would move
    // the point where the two are split, a leading bracket would look like a section heading, and
    // a line break would tear the entry in two.
    const struct {
        const char *what;
        QString name;
        QString path;
    } cases[] = {
        {"an equals sign", QStringLiteral("Rock=Pop"), QStringLiteral("/s/rock.sty")},
        {"a leading bracket", QStringLiteral("[Rock"), QStringLiteral("/s/rock.sty")},
        {"a line break in the name", QStringLiteral("Rock\nPop"), QStringLiteral("/s/rock.sty")},
        {"a line break in the path", QStringLiteral("Rock"), QStringLiteral("/s/rock\r.sty")},
    };
    SetLists(StylesFixture, FavouritesFixture);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Manage("StyleVerwaltung", [&](TStyleVerwaltungDlg &dialog) {
            dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, "C"));
            AnswerName(
                [&](TStVerwChngNameDlg &name) {
                    // The texts are set directly because a line break cannot be typed into the
                    // edit. The OK button is then enabled by hand, so that the click reaches the
                    // check of the texts whatever state the button was in.
                    name.StyName->setText(c.name);
                    name.StyPfad->setText(c.path);
                    name.OKBtn->setEnabled(true);
                    {
                        // The inner block ends this answer object before the second OK click,
                        // which is expected to need no message.
                        TBoxAnswers answers({1});
                        QTest::mouseClick(name.OKBtn, Qt::LeftButton);
                        ASSERT_EQ(answers.Shown().size(), 1u);
                        EXPECT_NE(answers.Shown()[0].find(TranslateE(15450)), std::string::npos);
                    }
                    EXPECT_TRUE(name.isVisible()) << "the dialog stays for a better name";
                    // A near miss on purpose: brackets that do not come first in the name and an
                    // equals sign in the path are both allowed.
                    name.StyName->setText(QStringLiteral("Rock [Pop]"));
                    name.StyPfad->setText(QStringLiteral("/s/a=b.sty"));
                    QTest::mouseClick(name.OKBtn, Qt::LeftButton);
                },
                [&] { QTest::mouseClick(dialog.InsertStyle, Qt::LeftButton); });
            QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
        });
        // What the dialog took survives the file.
        EXPECT_EQ(ListFileRead(StyleDirFileName, false), "A(a1 a2) B(b1) C(Rock [Pop]=/s/a=b.sty) D(d1)");
        // OK has stored the new style in C, so the lists are reset for the next case, which
        // expects C to hold just its own entry.
        SetLists(StylesFixture, FavouritesFixture);
    }
}

// ---- Cancel and adding the song ----

TEST_F(StyleManager, CancelLeavesListsMenuAndFilesByteForByte)
{
    OpenSong();
    SetLists(StylesFixture, FavouritesFixture);
    // The reference values are taken after SetLists, which itself writes both files and rebuilds
    // the menu.
    const std::string styles = ReadFileBytes(DataFolder + StyleDirFileName);
    const std::string favourites = ReadFileBytes(DataFolder + FavouritesFileName);
    const int menuItems = int(window_->Menu("FavoritenMenu")->actions().size());
    for (const char *command : {"StyleVerwaltung", "Favoritenverwalten", "zudenFavoritenhinzufgen"})
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(std::string(command) + (escape ? " Esc" : " Cancel"));
            Manage(command, [&](TStyleVerwaltungDlg &dialog) {
                // Accepts the new folder under its suggested name, so that the working list has a
                // change for Cancel to drop.
                AnswerName([](TStVerwChngNameDlg &name) { QTest::keyClick(name.StyName, Qt::Key_Return); },
                           [&] { QTest::mouseClick(dialog.MakeOrdner, Qt::LeftButton); });
                // In the favourites manager the second node is F1, which Ctrl+Up moves above F2.
                // In the styles manager it is B, which cannot pass the first folder, and adding
                // mode moves nothing, so there the new folder is the change that matters.
                dialog.StyleTreeView->setCurrentItem(dialog.StyleTreeView->topLevelItem(1));
                QTest::keyClick(dialog.StyleTreeView, Qt::Key_Up, Qt::ControlModifier);
                if (escape)
                    QTest::keyClick(dialog.StyleTreeView, Qt::Key_Escape);
                else
                    QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
                // Has to be checked inside the script: Manage closes a dialog that is still open
                // and would hide a Cancel or Esc without effect.
                EXPECT_FALSE(dialog.isVisible());
            });
            EXPECT_EQ(ReadFileBytes(DataFolder + StyleDirFileName), styles);
            EXPECT_EQ(ReadFileBytes(DataFolder + FavouritesFileName), favourites);
            EXPECT_EQ(DescribeList(*session_->StyleDirList()), StylesFixture);
            EXPECT_EQ(DescribeList(*session_->FavouritesList()), FavouritesFixture);
            EXPECT_EQ(window_->Menu("FavoritenMenu")->actions().size(), menuItems);
        }
}

TEST_F(StyleManager, TheOpenSongIsAddedOnEnterWhereTheSelectionSays)
{
    OpenSong();
    // The imported song is named by its file; the favourite gets the file's full path.
    ASSERT_EQ(window_->SongWindow()->Song().SongName, ScoresData("popsong.kar"));
    const std::string song = ScoresData("popsong.kar");
    // The selection decides the place. A selected single file does not get the song in front of
    // it, as a file in a folder does; the song becomes the first list entry, just as with no
    // selection.
    const struct {
        const char *what;
        const char *selected;   // nullptr: none
        const char *expected;
    } cases[] = {
        {"no selection: the newest single file", nullptr, "*popsong *s0 *s1 F0(f0) F1() F2(f2)"},
        {"a folder: its last file", "F0", "*s0 *s1 F0(f0 popsong) F1() F2(f2)"},
        {"a file: before it", "f2", "*s0 *s1 F0(f0) F1() F2(popsong f2)"},
        {"a single file: the newest single file", "s1", "*popsong *s0 *s1 F0(f0) F1() F2(f2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetLists(StylesFixture, FavouritesFixture);
        Manage("zudenFavoritenhinzufgen", [&](TStyleVerwaltungDlg &dialog) {
            EXPECT_EQ(dialog.Favorit_Text->text(), QStringLiteral("popsong"));
            // With the focus in the name field, Return adds the song without a click. The cases
            // with a selection move the focus to the tree, so the key is tried from both places.
            EXPECT_EQ(dialog.focusWidget(), dialog.Favorit_Text);
            EXPECT_FALSE(dialog.InsertStyle->isVisible());
            EXPECT_FALSE(dialog.DelSelected->isVisible());
            EXPECT_FALSE(dialog.ChangeSel->isVisible());
            EXPECT_TRUE(dialog.MakeOrdner->isVisible());
            if (c.selected) {
                dialog.StyleTreeView->setFocus();
                dialog.StyleTreeView->setCurrentItem(ManagerNode(dialog, c.selected));
            }
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            EXPECT_FALSE(dialog.isVisible());
        });
        // Describe shows the added song by its name and its real path.
        std::string expected = c.expected;
        // The song's path is not "/Songs/popsong.TSN", so DescribeList adds it. The 7 is the
        // length of "popsong", which is replaced by the name with its path.
        expected.replace(expected.find("popsong"), 7, "popsong=" + song);
        EXPECT_EQ(ListFileRead(FavouritesFileName, true), expected);
        EXPECT_EQ(DescribeList(*session_->FavouritesList()), expected);
    }
    // The menu shows the song.
    bool shown = false;
    // Looks at the menu as the last case left it, which shows that OK rebuilt the menu along with
    // the list.
    for (QAction *item : window_->Menu("FavoritenMenu")->actions())
        shown = shown || item->text() == QStringLiteral("popsong");
    EXPECT_TRUE(shown);
}

TEST_F(StyleManager, AddingAsksForAStorableSongName)
{
    OpenSong();
    SetLists(StylesFixture, FavouritesFixture);
    Manage("zudenFavoritenhinzufgen", [&](TStyleVerwaltungDlg &dialog) {
        TypeIntoEdit(dialog.Favorit_Text, QStringLiteral("a=b"));
        {
            TBoxAnswers answers({1});
            QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
            EXPECT_EQ(answers.Shown().size(), 1u);
        }
        EXPECT_TRUE(dialog.isVisible());
        // The refusal must come before the song is put into the list, or a second OK would add it
        // twice.
        EXPECT_EQ(DescribeList(dialog.WorkList().List()), FavouritesFixture) << "nothing added for a refused name";
        // A dot in a typed name is kept and not taken for an extension. Nothing is selected, so
        // the entry ends up at the front of the list.
        TypeIntoEdit(dialog.Favorit_Text, QStringLiteral("Pop.Song"));
        QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    });
    EXPECT_EQ(session_->FavouritesList()->front().Name, "Pop.Song");
}

TEST_F(StyleManager, TheSongNameLosesOnlyItsExtension)
{
    // The cut is made at the last dot of the file name alone. "My.Song.tsn" keeps its first dot,
    // the dot in the folder "/x.y/" leaves Plain whole, and ".hidden.mid" becomes ".hidden".
    for (const auto &[path, name] : {std::pair{"/x/Song.tsn", "Song"}, {"/x/My.Song.tsn", "My.Song"},
                                     {"/x.y/Plain", "Plain"}, {"/x/.hidden.mid", ".hidden"}}) {
        // The dialog is built and shown directly, without a menu command. Since show does not
        // block, no driver is needed, and each path gets a new dialog.
        TStyleVerwaltungDlg dialog;
        dialog.Mode = smAddFavourite;
        dialog.SetStyleList({});
        dialog.SetSong(path);
        dialog.show();
        EXPECT_EQ(dialog.Favorit_Text->text(), QString::fromLatin1(name)) << path;
    }
}

// ---- Looks ----

TEST_F(StyleManager, TheNodePicturesFollowTheDesktop)
{
    // The palette belongs to the whole application, so it is saved here and restored at the end to
    // keep the dark look out of later tests.
    const QPalette saved = QApplication::palette();
    SetLists(StylesFixture, FavouritesFixture);
    for (const auto &[name, palette] : {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        const QString look = QString::fromLatin1(name);
        // A new canvas for each look, because each has its own golden file and must not contain
        // the other's drawing.
        TRecording_Canvas canvas;
        for (const int picture : {stpFolder, stpFavourite, stpStyle})
            PaintStyleTreePicture(canvas, picture, palette);
        EXPECT_TRUE(MatchesGoldenText(canvas.Text(), std::string(SONAVIA_TEST_DATA) + "/stylemanager_pictures_" +
                                                         name + ".txt"));
        // The pictures are compared in each run; the dialogs below are opened just to save images
        // of them when that is asked for.
        if (!SavingGrabs())
            continue;
        // The command that adds the song needs one open. In the second look it is already there
        // from the first.
        if (!window_->SongWindow())
            OpenSong();
        for (const char *command : {"StyleVerwaltung", "Favoritenverwalten", "zudenFavoritenhinzufgen"})
            Manage(command, [&](TStyleVerwaltungDlg &dialog) {
                dialog.StyleTreeView->setCurrentItem(dialog.StyleTreeView->topLevelItem(1));
                (void)QTest::qWaitForWindowExposed(&dialog);
                SaveGrabs(dialog, QStringLiteral("stylemanager_%1_%2").arg(command, look));
                // Adding mode hides this button, so the name dialog cannot be opened from it and
                // the script ends here.
                if (!dialog.InsertStyle->isVisible())
                    return;
                AnswerName(
                    [&](TStVerwChngNameDlg &dialogName) {
                        (void)QTest::qWaitForWindowExposed(&dialogName);
                        SaveGrabs(dialogName, QStringLiteral("stylemanager_name_%1_%2").arg(command, look));
                        // Closes the name dialog without a new entry. Manage then rejects the
                        // manager, so the lists stay as they were for the next command.
                        dialogName.reject();
                    },
                    [&] { QTest::mouseClick(dialog.InsertStyle, Qt::LeftButton); });
            });
    }
    QApplication::setPalette(saved);
}
