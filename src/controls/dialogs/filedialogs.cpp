/*
 * Runs Qt's file and folder dialogs for callers that use std::string and "description|pattern"
 * filter texts. The filter text becomes Qt name filters, and the same list later turns the user's
 * choice back into an index from 1. The start folder is made or replaced by an existing one above
 * it before the dialog opens. The caller's file name and filter index are written after a
 * confirmed choice, so cancelling needs no undoing.
 */
#include "controls/dialogs/filedialogs.h"

#include "foundation/codepage.h"
#include "foundation/globals.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QStringList CasePatterns(const QString &patterns)
{
    QStringList result;
    for (QString pattern : patterns.split(QRegularExpression("[; ]"), Qt::SkipEmptyParts)) {
        // In Qt "*.*" asks for a dot in the name and would hide files without an extension.
        if (pattern == "*.*")
            pattern = "*";
        // "*.TSN" gives "*.tsn" and "*.TSN"; a pattern without letters such as "*" is the same in
        // both cases and is added once.
        for (const QString &variant : {pattern.toLower(), pattern.toUpper()})
            if (!result.contains(variant))
                result << variant;
    }
    return result;
}

// The description without a trailing "(...)" that lists patterns.
QString PlainDescription(const QString &description)
{
    // The bracket must hold an asterisk: "Songs (*.tsn)" becomes "Songs", while "Songs (old)"
    // stays whole.
    static const QRegularExpression bracketed(R"(\s*\([^()]*\*[^()]*\)\s*$)");
    return QString(description).remove(bracketed).trimmed();
}

// The folder a file dialog starts in. A folder of the songs or the data
// folder not made yet is made for a save into it; otherwise the dialog starts
// in the nearest folder above it that exists.
QString DialogFolder(std::string_view folder, bool saving)
{
    const std::string path(folder);
    if (saving && !QFileInfo(ToQString(path)).exists())
        for (const std::string *own : {&SongsFolder, &DataFolder})
            if (!own->empty() && path.compare(0, own->size(), *own) == 0) {
                try {
                    // The "x" serves as a file name, so that the whole of path is the folder part.
                    // back() is valid because path starts with a folder that is not empty.
                    EnsureFolderOfFile(path + (path.back() == '/' ? "" : "/") + "x");
                } catch (const std::exception &) {
                    // The dialog shows the nearest folder instead.
                }
                break;
            }
    QString shown = QDir::cleanPath(ToQString(path));
    // With just /home/u present, /home/u/songs/new leads to /home/u. At the root the path above is
    // the same again, which ends the loop.
    while (!QFileInfo(shown).isDir()) {
        const QString above = QFileInfo(shown).path();
        if (above == shown)
            break;
        shown = above;
    }
    return shown;
}

} // namespace

QStringList FileDialogNameFilters(std::string_view filter)
{
    const QStringList parts = ToQString(filter).split('|');
    QStringList filters;
    // Takes the parts in pairs: "Songs|*.TSN|All|*.*" gives "Songs (*.tsn *.TSN)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = CasePatterns(parts[i + 1]);
        // A pair without patterns gives no filter, so filter indexes count the filters kept here.
        if (patterns.isEmpty())
            continue;
        const QString description = PlainDescription(parts[i]);
        const QString list = "(" + patterns.join(' ') + ")";
        filters << (description.isEmpty() ? list : description + " " + list);
    }
    return filters;
}

bool ShowFileDialog(QWidget *owner, std::string_view defaultExt, std::string_view filter,
                    std::string_view initialFolder, std::string_view title, std::string &fileName,
                    int32_t &filterIndex, bool mustExist, bool overwritePrompt, bool /*keepCurrentFolder*/,
                    bool open)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
    if (!title.empty())
        dialog.setWindowTitle(ToQString(title));
    if (!defaultExt.empty()) {
        QString suffix = ToQString(defaultExt);
        // Callers may write the extension with or without its dot: ".TSN" and "TSN" both become
        // "tsn".
        while (suffix.startsWith('.'))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix.toLower());
    }
    const QStringList filters = FileDialogNameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // The index counts from 1 and the list from 0; an index out of range leaves the dialog's own
    // selection.
    if (filterIndex > 0 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    if (!initialFolder.empty())
        dialog.setDirectory(DialogFolder(initialFolder, !open));
    if (!fileName.empty())
        dialog.selectFile(ToQString(fileName));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = FromQString(dialog.selectedFiles().constFirst());
    if (!open) {
        // Found by its text in the list given to the dialog; without a match filterIndex keeps its
        // value.
        const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
        if (chosen >= 0)
            filterIndex = int32_t(chosen + 1);
    }
    return true;
}

std::string BrowseForFolder(std::string_view title, std::string_view startFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, ToQString(title), ToQString(startFolder),
                                                             QFileDialog::ShowDirsOnly);
    return FromQString(chosen);
}
