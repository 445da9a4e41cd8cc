/*
 * Edits a working copy of a two-level list, entries with files below them, where a node is a pair
 * of indices. Entry and File check the range of a position and give null for one that names
 * nothing; the other methods build on them. Inserting or removing shifts the indices behind the
 * place, so the editing methods return where the node now stands, and positions noted earlier no
 * longer hold. The favourites are shown backwards, so "before" in the tree means a higher index in
 * the list.
 */
#include "styles/model/stylemanagerlist.h"

#include <algorithm>

bool StorablePath(const std::string &path)
{
    // A line break would split the entry into two lines of the saved list.
    return path.find_first_of("\r\n") == std::string::npos;
}

bool StorableEntryName(const std::string &name)
{
    // With a "=" in the name the end of the name would be unclear, and a leading "[" would read
    // back as a folder line. An empty name passes.
    return StorablePath(name) && name.find('=') == std::string::npos && !name.starts_with('[');
}

std::string EntryText(const std::string &name, const std::string &path)
{
    return name + " ->" + path;
}

TStyleManagerList::TStyleManagerList(TStyleDirList list, uint8_t mode) : list_(std::move(list)), mode_(mode) {}

int TStyleManagerList::EntryOfRow(int row) const
{
    if (row < 0 || row >= int(list_.size()))
        return -1;
    // With 5 favourites row 0 is entry 4 and row 4 is entry 0; the same sum leads back from entry
    // to row.
    return Favourites() ? int(list_.size()) - 1 - row : row;
}

const TStyleDir *TStyleManagerList::Entry(TStyleNodePos node) const
{
    // The pointer goes into list_ and holds only until the next insertion or removal.
    return node.Entry >= 0 && node.Entry < int(list_.size()) ? &list_[size_t(node.Entry)] : nullptr;
}

const TStyleFile *TStyleManagerList::File(TStyleNodePos node) const
{
    const TStyleDir *entry = Entry(node);
    // File -1 names the entry itself, so it gives null here even when the entry exists.
    if (!entry || node.File < 0 || node.File >= int(entry->Files.size()))
        return nullptr;
    return &entry->Files[size_t(node.File)];
}

bool TStyleManagerList::IsSingleFile(TStyleNodePos node) const
{
    const TStyleDir *entry = Entry(node);
    return entry && node.File < 0 && entry->IsFile;
}

bool TStyleManagerList::IsFolder(TStyleNodePos node) const
{
    const TStyleDir *entry = Entry(node);
    return entry && node.File < 0 && !entry->IsFile;
}

std::string TStyleManagerList::NodeText(TStyleNodePos node) const
{
    // The file is tried first, because Entry also succeeds for the position of a file and would
    // give the folder's text.
    if (const TStyleFile *file = File(node))
        return EntryText(file->Name, file->FileName);
    const TStyleDir *entry = Entry(node);
    if (!entry)
        return {};
    return entry->IsFile ? EntryText(entry->Name, entry->Path) : entry->Name;
}

int TStyleManagerList::SingleFileCount() const
{
    return int(std::count_if(list_.begin(), list_.end(), [](const TStyleDir &entry) { return entry.IsFile; }));
}

TStyleNodePos TStyleManagerList::NewFolder(const std::string &name)
{
    // Counting serves as the index because single files stand before the folders in the
    // favourites. With 2 single files and 3 folders the new one gets index 2 and shows as the
    // lowest folder, right above the single files.
    const int index = Favourites() ? SingleFileCount() : int(list_.size());
    list_.insert(list_.begin() + index, TStyleDir{name, name, false, {}});
    return {index, -1};
}

TStyleNodePos TStyleManagerList::NewSingleFile(int index, const std::string &name, const std::string &path)
{
    // The index is not checked: it must lie between 0 and the size of the list.
    list_.insert(list_.begin() + index, TStyleDir{name, path, true, {}});
    return {index, -1};
}

TStyleNodePos TStyleManagerList::InsertFile(TStyleNodePos selected, const TStyleFile &file)
{
    if (File(selected)) {
        auto &files = list_[size_t(selected.Entry)].Files;
        // The selected file moves down by one, so its old position now names the new file and is
        // returned as it is.
        files.insert(files.begin() + selected.File, file);
        return selected;
    }
    if (IsFolder(selected)) {
        auto &files = list_[size_t(selected.Entry)].Files;
        files.push_back(file);
        return {selected.Entry, int(files.size()) - 1};
    }
    if (Favourites() && IsSingleFile(selected))
        return NewSingleFile(0, file.Name, file.FileName);
    return {};
}

TStyleNodePos TStyleManagerList::Edit(TStyleNodePos node, const std::string &name, const std::string &path)
{
    if (File(node)) {
        list_[size_t(node.Entry)].Files[size_t(node.File)] = TStyleFile{name, path};
        return node;
    }
    if (!Entry(node))
        return {};
    TStyleDir &entry = list_[size_t(node.Entry)];
    entry.Name = name;
    // A folder's Path follows its name; the path argument is ignored for it.
    entry.Path = entry.IsFile ? path : name;
    return node;
}

