#include "shell/main/mainfavourites.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/translate.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"
#include "shell/song/songwindow.h"
#include "styles/model/stylefiles.h"

#include <QAction>
#include <QMenu>

#include <exception>
#include <memory>

namespace {

// The fixed items of the favourites menu: add, manage and the separator.
constexpr int FixedFavouriteItems = 3;

bool ReadableFavourite(const std::string &name)
{
    return !name.starts_with(BadStyleEntryPrefix);
}

// The full path of the song to add. An imported file's song is named by the
// file alone; the recent files hold the path it was read from.
std::string FavouriteSongPath(const std::string &songName)
{
    if (songName.find('/') != std::string::npos || !FileHistory)
        return songName;
    for (int i = 0; i < FileHistory->Count(); ++i) {
        const std::string path = FileHistory->FileNameAt(i);
        if (path.size() > songName.size() && path.ends_with("/" + songName))
            return path;
    }
    return songName;
}

} // namespace

void TMainFavourites::BuildMenu()
{
    QMenu *menu = window_.Menu("FavoritenMenu");
    const QList<QAction *> items = menu->actions();
    for (qsizetype i = FixedFavouriteItems; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        // A folder's item belongs to its submenu and goes with it.
        if (QMenu *folder = items[i]->menu())
            delete folder;
        else
            delete items[i];
    }
    const TStyleDirList *list = window_.Session().FavouritesList().get();
    if (!list)
        return;
    // The names keep their own accelerator marks; the menu adds none.
    auto addItem = [this](QMenu &to, const std::string &name, const std::string &path) {
        auto *action = to.addAction(ToQString(name));
        action->setProperty("manualAccelerators", true);
        action->setObjectName(QStringLiteral("Favourite"));
        QObject::connect(action, &QAction::triggered, &window_, [this, path] { window_.OpenFile(path, true); });
    };
    // The last entry comes first.
    for (auto entry = list->rbegin(); entry != list->rend(); ++entry) {
        if (!ReadableFavourite(entry->Name))
            continue;
        if (entry->IsFile) {
            addItem(*menu, entry->Name, entry->Path);
            continue;
        }
        auto *folder = new QMenu(ToQString(entry->Name), menu);
        folder->menuAction()->setProperty("manualAccelerators", true);
        folder->menuAction()->setObjectName(QStringLiteral("FavouriteFolder"));
        for (const TStyleFile &file : entry->Files)
            if (ReadableFavourite(file.Name))
                addItem(*folder, file.Name, file.FileName);
        menu->addMenu(folder);
    }
}

void TMainFavourites::Edit(bool addSong)
{
    TSongWindow *song = window_.SongWindow();
    if (addSong && !song) {
        ShowMessageBoxById(&window_, 12150, 12182, 0);
        return;
    }
    if (!window_.StyleManager)
        return;
    std::unique_ptr<TStyleDirList> &favourites = window_.Session().FavouritesList();
    // The manager works on a copy: Cancel leaves the favourites as they were.
    TStyleDirList working = favourites ? *favourites : TStyleDirList();
    if (!window_.StyleManager(addSong ? 2 : 1, working, addSong ? FavouriteSongPath(song->Song().SongName) : std::string()))
        return;
    favourites = std::make_unique<TStyleDirList>(std::move(working));
    BuildMenu();
    try {
        SaveFavourites(favourites.get(), DataFolder);
    } catch (const std::exception &error) {
        ShowMessageBox(&window_, Translate(1000, "Sonavia"), Utf8ToCodePage(error.what()), 0);
    }
}

void TMainFavourites::MarkOpened(const TTapeSong &song, bool fromFavourites)
{
    if (fromFavourites)
        fromFavourites_.insert(&song);
    else
        fromFavourites_.erase(&song);
}
