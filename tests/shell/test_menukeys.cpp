// The menus from the keyboard: accelerator letters unique in every menu in
// German and English, Alt+letter and F10 opening the bar from every view of a
// song, the keys of an open menu staying the menu's, the desktop's standard
// keys beside the program's own.
#include "shellfixture.h"
#include "desktoppalettes.h"
#include "savegrabs.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "shell/main/menuaccel.h"
#include "song/document/undostore.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "document/song.h"
#include "document/markedlist.h"
#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/tapepanel.h"
#include "scoreeditor/commands/scorecommands.h"
#include "song/document/hotkeys.h"
#include "foundation/codepage.h"
#include "support/songtext.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>

#include <functional>

namespace {

// Stores the letter as a one-character string and reloads the texts. A window that already exists
// keeps its old captions until RefreshLanguage() runs, so each caller here calls that straight
// afterwards.
void UseLanguage(char letter)
{
    SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
    LoadLanguage();
}

// The problems of one menu's accelerators: a letter twice, an item without one.
void CheckMenu(const QString &where, const QList<QAction *> &actions, std::vector<std::string> &faults)
{
    // The map belongs to one call, so a letter has to be unique within one menu only, and a
    // submenu may use its parent's letters again. The first holder of a letter stays in the map,
    // so a third item with the same letter is reported against the first.
    std::map<QChar, QString> seen;
    for (QAction *action : actions) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        const QChar letter = MarkedAccelerator(action->text());
        if (letter.isNull()) {
            faults.push_back(FromQString(where + ": no letter on " + action->text()));
            // An item without a letter must not reach the map: two of them would share the null
            // letter and be reported as a clash as well.
            continue;
        }
        if (auto [it, fresh] = seen.emplace(letter, action->text()); !fresh)
            faults.push_back(FromQString(where + ": " + letter + " on " + it->second + " and " + action->text()));
        // A submenu is checked with a fresh map and under the text of the item that opens it, so
        // its faults name the submenu and not the bar.
        if (action->menu())
            CheckMenu(action->text(), action->menu()->actions(), faults);
    }
}

} // namespace

