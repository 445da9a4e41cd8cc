/*
 * Searches folders by mask and carries out the move, copy, rename and delete operations of the
 * file dialogs. A search runs through a FolderWalker, which appends to the caller's list while it
 * descends. ShellFileOperation checks the operation code and the source before it branches, so
 * MoveOrCopy, Rename and Delete start from a source that was just found. Existing targets are
 * refused before the file system is changed.
 */
#include "foundation/folders.h"

#include "foundation/codepage.h"
#include "foundation/filetypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <set>

namespace {

// Goes through QString so that letters beyond ASCII are lowered too. Mask and names both pass
// through here, which makes the case-sensitive MatchWildcard ignore case.
std::string LowerText(std::string_view text)
{
    return FromQString(ToQString(text).toLower());
}

// One walker serves one search: visited_ only grows, and list_ refers to the caller's vector,
// which must outlive the walk.
class FolderWalker {
public:
    FolderWalker(std::vector<TFolderEntry> &list, std::string_view mask, bool recurse, bool withFolders,
                 bool foldersWithoutMask)
        : list_(list), mask_(LowerText(mask)), recurse_(recurse), withFolders_(withFolders),
          foldersWithoutMask_(foldersWithoutMask)
    {
    }

    void Walk(std::string folder)
    {
        // back() needs a text that is not empty. FindFilesInFolder returns early for an empty
        // name, and the recursion passes folder + name.
        if (folder.back() != '/')
            folder += '/';
        const QString qFolder = ToQString(folder);
        // The canonical path resolves links, so a link back to a parent folder gives a path
        // already in the set and the recursion ends.
        if (!visited_.insert(QFileInfo(qFolder).canonicalFilePath()).second)
            return;
        const QFileInfoList entries =
            QDir(qFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
        for (const QFileInfo &entry : entries) {
            const std::string name = FromQString(entry.fileName());
            const bool matches = MatchWildcard(LowerText(name), mask_);
            if (!entry.isDir()) {
                if (matches)
                    list_.push_back({folder + name, false});
                continue;
            }
            // Listing a folder and walking it are independent. With the mask "*.mid" a folder
            // "Songs" is listed only under foldersWithoutMask_, but its files are still found when
            // recurse_ is set.
            if (withFolders_ && (foldersWithoutMask_ || matches))
                list_.push_back({folder + name, true});
            if (recurse_)
                Walk(folder + name);
        }
    }

private:
    std::vector<TFolderEntry> &list_;
    std::string mask_;
    bool recurse_, withFolders_, foldersWithoutMask_;
    std::set<QString> visited_;
};

// A link is made anew instead of copying what it points to. The first failure ends the whole copy,
// and what was copied until then stays in the target.
bool CopyRecursively(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), target);
    if (!info.isDir())
        return QFile::copy(source, target);
    if (!QDir().mkdir(target))
        return false;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        if (!CopyRecursively(entry.filePath(), target + '/' + entry.fileName()))
            return false;
    return true;
}

// exists() follows links and is false for a link whose target is gone; the second test makes such
// a link count as a taken name and as a valid source.
bool PathExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Where a move or copy puts the source: inside an existing target folder,
// otherwise at the target path itself.
QString DestinationOf(const QString &source, const QString &target)
{
    if (QFileInfo(target).isDir())
        return target + '/' + QFileInfo(source).fileName();
    return target;
}

// Moving "/a/x.mid" to the existing folder "/b" aims at "/b/x.mid"; if that path is taken, nothing
// is touched.
int32_t MoveOrCopy(int32_t operation, const QString &source, const QString &target)
{
    if (target.isEmpty())
        return ShellOpUnknown;
    const QString destination = DestinationOf(source, target);
    if (PathExists(destination))
        return ShellOpTargetExists;
    // A folder cannot go into itself.
    const QString sourcePath = QFileInfo(source).absoluteFilePath();
    // The added "/" keeps "/a/song2" from being taken for a path inside "/a/song".
    if (QFileInfo(destination).absoluteFilePath().startsWith(sourcePath + '/'))
        return ShellOpFailed;
    bool ok;
    if (operation == foCopy)
        ok = CopyRecursively(source, destination);
    else
        ok = QFileInfo(source).isDir() ? QDir().rename(source, destination) : QFile::rename(source, destination);
    return ok ? ShellOpOk : ShellOpFailed;
}

// Unlike a move, an existing folder as the target is a collision here and not a place to put the
// source into. The name "b.mid" for "/songs/a.mid" gives "/songs/b.mid".
int32_t Rename(const QString &source, const QString &target)
{
    if (target.isEmpty())
        return ShellOpUnknown;
    // A bare name renames within the source's folder.
    const QString destination =
        target.contains('/') ? target : QFileInfo(source).absolutePath() + '/' + target;
    if (PathExists(destination))
        return ShellOpTargetExists;
    return QDir().rename(source, destination) ? ShellOpOk : ShellOpFailed;
}

// Moves a file or folder to the user's trash. The trash's parent folder is
// made first: without it the platform can fall back to a trash relative to
// the current folder, and such a result is undone.
bool MoveToTrash(const QString &source)
{
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    if (!QFile::moveToTrash(source, &inTrash))
        return false;
    if (QDir::isAbsolutePath(inTrash))
        return true;
    QDir().rename(inTrash, source);
    return false;
}

int32_t Delete(const QString &source, int32_t flags)
{
    if (flags & fofAllowUndo)
        return MoveToTrash(source) ? ShellOpOk : ShellOpFailed;
    const QFileInfo info(source);
    // A link to a folder is removed as a single file. Treating it as a folder would empty the
    // folder it points to.
    const bool ok = info.isDir() && !info.isSymLink() ? QDir(source).removeRecursively() : QFile::remove(source);
    return ok ? ShellOpOk : ShellOpFailed;
}

} // namespace

void FindFilesInFolder(std::vector<TFolderEntry> &list, std::string_view folder, std::string_view mask,
                       bool recurse, bool withFolders, bool foldersWithoutMask)
{
    if (folder.empty())
        return;
    // The walker lives for this call only, so the next search may walk the same folders again.
    FolderWalker(list, mask, recurse, withFolders, foldersWithoutMask).Walk(std::string(folder));
}

int32_t ShellFileOperation(int32_t operation, std::string_view source, std::string_view target, int32_t flags)
{
    if (source.empty())
        return ShellOpUnknown;
    const QString qSource = ToQString(source);
    const QString qTarget = ToQString(target);
    if (operation < foMove || operation > foRename)
        return ShellOpUnknown;
    if (!PathExists(qSource))
        return ShellOpNoSource;
    switch (operation) {
    case foMove:
    case foCopy:
        return MoveOrCopy(operation, qSource, qTarget);
    case foRename:
        return Rename(qSource, qTarget);
    default:
        return Delete(qSource, flags);
    }
}
