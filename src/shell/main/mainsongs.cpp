// The song windows of the main window: which song is shown, the window menu,
// the close and start buttons, the limit of six open songs and the question
// about unsaved songs; and what the song window asks of the main window.
#include "foundation/globals.h"
#include "shell/main/mainwindow.h"
#include "shell/main/menuaccel.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "platform/midi/midiapi.h"
#include "shell/main/programsession.h"
#include "shell/main/startpage.h"
#include "shell/dialogs/auswahlform.h"
#include "shell/main/runprogram.h"
#include "shell/song/songwindow.h"
#include "song/document/clips.h"
#include "song/document/startglobals.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

// Keeps the client area on either songWindow_ or startForm_ and answers what a song window asks of
// the main window. Menu items, buttons and the start form's commands lead to ChangeToSong or
// ShowStartForm; ChangeToSong checks the index and hands over to ShowSong, which reuses a window
// from songWindows_ or makes one. Each switch stops playback first, stores the state of the song
// being left and rebuilds the window menu at the end. The command methods further down find
// buttons and actions by name, and an unknown name has no effect there.
constexpr int MaxOpenSongs = 6;
// Every open song has its item: the start form is not the only way to the sixth.
constexpr int WindowMenuSongs = MaxOpenSongs;

// Drops the folders and keeps the extension: "songs/waltz.mid" gives "waltz.mid". A song with an
// empty name has an empty title.
std::string SongTitle(const TTapeSong &song)
{
    return FromQString(QFileInfo(ToQString(song.SongName)).fileName());
}

} // namespace

// ---- The shown song ----

void TVanto::ShowSong(TTapeSong &song)
{
    // For callers that have only the song. The index serves just to mark the menu item; the window
    // is found by the song itself.
    ShowSong(song, session_.Songs().IndexOf(&song), false);
}

void TVanto::ShowSong(TTapeSong &song, int index, bool bandSplit)
{
    StopPlayback();
    if (startForm_)
        CloseSongWindow(false);
    TTapeSongList &songs = session_.Songs();
    if (songWindow_) {
        // Records the song being left, so that closing the next one can lead back to it. If the
        // index is still negative while songs are open, the first song is taken.
        songs.SetCurrent(&songWindow_->Song());
        if (songs.CurrentIndex < 0 && songs.Count() > 0)
            songs.CurrentIndex = 0;
        songWindow_->StoreToolState();
        songWindow_->StoreViewState(true);
        HideSongWindow();
    }
    FirstShowFlag = false;
    song.MakeResolutionCurrent();
    TSongWindow *window = SongWindowOf(song);
    // A band split loads into the song's view state: its window starts anew.
    if (window && bandSplit) {
        // Freeing clears the entry in songWindows_ as well; the local pointer has to be reset by
        // hand, or the branch below would show a deleted window.
        FreeSongWindow(*window);
        window = nullptr;
    }
    // Each song shown starts from the beginning, which is why the tempo shown below is the one at
    // tick 0.
    playStartTick_ = 0;
    if (window) {
        songWindow_ = window;
        window->ShowAgain(SongTitle(song));
        window->show();
    } else {
        window = MakeSongWindow(song, client_);
        songWindows_.emplace_back(window);
        songWindow_ = window;
        SetClient(window);
        window->AttachSong(SongTitle(song), bandSplit);
    }
    SetCaption(window->GetTitle());
    // A song from a file shown: among the recent files (an import is
    // there already, by the same absolute path).
    if (const QFileInfo file(ToQString(song.SongName)); file.isAbsolute() && file.isFile())
        AddRecentFile(song.SongName);
    ShowTempo(song.TempoAt(0), false);
    SetMainState(1);
    RebuildScoreMenu(song);
    RebuildWindowMenu();
    if (windowMenu_) {
        const QList<QAction *> items = windowMenu_->actions();
        for (QAction *item : items)
            item->setChecked(false);
        // The start form is item 0, so songs sit one further on: index 0 marks item 1. The upper
        // test also covers an index that has no item.
        if (index >= 0 && index + 1 < items.size())
            items[index + 1]->setChecked(true);
    }
    // The hint follows what CloseBttnClick will do now: close the song here, leave the program in
    // ShowStartForm. Removing the ampersand turns a menu text such as "&Close" into "Close".
    buttons_.at("CloseBttn")->setToolTip(actions_.at("Songschliessen")->text().remove(QLatin1Char('&')));
    window->FormActivate();
}