// Letters are handed out in list order, but marked items claim theirs first. In "Open", "&Paste",
// "Print" the P belongs to Paste, so Print falls to its r. The starts of words go before other
// letters: "Save as..." after "Save" gets the a of "as". With "ab", "ba", "a" both letters are
// gone when the last item comes, and it stays unmarked.
TEST(MenuAccelerators, EachItemGetsAFreeLetterAndMarkedOnesStay)
{
    struct Case {
        const char *what;
        QStringList texts;
        QString reserved;
        QStringList expected;
    };
    const Case cases[] = {
        {"word starts first", {"Save", "Save as...", "Close song"}, {}, {"&Save", "Save &as...", "&Close song"}},
        {"a marked letter is kept and taken from the others",
         {"Open", "&Paste", "Print"}, {}, {"&Open", "&Paste", "P&rint"}},
        {"reserved letters are skipped", {"Extras", "Ansicht"}, "xa", {"&Extras", "A&nsicht"}},
        {"a lone ampersand is shown, a double one stays", {"Drag & drop", "R&&B"}, {}, {"&Drag && drop", "&R&&B"}},
        {"digits count as letters", {"1 song.tsn"}, {}, {"&1 song.tsn"}},
        {"no free letter leaves the item plain", {"ab", "ba", "a"}, {}, {"&ab", "&ba", "a"}},
        {"letters compare without case", {"&Edit", "edit"}, {}, {"&Edit", "e&dit"}},
        {"non-Latin letters are letters too", {"Песня", "Пауза"}, {}, {"&Песня", "П&ауза"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithAccelerators(c.texts, c.reserved), c.expected) << c.what;
    // Stripping a caption does two things: the single ampersand that marks a letter goes, and a
    // doubled one becomes the one ampersand a reader sees.
    EXPECT_EQ(WithoutAccelerators("Sa&ve && close"), "Save & close");
    // A text shown as it stands, such as a name, needs its ampersands doubled, or the menu would
    // take the R of "Rock&Roll" for its accelerator.
    EXPECT_EQ(LiteralMenuText("Rock&Roll"), "Rock&&Roll");
}

TEST_F(ShellTest, EveryMenuHasUniqueAcceleratorsInGermanAndEnglish)
{
    Start();
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    ASSERT_TRUE(opening.Song) << opening.Error;
    window_->ShowSong(*opening.Song);
    for (const char letter : {'d', 'e'}) {
        UseLanguage(letter);
        window_->RefreshLanguage();
        // The faults are gathered over the whole menu tree, so one failure lists every clash of a
        // language and not just the first.
        std::vector<std::string> faults;
        CheckMenu("menu bar", window_->menuBar()->actions(), faults);
        EXPECT_TRUE(faults.empty()) << letter << ": " << ::testing::PrintToString(faults);
        // No title takes a letter the window's Alt shortcuts own.
        for (QAction *title : window_->menuBar()->actions())
            for (const QChar owned : {QChar(u'x'), QChar(u'a')})
                EXPECT_NE(MarkedAccelerator(title->text()), owned) << FromQString(title->text());
    }
    // A caption changed at run time (undo names the step an edit made)
    // keeps a letter, and the caption reads without it.
    auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    // The tempo edit leaves an undo step, and that step is what gives the undo item a caption made
    // at run time.
    form->Edits().SetTempoAt(0, 99);
    const std::string undoCaption = static_cast<const TSongWindow &>(*form).UndoCaption(true);
    // Guards the two checks below. If the caption were still the fixed text, they would pass
    // without a run-time caption ever having been given a letter.
    ASSERT_NE(undoCaption, TranslateE(1101));
    EXPECT_FALSE(MarkedAccelerator(window_->Action("UndoMenu")->text()).isNull());
    // The action's text carries the accelerator mark, while CommandCaption() gives the same
    // caption without it, so it can be compared with the song window's plain text.
    EXPECT_EQ(window_->CommandCaption("UndoMenu"), undoCaption);
}

TEST_F(ShellTest, AltLetterAndF10OpenTheMenuBar)
{
    Start();
    UseLanguage('e');
    window_->RefreshLanguage();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // Keyboard focus belongs to the active window, so the keys below count only once the window
    // really is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QMenuBar *bar = window_->menuBar();
    QTest::keyClick(window_.get(), Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), bar->actions().first());
    // Two Escapes, because an open menu and the bar's own keyboard mode are left one after the
    // other. The receiver is looked up anew each time: the first Escape may have closed the popup
    // that would have taken the second.
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : window_.get(),
                    Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : window_.get(),
                    Qt::Key_Escape);
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(bar->activeAction(), window_->Action("DateiMenu"));
    EXPECT_TRUE(window_->Menu("DateiMenu")->isVisible());
    // An open popup takes the keyboard for the whole application, so it is closed before the test
    // ends.
    window_->Menu("DateiMenu")->close();
}

