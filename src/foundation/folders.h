#pragma once
// Collecting the files of a folder by a wildcard mask and the file
// operations of the file dialogs. Paths are code-page texts with "/"
// as the separator.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TFolderEntry {
    std::string Path;      // folder + "/" + name
    bool IsFolder = false;
};

// Appends entries of a folder (the list is not cleared). Files whose
// lower-cased name matches the lower-cased mask are added. With withFolders,
// subfolders are added too when foldersWithoutMask is set or their name
// matches. With recurse, every subfolder is walked as soon as it is met,
// depth first, whether it was added or not. Entries of one folder come in
// the order of their names; hidden entries are included, "." and ".." are
// not. A folder reached a second time through a link is not walked again.
// An empty folder name finds nothing.
void FindFilesInFolder(std::vector<TFolderEntry> &list, std::string_view folder, std::string_view mask,
                       bool recurse, bool withFolders, bool foldersWithoutMask);
inline void ScanFolder(std::vector<TFolderEntry> &list, std::string_view folder, std::string_view mask,
                       bool recurse, bool withFolders, bool foldersWithoutMask)
{
    FindFilesInFolder(list, folder, mask, recurse, withFolders, foldersWithoutMask);
}

// Operations and flags of ShellFileOperation.
enum : int32_t { foMove = 1, foCopy = 2, foDelete = 3, foRename = 4 };
enum : int32_t { fofAllowUndo = 0x40 };   // delete into the trash

// Result codes of ShellFileOperation.
enum : int32_t {
    ShellOpOk = 0,
    ShellOpFailed = 1,          // the file system refused the operation
    ShellOpNoSource = 2,        // the source does not exist
    ShellOpTargetExists = 183,  // an existing target is never replaced
    ShellOpUnknown = 0x7C,      // unknown operation code or empty path
};

// Moves, copies (folders with their content), deletes or renames one file or
// folder. Move and copy into an existing folder put the source inside it.
// Delete with fofAllowUndo moves to the trash and fails when there is no
// trash; without it the file or folder is removed for good. Asking the user
// is left to the caller.
int32_t ShellFileOperation(int32_t operation, std::string_view source, std::string_view target, int32_t flags);