void TVanto::ShowStartForm()
{
    // Comes before the early return, so playback stops even when the start form is already up.
    StopPlayback();
    if (startForm_)
        return;
    if (songWindow_) {
        session_.Songs().SetCurrent(&songWindow_->Song());
        songWindow_->StoreViewState(true);
        HideSongWindow();
    }
    // The page shows the form colour; the start form fills it.
    auto *page = new TStartPage(client_);
    auto *form = new TAuswahlForm(page);
    auto *fill = new QVBoxLayout(page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(form);
    form->SetVersionText(ProgramVersion());
    // The names go in list order, because command 5 sends back a position that WMStartCommand uses
    // as a list index.
    std::vector<std::string> names;
    for (int i = 0; i < session_.Songs().Count(); ++i)
        names.push_back(SongTitle(*session_.Songs().Song(i)));
    form->SetOpenSongs(std::move(names));
    if (FileHistory && FileHistory->Count() > 0)
        form->SetLastFile(true, FileHistory->LastFileName());
    form->HistoryChanged = [this] { UpdateRecentFilesMenu(); };
    // A direct connection would run the command inside the form's own emit, and opening a song
    // there deletes the form. Queued, it runs once the emit is over.
    connect(form, &TAuswahlForm::Command, this, [this](int code, qintptr argument) { WMStartCommand(code, argument); },
            Qt::QueuedConnection);
    startForm_ = page;
    SetClient(page);
    FirstShowFlag = false;
    RebuildWindowMenu();
    SetMainState(0);
    EnableSongMenus(false);
    setWindowTitle(ToQString(Translate(1000, "Sonavia")));
    buttons_.at("CloseBttn")->setToolTip(actions_.at("Programmverlassen")->text().remove(QLatin1Char('&')));
}

void TVanto::CloseSongWindow(bool songWindow)
{
    if (songWindow) {
        if (songWindow_)
            FreeSongWindow(*songWindow_);
    } else {
        // Frees the page with the form it owns as a child. Without a start form this deletes null,
        // which does nothing.
        delete startForm_;
        startForm_ = nullptr;
    }
}

void TVanto::HideSongWindow()
{
    // It keeps its views; hidden, it paints nothing and saves its refreshes
    // for when it shows again.
    songWindow_->hide();
    songWindow_ = nullptr;
}

void TVanto::FreeSongWindow(TSongWindow &window)
{
    if (songWindow_ == &window)
        songWindow_ = nullptr;
    std::erase_if(songWindows_, [&](const QPointer<TSongWindow> &kept) { return !kept || kept == &window; });
    delete &window;
}

TSongWindow *TVanto::SongWindowOf(const TTapeSong &song) const
{
    // Matches by address, not by name, so two songs with equal file names keep separate windows.
    // Entries whose window has been destroyed read as null and are passed over.
    for (const QPointer<TSongWindow> &window : songWindows_)
        if (window && &window->Song() == &song)
            return window;
    return nullptr;
}

void TVanto::CloseSong(TTapeSong *song)
{
    // The song is still needed by the window and by Forget, so the list closes it last. The
    // callers here do not touch the pointer afterwards.
    if (!song)
        return;
    if (TSongWindow *window = SongWindowOf(*song))
        FreeSongWindow(*window);
    favourites_.Forget(*song);
    session_.Songs().CloseSong(song);
}

void TVanto::ChangeToSong(int index)
{
    TTapeSongList &songs = session_.Songs();
    if (index < 0 || index >= songs.Count()) {
        ShowStartForm();
        return;
    }
    ShowSong(*songs.Song(index), index, false);
}

// ---- The window menu ----

void TVanto::BuildWindowMenu()
{
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("FensterMenu"));
    auto *start = windowMenu_->addAction(QString());
    start->setObjectName(QStringLiteral("StartFensterMenu"));
    start->setCheckable(true);
    connect(start, &QAction::triggered, this, [this] { ShowStartForm(); });
}

