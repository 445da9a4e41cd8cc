#pragma once
// The main window's favourites: the favourites menu from the session's
// favourites, their management in the style manager, and which open songs
// came from them.
#include <set>

class QMenu;
class TTapeSong;
class TVanto;

class TMainFavourites {
public:
    explicit TMainFavourites(TVanto &window) : window_(window) {}

    // The favourites menu from the session's favourites after its fixed
    // items, the last entry first; each opens its file as a favourite. An
    // entry read without "=" is left out.
    void BuildMenu();
    // Manages the favourites (addSong: adds the shown song, which needs one)
    // in the style manager on a copy; OK takes the copy, rebuilds the menu
    // and writes Favoriten.ini, Cancel changes nothing.
    void Edit(bool addSong);

    // Whether the open song was opened as a favourite.
    bool FromFavourites(const TTapeSong &song) const { return fromFavourites_.count(&song) > 0; }
    void MarkOpened(const TTapeSong &song, bool fromFavourites);
    void Forget(const TTapeSong &song) { fromFavourites_.erase(&song); }

private:
    TVanto &window_;
    std::set<const TTapeSong *> fromFavourites_;
};