TEST_F(ShellTest, TheDesktopsStandardKeysSitBesideTheProgramsOwn)
{
    Start();
    // The order within each list matters, since the lists are compared position by position and
    // the first key is the one the menu shows. For LadenMenu that is Ctrl+O, with F3 working
    // beside it.
    const std::map<std::string, QList<QKeySequence>> keys{
        {"neuerSong", {QKeySequence("Ctrl+N")}},
        {"LadenMenu", {QKeySequence("Ctrl+O"), QKeySequence("F3")}},
        {"SaveMenu", {QKeySequence("Ctrl+S"), QKeySequence("F2")}},
        {"SaveAsMenu", {QKeySequence("Ctrl+Shift+S")}},
        {"MenuDrucken", {QKeySequence("Ctrl+P")}},
        {"Songschliessen", {QKeySequence("Ctrl+W")}},
        {"Programmverlassen", {QKeySequence("Ctrl+Q"), QKeySequence("Alt+X")}},
        {"RedoMenu", {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}},
    };
    // The menus show the desktop's key, the first.
    for (const auto &[name, expected] : keys) {
        EXPECT_EQ(window_->Action(name)->shortcuts(), expected) << name;
        EXPECT_EQ(window_->Action(name)->shortcut(), expected.front()) << name;
    }
    // No key is bound twice among the window's items.
    std::map<QKeySequence, std::string> owners;
    // Qt treats a key held by two active actions as ambiguous and triggers neither of them
    // normally, so a double binding would silence both commands. Names without an action are
    // passed over.
    for (const std::string &name : window_->CommandNames())
        if (QAction *action = window_->Action(name))
            for (const QKeySequence &key : action->shortcuts())
                if (auto [it, fresh] = owners.emplace(key, name); !fresh)
                    ADD_FAILURE() << key.toString().toStdString() << " on " << it->second << " and " << name;
}

// The menu bar from the keyboard on an opened song, with the keys given to
// the main window's platform window as the desktop gives them (an open menu
// takes them from there), from each view the focus may be in.
class MenuKeys : public ShellTest {
protected:
    // The base set-up comes first because it provides the window used here. A failed assertion in
    // SetUp keeps the test body from running, so the tests may use song and bar without checking
    // them. The captions are refreshed after the song is open, so the English letters also cover
    // what its window brings.
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("bach_846.mid", "menukeys.tsn");
        ASSERT_NE(song, nullptr);
        UseLanguage('e');
        window_->RefreshLanguage();
        bar = window_->menuBar();
    }
    // Looked up at each call and not kept. The cast result is used unchecked, which holds as long
    // as the window shows a song, as SetUp arranges.
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    // Brings up the score view and then one of its editors: mode 4 gives the page editor, mode 6
    // the line editor. The view has to be switched first, because Form().View() is the view shown
    // at that moment and the editor form is reached through it.
    TScoreEditorForm &ScoreEditors(int mode)
    {
        Form().SwitchView(3);
        TScoreEditorForm &editors = *ScoreFormOf(Form().View())->EditorForm();
        editors.SwitchEditorFromPalette(mode);
        return editors;
    }
    // Switches to view 2 at each call, so asking for any part of the tape view also brings it to
    // the front.
    TTapeView &Tape()
    {
        Form().SwitchView(2);
        return *dynamic_cast<TTapeView *>(Form().View()->Widget());
    }
    // The note grid of track 3's part, opened as the part view's Enter opens it.
    TKeyGrid &NoteGrid()
    {
        TPartRoll &parts = *Tape().Arrangement().PartView;
        Focus(parts);
        QTest::keyClick(&parts, Qt::Key_Home);
        // Goes by the current track and not by a fixed number of key presses: from track 1 it
        // presses Down twice, from track 3 not at all.
        while (parts.CurrentTrack < 3)
            QTest::keyClick(&parts, Qt::Key_Down);
        QTest::keyClick(&parts, Qt::Key_Return);
        // The lower panel's widget is taken for the note editor without a check. That rests on the
        // Return above, so these lines can't be moved before it.
        TMultiGridForm &editor = *static_cast<TEditorForm *>(Tape().LowerPanel()->Widget())->GridForm();
        return static_cast<TKeyGrid &>(editor.VisibleGrid());
    }
    // Show is a function and not a widget pointer because the views take turns in one window. It
    // must be called when the view is needed, and a null result means the view could not be
    // brought up as wanted.
    struct TView {
        const char *Name;
        std::function<QWidget *()> Show;
    };
    // The functions capture this fixture and do their work only when called. Building the list
    // switches no view, and showing one entry may put away the one before it.
    std::vector<TView> Views()
    {
        return {
            {"score page", [this]() -> QWidget * { return ScoreEditors(4).PageEditor(); }},
            {"line editor", [this]() -> QWidget * { return ScoreEditors(6).LineEditor(); }},
            {"part view", [this]() -> QWidget * { return Tape().Arrangement().PartView; }},
            {"track column", [this]() -> QWidget * { return Tape().Arrangement().TrackColumn; }},
            {"note grid", [this]() -> QWidget * { return &NoteGrid(); }},
        };
    }
    void Focus(QWidget &view)
    {
        // The window is activated before the focus is set, because QApplication::focusWidget()
        // reports a widget of the active window only. A failed assertion leaves just this
        // function: the caller runs on with the failure recorded.
        QApplication::setActiveWindow(window_.get());
        view.setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), &view);
    }
    // A key as the desktop sends it: to the window, whose focus widget or open menu takes it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The platform window is the target so that Qt itself chooses the receiver. A key given to
        // a widget directly, as NoteGrid() does, would go past an open menu and prove nothing
        // about who gets it.
        QTest::keyClick(window_->windowHandle(), key, modifiers);
    }
    void PressAlt()
    {
        // The press carries the Alt modifier and the release does not, as for a real key. Qt's
        // menu bar acts on the release, and only if no other key came in between, so nothing may
        // be sent between these two lines.
        QTest::keyPress(window_->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(window_->windowHandle(), Qt::Key_Alt);
    }
    void CloseMenus()
    {
        // One Escape may close only the menu and leave the bar holding the keyboard, so both
        // conditions are asked again before each press. The limit of three ends the loop if a menu
        // does not react, and the assertions below then report it.
        for (int i = 0; i < 3 && (QApplication::activePopupWidget() || bar->hasFocus()); ++i)
            Key(Qt::Key_Escape);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_FALSE(bar->hasFocus());
    }
    // The song as its file holds it, and its undo steps.
    std::string Dump() { return SongState(*song) + "#" + std::to_string(song->UndoStore.UndoList().Count()); }
    // Hidden and disabled titles are left out because the arrow keys pass over them. What remains
    // is the order in which the bar is walked, so front() and back() are its two ends.
    std::vector<QAction *> Titles() const
    {
        std::vector<QAction *> titles;
        for (QAction *title : bar->actions())
            if (title->isVisible() && title->isEnabled())
                titles.push_back(title);
        return titles;
    }
    // The bar's active action alone is not enough: after Alt a title is active with no menu open.
    // Requiring a popup tells the two states apart, and null means that no menu is open.
    QAction *Open() const { return QApplication::activePopupWidget() ? bar->activeAction() : nullptr; }

    TTapeSong *song = nullptr;
    QMenuBar *bar = nullptr;
};