void TVanto::RebuildWindowMenu()
{
    if (!windowMenu_)
        return;
    QList<QAction *> items = windowMenu_->actions();
    for (qsizetype i = items.size() - 1; i >= 1; --i) {
        windowMenu_->removeAction(items[i]);
        delete items[i];
    }
    QAction *start = items[0];
    start->setText(ToQString(TranslateE(1087)));
    TTapeSongList &songs = session_.Songs();
    bool anyChecked = false;
    for (int i = 0; i < songs.Count() && i < WindowMenuSongs; ++i) {
        TTapeSong *song = songs.Song(i);
        QAction *item = windowMenu_->addAction(LiteralMenuText(ToQString(SongTitle(*song))));
        item->setObjectName(QStringLiteral("SongFenster%1").arg(i));
        item->setCheckable(true);
        const bool shown = songWindow_ && &songWindow_->Song() == song;
        item->setChecked(shown);
        anyChecked = anyChecked || shown;
        // The item remembers a position, not a song. After the list changes, an old item could
        // name a different song, and ChangeToSong can only catch a position out of range.
        connect(item, &QAction::triggered, this, [this, i] { ChangeToSong(i); });
    }
    // With no song window shown, the mark goes to the start form's item.
    start->setChecked(!anyChecked);
    MarkMenuAccelerators(*windowMenu_);
}

// ---- Six songs and the save question ----

bool TVanto::AskSaveSong(TTapeSong *song)
{
    if (!song || (!song->Modified && !song->Unsaved))
        return true;
    const std::string text = ReplaceXxx(TranslateE(12183), "<" + SongTitle(*song) + ">");
    const int answer = ShowMessageBox(this, TranslateE(12152), text, 3);
    if (answer == 1)
        return SaveSong(*song);   // a save that failed was shown and counts as Cancel
    // Closing the box is no answer: the song stays.
    return answer == 7;
}

bool TVanto::MakeRoomForSong()
{
    TTapeSongList &songs = session_.Songs();
    auto closeSong = [&](TTapeSong *song) {
        // A refused question or a failed save leaves this song open, and the loop goes on with the
        // next.
        if (!AskSaveSong(song))
            return;
        if (songWindow_ && &songWindow_->Song() == song)
            songWindow_->StoreViewState(true);
        CloseSong(song);
    };
    int others = 0;
    for (int i = songs.Count() - 1; i >= 0; --i) {
        if (favourites_.FromFavourites(*songs.Song(i)))
            closeSong(songs.Song(i));
        else
            ++others;
    }
    // Asked once for all songs that are not from the favourites, and only if there are some. Any
    // answer but 1 keeps them; after 1, each changed song still has its own save question.
    if (others > 0 && ShowMessageBoxById(this, 12152, 12171, 4) == 1) {
        for (int i = songs.Count() - 1; i >= 0; --i)
            if (!favourites_.FromFavourites(*songs.Song(i)))
                closeSong(songs.Song(i));
    }
    RebuildWindowMenu();
    if (songs.Count() < MaxOpenSongs)
        return true;
    ShowMessageBoxById(this, 12150, 12170, 0);
    return false;
}

// ---- Buttons and the start form's commands ----

void TVanto::CloseBttnClick()
{
    if (startForm_) {
        close();
        return;
    }
    if (songWindow_ && songWindow_->Playing()) {
        StopPlayback();
        return;
    }
    if (songWindow_) {
        TTapeSong *song = &songWindow_->Song();
        // Stored before the question, so that a save chosen there happens after the view state has
        // been brought up to date.
        songWindow_->StoreViewState(true);
        if (AskSaveSong(song)) {
            // Set until the next song or the start form is up. A refused save question never gets
            // this far, and the song simply stays shown.
            switching_ = true;
            FocusMainPanel();
            CloseSong(song);
            TTapeSongList &songs = session_.Songs();
            if (songs.Count() == 0) {
                ShowStartForm();
            } else {
                const int index = songs.CurrentIndex;
                ChangeToSong(index < 0 || index >= songs.Count() ? 0 : index);
            }
            switching_ = false;
            RebuildWindowMenu();
        }
    }
    // Reached with neither a song nor the start form up, the button brings the start form, so the
    // client area is not left without either.
    if (!songWindow_ && !startForm_)
        ShowStartForm();
}

void TVanto::StartBttnClick()
{
    if (session_.Songs().Count() > 1) {
        TC2_SpeedBttn *button = buttons_.at("StartBttn");
        // Rebuilt just before it opens, so the positions in its items match the list. The menu
        // opens at the lower right corner of the button.
        RebuildWindowMenu();
        windowMenu_->popup(button->mapToGlobal(QPoint(button->width(), button->height())));
        return;
    }
    if (startForm_)
        ChangeToSong(0);
    else if (songWindow_)
        ShowStartForm();
}

