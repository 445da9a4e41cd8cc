#pragma once
// The style manager's working list: the style directory or the favourites
// with the operations of the manager's buttons and drags. Nodes are named by
// their place in the list (entry, and file within a folder), never by their
// texts, so equal or case-different names stay apart.
#include "styles/model/stylefiles.h"

#include <cstdint>
#include <string>

enum TStyleManagerMode : uint8_t { smStyleList = 0, smFavourites = 1, smAddFavourite = 2 };

// A node: an entry of the list (a folder or, in the favourites, a single
// file) and, for a file of a folder, its index there; File -1 for the entry.
struct TStyleNodePos {
    int Entry = -1;
    int File = -1;
    bool Valid() const { return Entry >= 0; }
    bool IsFileOfFolder() const { return Entry >= 0 && File >= 0; }
    bool operator==(const TStyleNodePos &) const = default;
};

// A name that Styles.ini and Favoriten.ini keep: no "=", no line break, not
// opening with "[". A path needs no line break only.
bool StorableEntryName(const std::string &name);
bool StorablePath(const std::string &path);

// What a node shows: a folder its name, a file or a single file its name,
// " ->" and its path.
std::string EntryText(const std::string &name, const std::string &path);

class TStyleManagerList {
public:
    TStyleManagerList(TStyleDirList list, uint8_t mode);

    const TStyleDirList &List() const { return list_; }
    uint8_t Mode() const { return mode_; }
    bool Favourites() const { return mode_ != smStyleList; }

    // The tree shows the style list in list order and the favourites from
    // the last entry to the first (folders first, single files last).
    int EntryOfRow(int row) const;
    // The mapping is its own inverse.
    int RowOfEntry(int entry) const { return EntryOfRow(entry); }
    const TStyleDir *Entry(TStyleNodePos node) const;
    const TStyleFile *File(TStyleNodePos node) const;
    bool IsSingleFile(TStyleNodePos node) const;
    bool IsFolder(TStyleNodePos node) const;
    std::string NodeText(TStyleNodePos node) const;
    int SingleFileCount() const;

    // A folder named name (its Path too): appended to the style list; in the
    // favourites behind the last single file. The folder's node.
    TStyleNodePos NewFolder(const std::string &name);
    // A file at the selected node: before a selected file, at the end of a
    // selected folder; a single file selected in the favourites makes a new
    // single file. Nothing (an invalid node) without a selection.
    TStyleNodePos InsertFile(TStyleNodePos selected, const TStyleFile &file);
    // A folder takes the name as Name and Path; a file or single file both.
    TStyleNodePos Edit(TStyleNodePos node, const std::string &name, const std::string &path);
    // The first folder of the style list and its files stay.
    bool Deletable(TStyleNodePos node) const;
    // Removes the node; keep is a node noted before (the one to select
    // next) and is returned as it stands afterwards (invalid when removed).
    TStyleNodePos Delete(TStyleNodePos node, TStyleNodePos keep);

    // Drags: the first folder of the style list and its files stay put, and
    // the add mode moves nothing.
    bool Draggable(TStyleNodePos node) const;
    // Whether dragged may be dropped on target. An invalid target is the
    // room below the nodes: only a favourite folder's file goes there (it
    // becomes a single file). A drop on the dragged node itself is refused.
    bool CanDrop(TStyleNodePos dragged, TStyleNodePos target) const;
    // The drop: the dragged node goes before the target in the tree, or at
    // the end of a target folder; a single file dropped among folders
    // becomes a file and a file dropped among single files a single file.
    // The dragged node's new place; invalid (nothing changed) when refused.
    TStyleNodePos Drop(TStyleNodePos dragged, TStyleNodePos target);

    // The song (name and full path) added at the selection: before a
    // selected file, at the end of a selected folder, else as a new single
    // file. Its node.
    TStyleNodePos AddSong(TStyleNodePos selected, const std::string &name, const std::string &path);

private:
    // Where a node stands once removed is removed; invalid when it went with it.
    static TStyleNodePos AfterRemoval(TStyleNodePos node, TStyleNodePos removed);
    void Remove(TStyleNodePos node);
    // The list index that puts a new top-level entry directly before the
    // entry's node in the tree.
    int BeforeInTree(int entry) const { return Favourites() ? entry + 1 : entry; }
    TStyleNodePos NewSingleFile(int index, const std::string &name, const std::string &path);

    TStyleDirList list_;
    uint8_t mode_;
};