TEST_F(MenuKeys, F10OpensTheFirstMenuFromEveryViewThoughTheSongsKeysHoldIt)
{
    // The song's key table holds F10 (voice 2 of the score): the menu bar comes first.
    ASSERT_NE(HotKeys->IndexOfKey(121), NoHotKey);
    for (const TView &view : Views()) {
        SCOPED_TRACE(view.Name);
        QWidget *widget = view.Show();
        ASSERT_NE(widget, nullptr);
        Focus(*widget);
        // Taken after the view is shown and focused, so that only what the keys do can make a
        // difference.
        const std::string before = Dump();
        Key(Qt::Key_F10);
        EXPECT_EQ(Open(), Titles().front());
        EXPECT_TRUE(window_->Menu("DateiMenu")->isVisible());
        CloseMenus();
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(MenuKeys, EachAltLetterOpensItsMenuFromEveryViewWithTheStatusBarShown)
{
    // The silent-synthesizer notice puts a button on the status bar.
    window_->SoundNotice().Show("test");
    ASSERT_NE(window_->SoundNotice().Button(), nullptr);
    for (const TView &view : Views()) {
        SCOPED_TRACE(view.Name);
        QWidget *widget = view.Show();
        ASSERT_NE(widget, nullptr);
        // The view has just changed, and Titles() goes by which titles are enabled, so the
        // commands are asked for their state before the titles are listed.
        window_->AskCommandsAgain();
        const std::string before = Dump();
        for (QAction *title : Titles()) {
            SCOPED_TRACE(FromQString(title->text()));
            Focus(*widget);
            const QChar letter = MarkedAccelerator(title->text());
            ASSERT_FALSE(letter.isNull());
            // For Latin letters Qt's key code equals the code of the capital letter: f becomes F,
            // 0x46, which is Qt::Key_F.
            Key(Qt::Key(letter.toUpper().unicode()), Qt::AltModifier);
            EXPECT_EQ(Open(), title);
            EXPECT_TRUE(title->menu()->isVisible());
            CloseMenus();
        }
        EXPECT_EQ(Dump(), before);
    }
}

// Every letter Alt reaches in the window, from each view: the menu bar's
// titles, the items' Alt shortcuts and the marked captions of the buttons,
// labels and boxes shown; none is taken twice.
TEST_F(MenuKeys, NoLetterIsTakenTwiceInTheWindow)
{
    window_->SoundNotice().Show("test");
    for (const TView &view : Views()) {
        SCOPED_TRACE(view.Name);
        ASSERT_NE(view.Show(), nullptr);
        window_->AskCommandsAgain();
        // Lets pending layout and show events run, since the widget search below goes by what is
        // visible.
        QApplication::processEvents();
        // Each letter keeps a list of all its holders, so a clash is reported with every name. The
        // map is new for each view, because views that are never shown together may share letters.
        std::map<QChar, std::vector<std::string>> owners;
        for (QAction *title : Titles())
            owners[MarkedAccelerator(title->text())].push_back("menu " + FromQString(title->text()));
        // Only single keys with exactly Alt and a letter from A to Z count, so Alt+X is entered
        // under x while Ctrl+Q or F3 is not. The letter is put in lower case to meet the
        // accelerators in the same map entry.
        for (const std::string &name : window_->CommandNames())
            if (QAction *action = window_->Action(name))
                for (const QKeySequence &key : action->shortcuts())
                    if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier &&
                        key[0].key() >= Qt::Key_A && key[0].key() <= Qt::Key_Z)
                        owners[QChar(key[0].key()).toLower()].push_back("item " + name);
        for (QWidget *widget : window_->findChildren<QWidget *>()) {
            // findChildren() also returns menus and dialogs that are windows of their own. Their
            // letters don't compete with those of this window.
            if (!widget->isVisible() || widget->window() != window_.get())
                continue;
            QString text;
            // The program's own controls are asked first, as their text is in Caption(). A label
            // counts only with a buddy, since Qt gives its letter no effect without one. A widget
            // that fits no branch leaves the text empty and is dropped below.
            if (auto *control = qobject_cast<TC2_BasicControl *>(widget))
                text = ToQString(control->Caption());
            else if (auto *button = qobject_cast<TC2_SpeedBttn *>(widget))
                text = ToQString(button->Caption());
            else if (auto *button = qobject_cast<TC2_BitBttn *>(widget))
                text = ToQString(button->Caption());
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            else if (auto *label = qobject_cast<QLabel *>(widget); label && label->buddy())
                text = label->text();
            else if (auto *group = qobject_cast<QGroupBox *>(widget))
                text = group->title();
            if (const QChar letter = MarkedAccelerator(text); !letter.isNull())
                owners[letter].push_back(widget->metaObject()->className() +
                                         (" " + FromQString(WithoutAccelerators(text))));
        }
        // The status bar's button is among them.
        const QChar button = MarkedAccelerator(ToQString(window_->SoundNotice().Button()->Caption()));
        // The check keeps at() below from throwing. Widgets are entered after menus and items, so
        // the last name under the letter is that of a widget.
        ASSERT_TRUE(owners.count(button));
        EXPECT_NE(owners.at(button).back().find("MIDI"), std::string::npos);
        for (const auto &[letter, names] : owners)
            EXPECT_EQ(names.size(), 1u) << "Alt+" << QString(letter).toStdString() << ": "
                                        << ::testing::PrintToString(names);
    }
}

TEST_F(MenuKeys, AltAloneShowsTheLettersAndALetterThenOpensItsMenu)
{
    for (const TView &view : Views()) {
        SCOPED_TRACE(view.Name);
        QWidget *widget = view.Show();
        ASSERT_NE(widget, nullptr);
        Focus(*widget);
        const std::string before = Dump();
        PressAlt();
        // The bar holds the keyboard at its first title, each title showing its letter.
        EXPECT_EQ(bar->activeAction(), Titles().front());
        EXPECT_TRUE(bar->hasFocus());
        // The style is asked whether it underlines the letters now, because some styles show them
        // only while the bar is worked from the keyboard.
        EXPECT_TRUE(bar->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, bar));
        // The letter opens its menu; Escape gives the view its keys back.
        Key(Qt::Key_F);
        EXPECT_EQ(Open(), window_->Action("DateiMenu"));
        CloseMenus();
        EXPECT_EQ(bar->activeAction(), nullptr);
        // The focus must return to the very widget that had it, or the user's next key would go
        // somewhere else.
        EXPECT_EQ(QApplication::focusWidget(), widget);
        EXPECT_EQ(Dump(), before) << "Alt changed the song";
    }
}