void TVanto::SongschliessenClick()
{
    if (songWindow_)
        CloseBttnClick();
    // Checked after the close and not instead of it: the command goes off only when no song took
    // the place of the closed one.
    if (!songWindow_)
        Enable("Songschliessen", false);
}

void TVanto::WMStartCommand(int code, intptr_t argument)
{
    // The last file is read before anything closes the start form.
    const TAuswahlForm *form = startForm_ ? startForm_->findChild<TAuswahlForm *>() : nullptr;
    // Copied out as a string, since the form may be deleted by what follows. It stays empty for
    // other codes or without a start form, and command 2 then opens nothing.
    const std::string last = code == 2 && form ? form->LastFileName() : std::string();
    switch (code) {
    case 0: NewBttnClick(); break;
    case 1: SongLadenClick(); break;
    case 2:
        if (!last.empty())
            OpenFile(last);
        break;
    case 3: OpenTemplateOrLayout(); break;
    case 5:
        // The range is checked before the cast to int. On a 64-bit system 4294967296 would
        // otherwise be cut to 0 and show the first song.
        if (argument >= 0 && argument < session_.Songs().Count())
            ChangeToSong(int(argument));
        break;
    default: break;
    }
}

// ---- What the song window asks of the main window ----

void TVanto::SetCaption(const std::string &title)
{
    setWindowTitle(ToQString(Translate(1000, "Sonavia") + " - " + title));
}

int32_t TVanto::PlayPosition() const
{
    return SeqGetPosition();
}

void TVanto::LocatePlayer(TTapeSong &song, int32_t tick)
{
    (void)song;
    // Without a MIDI engine the request is dropped. The position belongs to the one sequencer, so
    // the song plays no part.
    if (MidiEngine())
        SeqLocate(tick, nullptr);
}

bool TVanto::ClipHolds(TClipKind kind) const
{
    // Each kind has its own clipboard, and a missing one counts as empty. For song bars and part
    // ranges a length alone is not enough: a clip of bars without content gives false.
    switch (kind) {
    case TClipKind::SongBars:
        return SongBarsClipboard && SongBarsClipboard->ClipLength > 0 && SongBarsClipboard->HasContent();
    case TClipKind::PartRange:
        return PartClipboard && PartClipboard->ClipLength > 0 && PartClipboard->ContentCount() > 0;
    case TClipKind::ScoreBars:
        return TrackRangeClipboard && TrackRangeClipboard->HasContent();
    }
    return false;
}

bool TVanto::CommandEnabled(const std::string &name) const
{
    // A button of that name decides alone; the action is asked only when there is no such button.
    // A name found in neither counts as disabled.
    if (const auto it = buttons_.find(name); it != buttons_.end())
        return it->second->isEnabled();
    const QAction *action = Action(name);
    return action && action->isEnabled();
}

void TVanto::CheckCommand(const std::string &name, bool checked)
{
    if (QAction *action = Action(name)) {
        // Qt shows a check mark only on a checkable action, so this comes first.
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void TVanto::ShowCommand(const std::string &name, bool shown)
{
    if (QAction *action = Action(name))
        action->setVisible(shown);
}

void TVanto::SetCommandCaption(const std::string &name, const std::string &caption)
{
    QAction *action = Action(name);
    if (!action)
        return;
    action->setText(ToQString(caption));
    // The letters of the menus that show the item.
    for (QObject *holder : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(holder))
            MarkMenuAccelerators(*menu);
        else if (qobject_cast<QMenuBar *>(holder))
            MarkAccelerators();
    }
}

std::string TVanto::CommandCaption(const std::string &name) const
{
    const QAction *action = Action(name);
    // Gives the text without its accelerator marks, so it can be compared or shown elsewhere; an
    // unknown name gives an empty string.
    return action ? FromQString(WithoutAccelerators(action->text())) : std::string();
}

void TVanto::SetCommandHint(const std::string &name, const std::string &hint)
{
    // Only buttons take the hint; a command that exists just as a menu action is left as it is.
    if (TC2_SpeedBttn *button = Button(name))
        button->setToolTip(ToQString(hint));
}
