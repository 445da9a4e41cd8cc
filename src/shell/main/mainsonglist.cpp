// The main window's open songs: which song is shown, the window menu, the
// close and start buttons, the limit of six open songs and the question
// about unsaved songs.
#include "shell/main/mainsonglist.h"

#include "controls/buttons/speedbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "shell/dialogs/auswahlform.h"
#include "shell/main/mainwindow.h"
#include "shell/main/menuaccel.h"
#include "shell/main/programsession.h"
#include "shell/main/runprogram.h"
#include "shell/main/startpage.h"
#include "shell/song/songwindow.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Moves the main window between a song window and the start form through two pointers, shown_ and
// startForm_: ShowSong and ShowStartForm each put away what the other had up before they set their
// own. windows_ holds the shown window and the hidden ones, so a song that comes back finds its
// old window. A song leaves through CloseSong, which frees its window before the list lets go of
// it. Menu items carry list indexes, so RebuildWindowMenu has to run after the list changes.
constexpr int MaxOpenSongs = 6;
// Every open song has its item: the start form is not the only way to the sixth.
constexpr int WindowMenuSongs = MaxOpenSongs;

std::string SongTitle(const TTapeSong &song)
{
    return FromQString(QFileInfo(ToQString(song.SongName)).fileName());
}

} // namespace

TMainSongList::TMainSongList(TVanto &window, TProgramSession &session) : window_(window), session_(session) {}

// ---- The shown song ----

void TMainSongList::ShowSong(TTapeSong &song, int index, bool bandSplit)
{
    window_.StopPlayback();
    if (startForm_)
        CloseSongWindow(false);
    TTapeSongList &songs = session_.Songs();
    if (shown_) {
        // The current song becomes the one being left, not the one about to show; CloseBttnClick
        // later reads CurrentIndex to choose where to go next.
        songs.SetCurrent(&shown_->Song());
        if (songs.CurrentIndex < 0 && songs.Count() > 0)
            songs.CurrentIndex = 0;
        shown_->StoreToolState();
        shown_->StoreViewState(true);
        HideSongWindow();
    }
    window_.FirstShowFlag = false;
    song.MakeResolutionCurrent();
    // Searches windows_, not shown_, so a song hidden just above, even the same one shown again,
    // gets its window back.
    TSongWindow *window = SongWindowOf(song);
    // A band split loads into the song's view state: its window starts anew.
    if (window && bandSplit) {
        FreeSongWindow(*window);
        window = nullptr;
    }
    window_.Transport().SetPlayStart(0);
    if (window) {
        shown_ = window;
        window->ShowAgain(SongTitle(song));
        window->show();
    } else {
        // MakeSongWindow has to be set by now, as calling an empty std::function throws. The new
        // window enters windows_ and shown_ before AttachSong, so a lookup during the attach finds
        // it.
        window = MakeSongWindow(song, window_.ClientArea());
        windows_.emplace_back(window);
        shown_ = window;
        window_.SetClient(window);
        window->AttachSong(SongTitle(song), bandSplit);
    }
    window_.SetCaption(window->GetTitle());
    // A song from a file shown: among the recent files (an import is
    // there already, by the same absolute path).
    if (const QFileInfo file(ToQString(song.SongName)); file.isAbsolute() && file.isFile())
        window_.AddRecentFile(song.SongName);
    window_.ShowTempo(song.TempoAt(0), false);
    window_.SetMainState(1);
    window_.RebuildScoreMenu(song);
    RebuildWindowMenu();
    // The caller's index has the last word over the marks RebuildWindowMenu has just set. Item 0
    // is the start form, so song index 2 is item 3; a negative index leaves the items unchecked.
    if (windowMenu_) {
        const QList<QAction *> items = windowMenu_->actions();
        for (QAction *item : items)
            item->setChecked(false);
        if (index >= 0 && index + 1 < items.size())
            items[index + 1]->setChecked(true);
    }
    window->FormActivate();
}

