// Every command of the main window's menus in the tape view, the score view
// and with the band panel, the score editor's popup menus, the tape view's
// part and track palettes and the band panel's buttons and chord menu, run
// on a MIDI file opened through the main window: a command whose dialog is
// cancelled, or that only shows or sets something, leaves the song's tracks,
// notes, texts, score and the files of its folder as they were; a command
// whose work is a change makes it as one undo step that gives the song back,
// in the parts of the song this table names for it.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/seqpalettes.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "styles/windows/bandeditor.h"
#include "styles/windows/bandform.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace commandsweep_tests {

// The top sections of a song's text form, each with its lines, without the
// view a score keeps.
std::map<std::string, std::string> SongSections(const std::string &text)
{
    std::map<std::string, std::string> sections;
    std::string current = "Head";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        // A section opens at the first indent: " <TrackList>".
        if (line.size() > 2 && line[0] == ' ' && line[1] == '<' && line[2] != '/') {
            const size_t close = line.find_first_of(" >=", 2);
            current = std::string(line.substr(2, close == std::string::npos ? std::string_view::npos : close - 2));
        }
        // The page editor's zoom that a score keeps is how it was last seen.
        if (current != "ArrangeList" || line.find_first_not_of(' ') == std::string_view::npos ||
            !line.substr(line.find_first_not_of(' ')).starts_with("Zoom="))
            sections[current].append(line).append("\n");
        at = end + 2;
    }
    return sections;
}

// The names of the sections that differ.
std::set<std::string> ChangedSections(const std::string &before, const std::string &after)
{
    const auto a = SongSections(before), b = SongSections(after);
    std::set<std::string> changed;
    for (const auto &[name, lines] : a)
        if (!b.count(name) || b.at(name) != lines)
            changed.insert(name);
    for (const auto &[name, lines] : b)
        if (!a.count(name))
            changed.insert(name);
    return changed;
}