// With a menu open, or the bar walked after Alt, the arrows go from menu to
// menu and along the items; the view under them keeps its marked note, its
// cursor and the song.
TEST_F(MenuKeys, ArrowsWithAMenuOpenWalkTheMenusAndLeaveTheSong)
{
    // Show prepares a view, and State describes in a string what a stray arrow key would move
    // there. Equal strings before and after mean that no such key got through.
    struct Case {
        const char *Name;
        std::function<QWidget *()> Show;
        std::function<std::string()> State;
    };
    // Both pointers live outside the table because Show sets them and State reads them through
    // references. State may therefore be called only after Show of the same case.
    TScoreEditor *page = nullptr;
    TKeyGrid *grid = nullptr;
    const Case cases[] = {
        {"score page with a marked note",
         [&]() -> QWidget * {
             page = ScoreEditors(4).PageEditor();
             // Without a marked note the case would prove little, so a failed marking returns null
             // and stops the test at the assertion on the view.
             return MarkNoteNear(*page, song->TaktArtList.BarToTick(2), 3, 0) ? page : nullptr;
         },
         [&] { return std::to_string(page->Marks().size()) + " " + std::to_string(page->KeyCursor().Tick); }},
        {"score page with its keyboard cursor",
         [&]() -> QWidget * {
             page = ScoreEditors(4).PageEditor();
             // Marks are removed first so that the Right key brings up the keyboard cursor instead
             // of acting on a marked note.
             page->UnmarkAll(true);
             Focus(*page);
             Key(Qt::Key_Right);
             return page->KeyCursorShown() ? page : nullptr;
         },
         [&] { return std::to_string(page->KeyCursor().Tick) + " " + std::to_string(page->KeyCursor().Position); }},
        {"note grid with its cursor",
         [&]() -> QWidget * {
             grid = &NoteGrid();
             grid->UnmarkAll(false);
             Focus(*grid);
             Key(Qt::Key_Right);
             return grid->CursorShown() ? grid : nullptr;
         },
         [&] { return std::to_string(grid->CursorTick()) + " " + std::to_string(grid->CursorKey()); }},
        {"part view", [&]() -> QWidget * { return Tape().Arrangement().PartView; },
         [&] { return std::to_string(Tape().Arrangement().PartView->CurrentTrack); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget *view = c.Show();
        ASSERT_NE(view, nullptr);
        Focus(*view);
        // Recorded after Show, whose own Right key has already moved the cursor in two of the
        // cases. From here on any change comes from a key meant for the menu.
        const std::string before = Dump(), state = c.State();
        const std::vector<QAction *> titles = Titles();
        // The walk below uses titles[0] to titles[2], so fewer than three would read past the end.
        ASSERT_GE(titles.size(), 3u);

        Key(Qt::Key_F, Qt::AltModifier);
        ASSERT_EQ(Open(), titles[0]);
        Key(Qt::Key_Right);
        EXPECT_EQ(Open(), titles[1]) << "Right opens the next menu";
        EXPECT_TRUE(titles[1]->menu()->isVisible());
        Key(Qt::Key_Right);
        EXPECT_EQ(Open(), titles[2]);
        Key(Qt::Key_Left);
        EXPECT_EQ(Open(), titles[1]) << "Left opens the menu before";
        Key(Qt::Key_Left);
        // The walk stood on the second title. The first Left goes to titles[0], and the second
        // wraps round to the last one.
        Key(Qt::Key_Left);
        EXPECT_EQ(Open(), titles.back()) << "round the bar";
        // These keys move along the items of one menu, so the same title must still be open
        // afterwards.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End})
            Key(key);
        EXPECT_EQ(Open(), titles.back());
        CloseMenus();
        // The bar walked without a menu open after Alt.
        PressAlt();
        ASSERT_TRUE(bar->hasFocus());
        Key(Qt::Key_Right);
        // Open() would give null here, since no menu is open, so the bar's active title is read
        // directly.
        EXPECT_EQ(bar->activeAction(), titles[1]);
        Key(Qt::Key_Left);
        EXPECT_EQ(bar->activeAction(), titles[0]);
        CloseMenus();

        EXPECT_EQ(Dump(), before) << "a key for the menu changed the song";
        EXPECT_EQ(c.State(), state) << "a key for the menu reached the view";
        EXPECT_EQ(QApplication::focusWidget(), view);
    }
}

// Find in the score from the Notation menu and its key: the score editor turns
// to its select mode, shown in the palette, and the next drag draws a frame
// that marks what it touches, even where a press would enter or grab a note.
namespace {


// A press, a move through the middle and a release: a drag past every threshold.
void FrameDrag(QWidget &view, QPoint from, QPoint to)
{
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // The points lie at a quarter, a half and the whole of the way: from (0,0) to (40,40) they are
    // (10,10), (20,20) and (40,40). Several steps let the view see a drag begin and go on before
    // the release.
    for (const QPoint at : {(from * 3 + to) / 4, (from + to) / 2, to}) {
        // A move has no button that changed but names the left one as held, which is how a widget
        // tells a drag from mere hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
}

// The selection can hold other things than notes, so its own count would be too high. Each
// comparison adds 1 or 0: three notes and one other element give 3.
int MarkedNotes(TScoreEditorBase &editor)
{
    int notes = 0;
    for (int i = 0; i < editor.Selection().Count(); ++i)
        notes += editor.Selection().Marked(i)->Kind == mkNote;
    return notes;
}

} // namespace

TEST_F(ShellTest, FindInTheScoreIsOnTheNotationMenuAndCtrlFAndFramesFromAnywhere)
{
    TTapeSong *song = OpenInWindow("bach_846.mid", "find.tsn");
    ASSERT_NE(song, nullptr);
    auto &form = *qobject_cast<TSongForm *>(window_->SongWindow());
    form.SwitchView(3);
    TScoreEditorForm &editors = *ScoreFormOf(form.View())->EditorForm();
    QAction *item = window_->Action("FindInScore");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(window_->Menu("NotationsMenu")->actions().contains(item));
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_TRUE(item->isEnabled());

    struct Case {
        const char *editor;
        int mode;
        bool byKey;
    };
    for (const Case &c : {Case{"page editor", 4, true}, Case{"page editor", 4, false}, Case{"line editor", 6, true}}) {
        SCOPED_TRACE(std::string(c.editor) + (c.byKey ? " by Ctrl+F" : " from the menu"));
        editors.SwitchEditorFromPalette(c.mode);
        // Fetched after the switch, since the active editor depends on the mode just chosen.
        TScoreEditorBase &editor = *editors.ActiveEditor();
        if (c.mode == 6)
            editors.ScrollLineTo(2);
        // In the insert mode a drag over the staves would enter a note.
        editors.ToolBoxes().NotenModeToolBttnBttnChecked(1);
        // The test means something only if the find has a mode to change, so the insert mode must
        // really be on first.
        ASSERT_EQ(editor.ScreenWorkMode(), swm_InsertMode);
        QApplication::setActiveWindow(window_.get());
        editor.setFocus(Qt::OtherFocusReason);
        if (c.byKey)
            QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
        else
            item->trigger();
        EXPECT_EQ(editor.ScreenWorkMode(), swm_SelectMode);
        EXPECT_NE(editors.ToolBoxes().NotenModeToolBttn->GetCheckedBttn(), 1) << "the palette shows the select mode";
        EXPECT_TRUE(editor.FindArmed());
        EXPECT_EQ(QApplication::focusWidget(), &editor);

        // Text and undo steps are both compared, because an edit that was made and reversed could
        // leave the text equal and still add a step.
        const std::string text = SongTextOf(*song);
        const int steps = song->UndoStore.UndoList().Count();
        // The frame covers two thirds of the width and half of the height. In a view of 600 by 400
        // the centre is (299,199), and the drag runs from (99,99) to (499,299).
        const QPoint middle = editor.rect().center();
        FrameDrag(editor, middle - QPoint(editor.width() / 3, editor.height() / 4),
                   middle + QPoint(editor.width() / 3, editor.height() / 4));
        EXPECT_GT(MarkedNotes(editor), 1) << "the frame marks the notes it touches";
        // The find lasts for one frame: the drag uses it up, and another needs the command again.
        EXPECT_FALSE(editor.FindArmed());
        EXPECT_EQ(SongTextOf(*song), text);
        EXPECT_EQ(song->UndoStore.UndoList().Count(), steps);
        // Escape takes an armed find back.
        QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
        // Makes sure that the find was armed again, so that the check after Escape shows the work
        // of Escape and not of the earlier drag.
        ASSERT_TRUE(editor.FindArmed());
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_FALSE(editor.FindArmed());
        // The page editor is used by two cases in a row. Marks left from the first would meet the
        // count of the second without any frame.
        editor.UnmarkAll(true);
    }
}

// Pictures to look at: the bar after Alt with its letters, an open menu, the
// status bar with its button and the find's prompt, light and dark.
TEST_F(MenuKeys, PicturesToLookAt)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    window_->SoundNotice().Show("test");
    for (const bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        TScoreEditor &page = *ScoreEditors(4).PageEditor();
        Focus(page);
        PressAlt();
        // The repaint has to run before the picture is taken, or the grab could miss the change
        // just made.
        QApplication::processEvents();
        SaveGrabs(*window_, "menubar_alt_" + palette);
        Key(Qt::Key_Right);
        // After Alt the bar is walked with no menu open: Right moves to the second title and Down
        // opens its menu.
        Key(Qt::Key_Down);
        QApplication::processEvents();
        if (QWidget *menu = QApplication::activePopupWidget())
            SaveGrabs(*menu, "menu_open_" + palette);
        CloseMenus();
        Focus(page);
        window_->Action("FindInScore")->trigger();
        QApplication::processEvents();
        SaveGrabs(*window_, "find_prompt_" + palette);
        // Takes the armed find back, so the next palette's first picture doesn't show the prompt.
        Key(Qt::Key_Escape);
    }
    // The palette belongs to the whole application and would otherwise stay dark for tests that
    // run later in the same process.
    QApplication::setPalette(LightDesktopPalette());
}