bool TStyleManagerList::Deletable(TStyleNodePos node) const
{
    if (!Entry(node) || (node.File >= 0 && !File(node)))
        return false;
    // Only the entry index is tested, which protects the files of entry 0 along with the folder.
    return Favourites() || node.Entry > 0;
}

TStyleNodePos TStyleManagerList::AfterRemoval(TStyleNodePos node, TStyleNodePos removed)
{
    if (!node.Valid())
        return node;
    // With entry 2 removed, entry 5 becomes 4 and entry 1 stays; a file's index within its folder
    // is unchanged. Positions inside the removed entry become invalid.
    if (removed.File < 0) {
        if (node.Entry == removed.Entry)
            return {};
        return {node.Entry > removed.Entry ? node.Entry - 1 : node.Entry, node.File};
    }
    // Removing a file shifts only the later files of the same folder: with file 1 gone, file 3
    // becomes 2.
    if (node.Entry != removed.Entry || node.File < 0 || node.File < removed.File)
        return node;
    if (node.File == removed.File)
        return {};
    return {node.Entry, node.File - 1};
}

void TStyleManagerList::Remove(TStyleNodePos node)
{
    // Nothing is checked here; Delete and Drop test the position first.
    if (node.File >= 0) {
        auto &files = list_[size_t(node.Entry)].Files;
        files.erase(files.begin() + node.File);
    } else {
        list_.erase(list_.begin() + node.Entry);
    }
}

TStyleNodePos TStyleManagerList::Delete(TStyleNodePos node, TStyleNodePos keep)
{
    if (mode_ == smAddFavourite || !Deletable(node))
        return keep;
    Remove(node);
    return AfterRemoval(keep, node);
}

bool TStyleManagerList::Draggable(TStyleNodePos node) const
{
    if (mode_ == smAddFavourite || !Entry(node) || (node.File >= 0 && !File(node)))
        return false;
    return Favourites() || node.Entry > 0;
}

bool TStyleManagerList::CanDrop(TStyleNodePos dragged, TStyleNodePos target) const
{
    if (!Draggable(dragged) || dragged == target)
        return false;
    // Single files carry File -1 like folders, so this test refuses both.
    if (!target.Valid())
        return Favourites() && dragged.File >= 0;
    if (!Entry(target) || (target.File >= 0 && !File(target)))
        return false;
    if (!Favourites()) {
        // The first folder's node takes nothing; a folder goes only before a folder.
        if (target.Entry == 0 && target.File < 0)
            return false;
        return dragged.File >= 0 || target.File < 0;
    }
    if (IsFolder(dragged))
        return IsFolder(target);
    return true;
}

TStyleNodePos TStyleManagerList::Drop(TStyleNodePos dragged, TStyleNodePos target)
{
    if (!CanDrop(dragged, target))
        return {};
    // Copies, since Remove destroys the node and shifts what Entry and File point at.
    const TStyleDir entry = *Entry(dragged);
    const TStyleFile file = File(dragged) ? *File(dragged) : TStyleFile{entry.Name, entry.Path};
    const bool draggedFile = dragged.File >= 0;
    Remove(dragged);
    if (!target.Valid())
        return NewSingleFile(0, file.Name, file.FileName);
    // The removal may have moved the target. In the style list, folder 1 dropped on folder 3 finds
    // it at 2 and is inserted at 2, directly before it. The target cannot vanish with a dragged
    // folder, as CanDrop lets folders go only onto another entry's node.
    target = AfterRemoval(target, dragged);
    auto intoFolder = [&](TStyleNodePos at) -> TStyleNodePos {
        auto &files = list_[size_t(at.Entry)].Files;
        if (at.File < 0) {
            files.push_back(file);
            return {at.Entry, int(files.size()) - 1};
        }
        files.insert(files.begin() + at.File, file);
        return at;
    };
    // Onto a file, or onto a folder: the dragged node becomes a file there.
    if (target.File >= 0 || IsFolder(target)) {
        if (!draggedFile && !entry.IsFile) {
            // A folder before a folder.
            const int index = BeforeInTree(target.Entry);
            // The whole copied entry goes in, so the folder keeps its files.
            list_.insert(list_.begin() + index, entry);
            return {index, -1};
        }
        return intoFolder(target);
    }
    // Onto a single file: a single file before it in the tree.
    const int index = BeforeInTree(target.Entry);
    // In the favourites a target at 1 gives index 2, which shows one row above it.
    if (draggedFile)
        return NewSingleFile(index, file.Name, file.FileName);
    list_.insert(list_.begin() + index, entry);
    return {index, -1};
}

TStyleNodePos TStyleManagerList::AddSong(TStyleNodePos selected, const std::string &name, const std::string &path)
{
    const TStyleFile song{name, path};
    if (File(selected) || IsFolder(selected))
        return InsertFile(selected, song);
    // Index 0 is the bottom row of the favourites tree. This also serves an empty selection.
    return NewSingleFile(0, name, path);
}
