// The style maker's files: a new style, loading one from the style lists,
// saving in place or into the User folder, and saving under a new name.
#include "styles/windows/stylemaker.h"

#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// An empty first path matches nothing, so a style that has no file yet gets no check mark. The
// absolute paths are compared as text: links are not resolved, and case counts.
bool SameFile(const std::string &a, const std::string &b)
{
    return !a.empty() && QFileInfo(ToQString(a)).absoluteFilePath() == QFileInfo(ToQString(b)).absoluteFilePath();
}

bool HasStyleExtension(const std::string &path)
{
    return QFileInfo(ToQString(path)).suffix().compare(QStringLiteral("sty"), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::string TStyleMakerDlg::UserStyleFolder() const
{
    return services_.DataFolder + "Styles/" + UserStyleFolderName;
}

// Only files directly in the folder count. The file's own directory is compared, so a file one
// level deeper gives a different path and fails.
bool TStyleMakerDlg::InUserFolder(const std::string &path) const
{
    return QFileInfo(ToQString(path)).absolutePath() == QFileInfo(ToQString(UserStyleFolder())).absoluteFilePath();
}

// Origin 3 with an empty FileName marks a style that has never been saved, which SaveStyle sends
// on to SaveStyleAs. Both are set after LoadStyleIntoSong because they belong to workStyle_; the
// local style ends with this call.
void TStyleMakerDlg::NewStyle(uint8_t timeCode)
{
    if (!ConfirmDiscard())
        return;
    TStyleObject style("Noname.stl", timeCode, 1, services_.Rhythms);
    LoadStyleIntoSong(style);
    workStyle_->Origin = 3;
    workStyle_->FileName.clear();
    FillInstrumentList();
    events_->setFocus();
}

// Does not ask about unsaved work itself; PopLoadMenu has done so before its menu opens. An
// exception, a false result and a missing object all end in the same message, before anything has
// been handed over to the song.
bool TStyleMakerDlg::LoadStyle(const std::string &path)
{
    std::unique_ptr<TStyleObject> loaded;
    bool read = false;
    try {
        read = LoadStyleFile(path, loaded, services_.Rhythms);
    } catch (const std::exception &) {
        read = false;
    }
    if (!read || !loaded) {
        Ask(12150, TranslateE(12249), 0);
        return false;
    }
    loaded->FileName = path;
    LoadStyleIntoSong(*loaded);
    FillInstrumentList();
    return true;
}

void TStyleMakerDlg::PopNewMenu()
{
    if (!ConfirmDiscard())
        return;
    QMenu menu(this);
    const std::pair<const char *, uint8_t> items[] = {{"5/4 Style", 5}, {"4/4 Style", 4}, {"3/4 Style", 3},
                                                      {"2/4 Style", 2}, {"6/8 Style", 24}, {"3/8 Style", 21}};
    for (const auto &[caption, code] : items) {
        QAction *action = menu.addAction(QString::fromLatin1(caption));
        // Only 4/4 and 3/4 can be picked; the other entries are shown greyed.
        action->setEnabled(code == 4 || code == 3);
        // A structured binding cannot be captured by a lambda before C++20, so the code is copied
        // into a plain variable.
        const uint8_t timeCode = code;
        connect(action, &QAction::triggered, this, [this, timeCode] { NewStyle(timeCode); });
    }
    menu.exec(newBttn_->mapToGlobal(QPoint(0, newBttn_->height())));
}

void TStyleMakerDlg::PopLoadMenu()
{
    if (!ConfirmDiscard() || !services_.StyleDirs)
        return;
    QMenu menu(this);
    for (const TStyleDir &dir : *services_.StyleDirs) {
        if (dir.IsFile)
            continue;
        // Names are shown as they stand: "&" marks no accelerator.
        QMenu *sub = menu.addMenu(ToQString(dir.Name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        for (const TStyleFile &file : dir.Files) {
            QAction *action = sub->addAction(ToQString(file.Name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            action->setCheckable(true);
            action->setChecked(SameFile(file.FileName, workStyle_->FileName));
            const std::string path = file.FileName;
            connect(action, &QAction::triggered, this, [this, path] { LoadStyle(path); });
        }
    }
    menu.exec(loadBttn_->mapToGlobal(QPoint(0, loadBttn_->height())));
}

// Creates the target folder if needed, then writes. FileName, the label and the save button change
// only after the write has succeeded, so a failure leaves the style tied to its former file.
bool TStyleMakerDlg::WriteStyle(const std::string &path)
{
    try {
        QDir().mkpath(QFileInfo(ToQString(path)).absolutePath());
        SaveStyleFile(path, *workStyle_);
    } catch (const std::exception &error) {
        Ask(12150, error.what(), MessageKindError);
        return false;
    }
    workStyle_->FileName = path;
    styleLabel_->setText(ToQString(TranslateE(9355) + ": " + workStyle_->Name));
    saveBttn_->setEnabled(false);
    return true;
}

// Returns false when the user declines or the write fails. Origin 1 with a file name is written in
// place. Pending edits are taken over first, since WriteStyle stores workStyle_ and not the part
// being edited.
bool TStyleMakerDlg::SaveStyle()
{
    if (patternEdited_)
        TakeOverPart();
    if (workStyle_->Origin == 3 || (workStyle_->Origin == 1 && workStyle_->FileName.empty()))
        return SaveStyleAs();
    if (workStyle_->Origin == 1)
        return WriteStyle(workStyle_->FileName);
    // Not a User style: a copy goes into the User folder under the style's name.
    const std::string path = UserStyleFolder() + "/" + StyleFileNameFor(workStyle_->Name);
    if (QFileInfo::exists(ToQString(path)) &&
        Ask(12152, TranslateE(12178) + " " + path + " " + TranslateE(12179), 4) != 1)
        return false;
    if (!WriteStyle(path))
        return false;
    ListInUserFolder(path);
    return true;
}

// Origin becomes 1 here, which makes the next SaveStyle write in place. A failure to store the
// lists is only reported: the style file has been written by then, and StyleListsChanged is still
// called.
void TStyleMakerDlg::ListInUserFolder(const std::string &path)
{
    workStyle_->Origin = 1;
    AddStyleToUserFolder(services_.StyleDirs, workStyle_->Name, path);
    try {
        SaveStyleDirList(services_.StyleDirs, services_.DataFolder);
    } catch (const std::exception &error) {
        Ask(12150, error.what(), MessageKindError);
    }
    if (services_.StyleListsChanged)
        services_.StyleListsChanged();
}

// Asks until a free name is chosen, an overwrite is confirmed or the choice is cancelled. After a
// refused overwrite, path still holds that choice when the question comes again.
bool TStyleMakerDlg::SaveStyleAs()
{
    if (patternEdited_)
        TakeOverPart();
    std::string path = UserStyleFolder() + "/" + StyleFileNameFor(workStyle_->Name);
    for (;;) {
        bool chosen = false;
        if (services_.ChooseSaveName)
            chosen = services_.ChooseSaveName(this, UserStyleFolder(), path);
        else {
            int32_t filter = 1;
            QDir().mkpath(ToQString(UserStyleFolder()));
            chosen = ShowFileDialog(this, "sty", "Sonavia Style|*.STY", UserStyleFolder(),
                                    TranslateE(12901) + " - Style", path, filter, false, false, false, false);
        }
        if (!chosen || path.empty())
            return false;
        // A different extension is added to, not replaced: groove.stl becomes groove.stl.sty, and
        // the style is then named groove.stl. groove.STY passes as it is. This precedes the
        // existence test, which must see the final name.
        if (!HasStyleExtension(path))
            path += ".sty";
        if (!QFileInfo::exists(ToQString(path)) ||
            Ask(12152, TranslateE(12178) + " " + path + " " + TranslateE(12179), 4) == 1)
            break;
    }
    // The name changes before the write because WriteStyle saves and shows it; the old one is put
    // back if the write fails.
    const std::string oldName = workStyle_->Name;
    workStyle_->Name = FromQString(QFileInfo(ToQString(path)).completeBaseName());
    if (!WriteStyle(path)) {
        workStyle_->Name = oldName;
        return false;
    }
    ListInUserFolder(path);
    return true;
}