void TMainSongList::ShowStartForm()
{
    window_.StopPlayback();
    if (startForm_)
        return;
    if (shown_) {
        session_.Songs().SetCurrent(&shown_->Song());
        shown_->StoreViewState(true);
        HideSongWindow();
    }
    // The page shows the form colour; the start form fills it.
    auto *page = new TStartPage(window_.ClientArea());
    auto *form = new TAuswahlForm(page);
    auto *fill = new QVBoxLayout(page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(form);
    form->SetVersionText(ProgramVersion());
    std::vector<std::string> names;
    for (int i = 0; i < session_.Songs().Count(); ++i)
        names.push_back(SongTitle(*session_.Songs().Song(i)));
    form->SetOpenSongs(std::move(names));
    if (FileHistory && FileHistory->Count() > 0)
        form->SetLastFile(true, FileHistory->LastFileName());
    form->HistoryChanged = [this] { window_.UpdateRecentFilesMenu(); };
    // Queued, because a command can open a song and ShowSong then deletes this form: the call runs
    // from the event loop, after the form has finished emitting.
    QObject::connect(form, &TAuswahlForm::Command, &window_,
                     [this](int code, qintptr argument) { window_.WMStartCommand(code, argument); },
                     Qt::QueuedConnection);
    startForm_ = page;
    window_.SetClient(page);
    window_.FirstShowFlag = false;
    RebuildWindowMenu();
    window_.SetMainState(0);
    window_.setWindowTitle(ToQString(Translate(1000, "Sonavia")));
}

void TMainSongList::CloseSongWindow(bool songWindow)
{
    if (songWindow) {
        if (shown_)
            FreeSongWindow(*shown_);
    } else {
        delete startForm_;
        startForm_ = nullptr;
    }
}

void TMainSongList::HideSongWindow()
{
    // It keeps its views; hidden, it paints nothing and saves its refreshes
    // for when it shows again.
    shown_->hide();
    shown_ = nullptr;
}

// The window leaves shown_ and windows_ before the delete, so nothing that runs during its
// destruction finds it there. Entries whose window is already gone are swept out too. The caller's
// reference is dead afterwards, which is why ShowSong resets its own pointer.
void TMainSongList::FreeSongWindow(TSongWindow &window)
{
    if (shown_ == &window)
        shown_ = nullptr;
    std::erase_if(windows_, [&](const QPointer<TSongWindow> &kept) { return !kept || kept == &window; });
    delete &window;
}

TSongWindow *TMainSongList::SongWindowOf(const TTapeSong &song) const
{
    for (const QPointer<TSongWindow> &window : windows_)
        if (window && &window->Song() == &song)
            return window;
    return nullptr;
}

void TMainSongList::CloseSong(TTapeSong *song)
{
    if (!song)
        return;
    // The window refers to the song through Song(), so it goes before the song does. What is shown
    // next is left to the caller.
    if (TSongWindow *window = SongWindowOf(*song))
        FreeSongWindow(*window);
    window_.Favourites().Forget(*song);
    session_.Songs().CloseSong(song);
}

void TMainSongList::ChangeToSong(int index)
{
    TTapeSongList &songs = session_.Songs();
    if (index < 0 || index >= songs.Count()) {
        ShowStartForm();
        return;
    }
    ShowSong(*songs.Song(index), index, false);
}

// ---- The window menu ----

void TMainSongList::BuildWindowMenu()
{
    windowMenu_ = new QMenu(&window_);
    windowMenu_->setObjectName(QStringLiteral("FensterMenu"));
    // Made once and kept. RebuildWindowMenu gives it its text and relies on finding it at index 0.
    auto *start = windowMenu_->addAction(QString());
    start->setObjectName(QStringLiteral("StartFensterMenu"));
    start->setCheckable(true);
    QObject::connect(start, &QAction::triggered, &window_, [this] { ShowStartForm(); });
}

void TMainSongList::RebuildWindowMenu()
{
    if (!windowMenu_)
        return;
    QList<QAction *> items = windowMenu_->actions();
    // Stops at 1 to spare the start item: with three songs listed, items 3, 2 and 1 go.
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
        const bool shown = shown_ && &shown_->Song() == song;
        item->setChecked(shown);
        anyChecked = anyChecked || shown;
        QObject::connect(item, &QAction::triggered, &window_, [this, i] { ChangeToSong(i); });
    }
    start->setChecked(!anyChecked);
    MarkMenuAccelerators(*windowMenu_);
}