std::string Joined(const std::set<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

class CommandSweep : public ShellTest {
protected:
    struct TState {
        std::string Song;
        int Steps = 0;
        std::map<QString, std::pair<qint64, qint64>> Files;   // path in the folder: modified (ms), size
    };
    // What a command whose work is a change may change: the song's sections,
    // the files of the song's folder.
    struct TChange {
        std::set<std::string> Sections;
        bool Files = false;
    };

    TState Take() const
    {
        TState state;
        state.Song = SongState(*song_);
        state.Steps = song_->UndoStore.UndoList().Count();
        // Every file and folder in the song's folder and below it.
        const QDir folder(Home("Songs"));
        for (QDirIterator entry(folder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                QDirIterator::Subdirectories);
             entry.hasNext();) {
            const QFileInfo file(entry.next());
            state.Files[folder.relativeFilePath(file.filePath())] = {file.lastModified().toMSecsSinceEpoch(),
                                                                     file.isDir() ? 0 : file.size()};
        }
        return state;
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeView *Tape() { return Form().View() ? dynamic_cast<TTapeView *>(Form().View()->Widget()) : nullptr; }
    TScoreForm *Score() { return ScoreFormOf(Form().View()); }

    // The song back in the window, the view of the context shown and its
    // panel holding the focus.
    void Prepare(const std::string &context)
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (window_->StartForm() || window_->SongWindow() == nullptr || &Form().Song() != song_)
            window_->ShowSong(*song_);
        QApplication::setActiveWindow(window_.get());
        if (context.starts_with("score")) {
            if (!Score())
                window_->RunCommand("NotationsblattMenu");
            TScoreEditorForm &form = *Score()->EditorForm();
            if (!form.PageEditor())
                form.SwitchEditorFromPalette(4);
            TScoreEditor &page = *form.PageEditor();
            page.setFocus(Qt::OtherFocusReason);
            page.UnmarkAll(false);
            page.BarSelection().Clear();
            if (context == "score") {
                return;
            }
            // A note of the first staff marked and clicked; with "bar" its bar marked instead.
            const int track = FirstTrackWithNotes();
            const TPart &part = *song_->Track(track)->Parts->Part(0);
            ASSERT_TRUE(MarkNoteNear(page, part.PartStart + part.Notes->Counter(0)->Tick, track, 0));
            const TMarkPlace &mark = page.Marks().front();
            const QPoint at = page.ViewPointOf(mark.Page, mark.Area.center().x(), mark.Area.center().y());
            page.SetScrollY(page.Strip().ScrollY + at.y() - page.height() / 2);
            page.SetScrollX(page.Strip().ScrollX + at.x() - page.width() / 2);
            QTest::mouseClick(&page, Qt::LeftButton, {},
                              page.ViewPointOf(mark.Page, mark.Area.center().x(), mark.Area.center().y()));
            if (context == "score bar") {
                page.UnmarkAll(false);
                page.SelectBars(page.Hit(), page.Hit().Bar, false);
            } else if (page.Selection().Count() == 0) {
                MarkNoteNear(page, part.PartStart + part.Notes->Counter(0)->Tick, track, 0);
            }
            return;
        }
        if (!Tape())
            window_->RunCommand("SequenzerMenu");
        TTapeView &tape = *Tape();
        if (context == "band") {
            if (!tape.LowerPanel() || tape.LowerPanel()->Number() != tpBand)
                QTest::mouseClick(tape.Arrangement().ShowBandBttn, Qt::LeftButton);
            if (TBandForm *band = Band())
                band->Editor()->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The tape view with the first part of the first track with parts marked.
        TPartRoll &parts = *tape.Arrangement().PartView;
        parts.setFocus(Qt::OtherFocusReason);
        tape.Arrangement().DeselectAllParts();
        QTest::keyClick(&parts, Qt::Key_Home);
    }
    int FirstTrackWithNotes() const
    {
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            if (!song_->Track(t)->IsUnused() && song_->Track(t)->Parts->Count() > 0 &&
                song_->Track(t)->Parts->Part(0)->Notes->Count() > 0)
                return t;
        return -1;
    }
    TBandForm *Band()
    {
        TTapePanel *panel = Tape() ? Tape()->LowerPanel() : nullptr;
        return panel && panel->Number() == tpBand ? qobject_cast<TBandForm *>(panel->Widget()) : nullptr;
    }

    // Runs the command in the context with every dialog cancelled and every
    // question closed, then checks what it changed and undoes it.
    void Sweep(const std::string &context, const std::string &name, const std::function<void()> &run)
    {
        Prepare(context);
        const TState before = Take();
        std::set<QWidget *> shown;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shown.insert(window);
        std::vector<std::string> met, boxes;
        {
            TModalDriver dialogs(std::vector<TModalDriver::TStep>(20, CancelDialog()));
            TBoxAnswers questions(std::vector<int>(20, 2));
            run();
            QApplication::processEvents();
            met = dialogs.Met();
            boxes = questions.Shown();
        }
        // Windows of their own the command opened are closed as the user would.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && !shown.count(window) && window != window_.get() && !window->inherits("QMenu"))
                window->close();
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (window_->SongWindow() == nullptr || session_->Songs().Count() != 1) {
            findings_.push_back(context + " " + name + ": the song is no longer open");
            return;
        }
        const TState after = Take();
        ++run_;
        const std::string ran = context + " " + name + (met.empty() ? "" : " [" + met.front() + "]");
        const auto allowed = changes_.find(name);
        const std::set<std::string> changed =
            after.Song == before.Song ? std::set<std::string>{} : ChangedSections(before.Song, after.Song);
        // SONAVIA_SWEEP_LOG lists each command with the dialog and question it
        // met and what it changed.
        if (qEnvironmentVariableIsSet("SONAVIA_SWEEP_LOG"))
            std::cout << ran << (boxes.empty() ? "" : " {" + boxes.front() + "}") << ": steps "
                      << after.Steps - before.Steps << ", changes " << Joined(changed) << "\n";
        if (!changed.empty()) {
            std::set<std::string> foreign = changed;
            if (allowed != changes_.end() && allowed->second.Sections.count("*"))
                foreign.clear();
            if (allowed != changes_.end())
                for (const std::string &section : allowed->second.Sections)
                    foreign.erase(section);
            if (!foreign.empty())
                findings_.push_back(ran + ": changes " + Joined(foreign));
            if (after.Steps != before.Steps + 1)
                findings_.push_back(ran + ": changes the song in " + std::to_string(after.Steps - before.Steps) +
                                    " undo steps");
            if (allowed != changes_.end())
                changed_.insert(name);
        } else if (after.Steps != before.Steps) {
            findings_.push_back(ran + ": an undo step that changes nothing");
        }
        if (after.Files != before.Files && (allowed == changes_.end() || !allowed->second.Files)) {
            std::set<std::string> files;
            for (const auto &[path, stamp] : before.Files)
                if (!after.Files.count(path) || after.Files.at(path) != stamp)
                    files.insert(FromQString(path));
            for (const auto &[path, stamp] : after.Files)
                if (!before.Files.count(path))
                    files.insert(FromQString(path));
            findings_.push_back(ran + ": changes files of the song's folder (" + Joined(files) + ")");
        }
        // Back to the song as it was for the next command.
        if (after.Steps == before.Steps && changed.empty())
            return;
        while (song_->UndoStore.UndoList().Count() > before.Steps)
            Form().UndoRedo(true);
        if (const std::set<std::string> left = ChangedSections(before.Song, SongState(*song_)); !left.empty())
            findings_.push_back(ran + ": undo does not give the song back (" + Joined(left) + ")");
    }

    // The main window's menu items enabled in the context: those of the
    // menus that follow the view in every context, the others once.
    std::vector<std::string> MenuItems(const std::string &context, bool all)
    {
        Prepare(context);
        window_->AskCommandsAgain();
        std::set<const QAction *> followView;
        std::function<void(const QMenu &)> collect = [&](const QMenu &menu) {
            for (const QAction *action : menu.actions()) {
                followView.insert(action);
                if (action->menu())
                    collect(*action->menu());
            }
        };
        for (const char *menu : {"BearbeitenMenu", "ToolsMenu", "NotationsMenu", "AnsichtMenu"})
            collect(*window_->Menu(menu));
        std::vector<std::string> items;
        for (const std::string &name : window_->CommandNames()) {
            const QAction *action = window_->Action(name);
            if (!action || !action->isVisible() || !action->isEnabled() || action->menu() || skipped_.count(name) ||
                (!all && !followView.count(action)))
                continue;
            items.push_back(name);
        }
        return items;
    }

    TTapeSong *song_ = nullptr;
    std::vector<std::string> findings_;
    std::set<std::string> changed_;
    int run_ = 0;
    // Items that end the program or the song, open another song, leave the
    // program (the help's browser), or ask the desktop's programs about file
    // types (the file associations, seconds of waiting; no song is near them).
    const std::set<std::string> skipped_{"Programmverlassen", "Songschliessen", "HilfeInhaltMenu", "WebSiteMenu",
                                         "File1", "File2", "File3", "File4", "File5", "DateiVerknpfung"};
    // The commands whose work is a change, with the sections of the song
    // they change ("*": any) and whether they write files of its folder.
    const std::map<std::string, TChange> changes_{
        // Saving writes the song's file.
        {"SaveMenu", {{}, true}},
        // Undo and redo: whatever the step they take back or do again changed.
        {"UndoMenu", {{"*"}}},
        {"dummyRck", {{"*"}}},
        {"RedoMenu", {{"*"}}},
        {"dummywWiederrufen1", {{"*"}}},
        // Cut and paste of the marked part (the tape view) or note (the score).
        {"DeleteCopyMenu", {{"TrackList"}}},
        {"InsertMenu", {{"TrackList"}}},
        // The part palette's scissors, delete and rename on the marked part.
        {"part palette cut", {{"TrackList"}}},
        {"part palette delete", {{"TrackList"}}},
        {"part palette rename", {{"TrackList"}}},
        // The score's popups on the marked note or bar: bars hidden or shown,
        // line and page breaks, the marked object deleted or brought forward.
        {"Takteausblenden", {{"ArrangeList"}}},
        {"Takteeinblenden", {{"ArrangeList"}}},
        {"Linienumbrucheinfgen", {{"ArrangeList"}}},
        {"Linienumbruchaufheben", {{"ArrangeList"}}},
        {"Seitenumbrucheinfgen", {{"ArrangeList"}}},
        {"DeleteMenu", {{"TrackList"}}},
        // The band's generation: its tracks, and the song's beat takes the style's.
        {"band generate", {{"Data", "TrackList"}}},
    };
};

TEST_F(CommandSweep, CommandsChangeOnlyWhatTheyAreAbout)
{
    Start();
    SetSeqIntSetting(sidSongViewKind, 2);
    QDir().mkpath(Home("Songs"));
    const QString path = Home("Songs/popsong.kar");
    ASSERT_TRUE(QFile::copy(ToQString(ScoresData("popsong.kar")), path));
    {
        TModalDriver driver({ImportMidi()});
        ASSERT_TRUE(window_->OpenFile(FromQString(path)));
    }
    window_->resize(1250, 900);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_EQ(session_->Songs().Count(), 1);
    song_ = session_->Songs().Song(0);
    // Every context shown once: what a view builds when it first shows (the
    // score of a song read from a file) is there before the sweep.
    for (const char *context : {"score", "band", "tape"})
        Prepare(context);
    const TState opened = Take();

    for (const char *context : {"tape", "score", "band"})
        for (const std::string &name : MenuItems(context, std::string(context) == "tape"))
            Sweep(context, name, [&] { window_->RunCommand(name); });
    // The score editor's popup menus, with nothing, a note and a bar marked.
    for (const char *context : {"score", "score note", "score bar"}) {
        Prepare(context);
        TScoreFormMenus &menus = Score()->EditorForm()->Menus();
        std::vector<std::string> items;
        for (const QMenu *menu : menus.PopupMenus())
            for (const QAction *item : menu->actions())
                if (!item->isSeparator())
                    items.push_back(FromQString(item->objectName()));
        for (const std::string &name : items)
            Sweep(context, name, [&] {
                const TCommand *command = Score()->EditorForm()->Menus().Commands().Find(name);
                if (command && (!command->Enabled || command->Enabled()))
                    command->Run();
            });
    }
    // The tape view's palettes on the marked part and its track.
    const std::pair<int, const char *> partButtons[] = {
        {ppbCut, "part palette cut"},           {ppbSplitVoices, "part palette split voices"},
        {ppbGenerator, "part palette generator"}, {ppbHarmoniser, "part palette harmoniser"},
        {ppbCopy, "part palette copy"},         {ppbInsert, "part palette insert"},
        {ppbDelete, "part palette delete"},     {ppbTranspose, "part palette transpose"},
        {ppbRename, "part palette rename"},     {ppbMore, "part palette more"}};
    for (const auto &[button, name] : partButtons)
        Sweep("tape", name, [&, button = button] {
            TSequenzerForm &arrangement = Tape()->Arrangement();
            arrangement.ShowPartPalette(QCursor::pos());
            TC2_TextBttn *pressed = arrangement.PartPalette() ? arrangement.PartPalette()->Button(button) : nullptr;
            if (pressed && pressed->isEnabled())
                QTest::mouseClick(pressed, Qt::LeftButton);
        });
    const std::pair<int, const char *> trackButtons[] = {
        {tpbProperties, "track palette properties"}, {tpbExport, "track palette export"},
        {tpbImport, "track palette import"},         {tpbCopy, "track palette copy"},
        {tpbInsert, "track palette insert"},         {tpbDelete, "track palette delete"},
        {tpbTranspose, "track palette transpose"}};
    for (const auto &[button, name] : trackButtons)
        Sweep("tape", name, [&, button = button] {
            TSequenzerForm &arrangement = Tape()->Arrangement();
            arrangement.ShowTrackPalette(QCursor::pos(), arrangement.PartView->CurrentTrack);
            TC2_TextBttn *pressed = arrangement.TrackPalette() ? arrangement.TrackPalette()->Button(button) : nullptr;
            if (pressed && pressed->isEnabled())
                QTest::mouseClick(pressed, Qt::LeftButton);
        });
    // The band panel's buttons and its chord menu.
    Prepare("band");
    if (Band()) {
        for (const auto &[pick, name] :
             std::vector<std::pair<std::function<QWidget *(TBandForm &)>, const char *>>{
                 {[](TBandForm &b) { return b.GenerierenButton; }, "band generate"},
                 {[](TBandForm &b) { return b.DownTransposeBttn; }, "band transpose down"},
                 {[](TBandForm &b) { return b.UpTransposeBttn; }, "band transpose up"},
                 {[](TBandForm &b) { return b.DoAButton; }, "band A"},
                 {[](TBandForm &b) { return b.DoBButton; }, "band B"},
                 {[](TBandForm &b) { return b.DoABButton; }, "band A-B"},
                 {[](TBandForm &b) { return b.DoABAButton; }, "band A-B-A"},
                 {[](TBandForm &b) { return b.DoLoopButton; }, "band loop"},
                 {[](TBandForm &b) { return b.InstrumentButton; }, "band instruments"},
                 {[](TBandForm &b) { return b.NextPageButton; }, "band next page"},
                 {[](TBandForm &b) { return b.LastPageButton; }, "band last page"}})
            Sweep("band", name, [&, pick = pick] {
                if (TBandForm *shown = Band(); shown && pick(*shown)->isEnabled())
                    QTest::mouseClick(pick(*shown), Qt::LeftButton);
            });
        Prepare("band");
        if (QMenu *chords = Band() ? Band()->Editor()->ChordMenu() : nullptr)
            for (int i = 0; i < int(chords->actions().size()); ++i)
                Sweep("band", "chord menu " + FromQString(chords->actions()[i]->text()), [&, i] {
                    QMenu *menu = Band()->Editor()->ChordMenu();
                    emit menu->aboutToShow();
                    if (menu->actions()[i]->isEnabled())
                        menu->actions()[i]->trigger();
                });
    } else {
        findings_.push_back("band: the band panel did not open");
    }

    // After all of them the song and its folder are as opened.
    const TState last = Take();
    if (const std::set<std::string> left = ChangedSections(opened.Song, last.Song); !left.empty())
        findings_.push_back("after the sweep the song differs in " + Joined(left));
    if (last.Files != opened.Files)
        findings_.push_back("after the sweep the song's folder differs");
    std::cout << run_ << " commands run\n";
    for (const std::string &finding : findings_)
        std::cout << "  " << finding << "\n";
    EXPECT_TRUE(findings_.empty()) << findings_.size() << " findings";
}

}   // namespace commandsweep_tests