// ---- Six songs and the save question ----

bool TMainSongList::AskSaveSong(TTapeSong *song)
{
    // A song neither Modified nor Unsaved has nothing to lose, so there is no question. Otherwise
    // answer 1 passes on the result of SaveSong, 7 lets the song go unsaved, and other values keep
    // it.
    if (!song || (!song->Modified && !song->Unsaved))
        return true;
    const std::string text = ReplaceXxx(TranslateE(12183), "<" + SongTitle(*song) + ">");
    const int answer = ShowMessageBox(&window_, TranslateE(12152), text, 3);
    if (answer == 1)
        return window_.SaveSong(*song);   // a save that failed was shown and counts as Cancel
    // Closing the box is no answer: the song stays.
    return answer == 7;
}

bool TMainSongList::MakeRoomForSong()
{
    TTapeSongList &songs = session_.Songs();
    auto closeSong = [&](TTapeSong *song) {
        if (!AskSaveSong(song))
            return;
        if (shown_ && &shown_->Song() == song)
            shown_->StoreViewState(true);
        CloseSong(song);
    };
    int others = 0;
    // Backwards, so that closing song i leaves the indexes still to visit as they are. Songs from
    // the favourites are closed without the general question below, though a changed one still
    // goes through AskSaveSong.
    for (int i = songs.Count() - 1; i >= 0; --i) {
        if (window_.Favourites().FromFavourites(*songs.Song(i)))
            closeSong(songs.Song(i));
        else
            ++others;
    }
    if (others > 0 && ShowMessageBoxById(&window_, 12152, 12171, 4) == 1) {
        for (int i = songs.Count() - 1; i >= 0; --i)
            if (!window_.Favourites().FromFavourites(*songs.Song(i)))
                closeSong(songs.Song(i));
    }
    RebuildWindowMenu();
    // The count alone decides, not the answers: with six open, one closed song gives 5 and true,
    // even if the others were kept. The shown song may be among those closed, and nothing takes
    // its place here.
    if (songs.Count() < MaxOpenSongs)
        return true;
    ShowMessageBoxById(&window_, 12150, 12170, 0);
    return false;
}

// ---- Buttons and the start form's commands ----

void TMainSongList::CloseBttnClick()
{
    if (startForm_) {
        window_.close();
        return;
    }
    // During playback the first press only stops it; the next one closes the song.
    if (shown_ && shown_->Playing()) {
        window_.StopPlayback();
        return;
    }
    if (shown_) {
        TTapeSong *song = session_.OwnSong(shown_->Song());
        shown_->StoreViewState(true);
        if (AskSaveSong(song)) {
            switching_ = true;
            window_.FocusMainPanel();
            CloseSong(song);
            TTapeSongList &songs = session_.Songs();
            if (songs.Count() == 0) {
                ShowStartForm();
            } else {
                // The index may no longer fit after the close: 2 with two songs left falls back to
                // song 0.
                const int index = songs.CurrentIndex;
                ChangeToSong(index < 0 || index >= songs.Count() ? 0 : index);
            }
            switching_ = false;
            RebuildWindowMenu();
        }
    }
    if (!shown_ && !startForm_)
        ShowStartForm();
}

void TMainSongList::StartBttnClick()
{
    if (session_.Songs().Count() > 1) {
        TC2_SpeedBttn *button = window_.Button("StartBttn");
        RebuildWindowMenu();
        windowMenu_->popup(button->mapToGlobal(QPoint(button->width(), button->height())));
        return;
    }
    // With one song or none the button toggles. For an empty list index 0 is out of range, so
    // ChangeToSong ends in ShowStartForm, which keeps the form already there.
    if (startForm_)
        ChangeToSong(0);
    else if (shown_)
        ShowStartForm();
}

void TMainSongList::SongschliessenClick()
{
    if (shown_)
        CloseBttnClick();
    // Tested anew rather than as an else, since CloseBttnClick may have changed shown_: after a
    // close that brought up another song this is skipped.
    if (!shown_)
        window_.AskCommandsAgain();
}
