/*
 * Keeps the list of recently opened files and its text form on disk. LoadHistory reads the lines
 * through FileHistoryLineKind, builds one entry per block and checks it against the disk;
 * SaveHistory writes the same blocks back. Dates of files and status values are not stored but
 * worked out again at loading or by RefreshStatus. The path is ConfigFolder and the file name
 * simply joined, so the folder must end with a separator.
 */
#include "foundation/recentfiles.h"

#include "foundation/codepage.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <memory>
#include <vector>

namespace {

constexpr int CheckedEntries = 100;

// The user's long time format without a time-zone name.
QString LongTimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // In Qt's time formats "t" stands for the time zone; simplified then removes the space left
    // behind.
    format.remove('t');
    return format.simplified();
}

std::string DateText(const QDate &date)
{
    return FromQString(QLocale().toString(date, QLocale::ShortFormat));
}

std::string DateTimeText(const QDateTime &moment)
{
    const QLocale locale;
    return FromQString(locale.toString(moment.date(), QLocale::ShortFormat) + " " +
                       locale.toString(moment.time(), LongTimeFormat()));
}

// The modification time of an existing file as text; false when it is missing.
bool FileDateText(const std::string &fileName, std::string &text)
{
    // When the file is missing, text is left untouched, and callers put in their own.
    if (!FileExistsB(fileName))
        return false;
    text = DateTimeText(QFileInfo(ToQString(fileName)).lastModified());
    return true;
}

void CheckOnDisk(TFileItem &item)
{
    if (FileDateText(item.FileName, item.FileDate)) {
        item.Status = fhsExists;
    } else {
        item.FileDate = FileMissingText;
        item.Status = fhsMissing;
    }
}

} // namespace

int FileHistoryLineKind(std::string_view line, std::string &value)
{
    auto afterEquals = [&] {
        // Only the first "=" separates, so a file name that contains "=" stays whole. value is set
        // for kinds 3 and 4 alone.
        const size_t at = line.find('=');
        value = std::string(line.substr(at + 1));
    };
    if (line.find("[Items]") != std::string_view::npos)
        return 1;
    if (line.find("[/Items]") != std::string_view::npos)
        return 2;
    if (line.find("  LastOpenDate=") != std::string_view::npos) {
        afterEquals();
        return 3;
    }
    if (line.find("  FileName=") != std::string_view::npos) {
        afterEquals();
        return 4;
    }
    return 0;
}

void TFileList::LoadHistory()
{
    // The history lives beside the settings (an earlier one is moved there
    // by the start).
    const std::string path = ConfigFolder + std::string(FileHistoryName);
    if (!FileExistsB(path))
        return;
    // Null outside a block, so stray value lines are ignored. A block without its closing line is
    // dropped at the end.
    std::unique_ptr<TFileItem> open;
    int closed = 0;
    for (const std::string &line : ReadTextLines(path)) {
        std::string value;
        switch (FileHistoryLineKind(line, value)) {
        case 1:
            if (!open)
                open = std::make_unique<TFileItem>();
            break;
        case 3:
            if (open)
                open->LastOpenDate = value;
            break;
        case 4:
            if (open)
                open->FileName = value;
            break;
        case 2: {
            if (!open)
                break;
            // Counts closed blocks, including dropped duplicates, so the disk is asked for at most
            // 100 of them.
            if (closed >= CheckedEntries) {
                open->FileDate = FileBeyondLimitText;
                open->Status = fhsBeyondLimit;
            } else {
                CheckOnDisk(*open);
            }
            bool known = false;
            // The first entry with a name wins; as the newest stand first, the later date is kept.
            for (int i = 0; i < Count() && !known; ++i)
                known = Entry(i)->FileName == open->FileName;
            if (!known)
                Add(std::move(open));
            // After Add the pointer is already empty; for a duplicate this frees the entry. Either
            // way the next "[Items]" starts a fresh one.
            open.reset();
            ++closed;
            break;
        }
        default:
            break;
        }
    }
}

void TFileList::SaveHistory() const
{
    // An empty history is no reason to write a file.
    if (Count() == 0 && !QFileInfo::exists(ToQString(ConfigFolder + std::string(FileHistoryName))))
        return;
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        const TFileItem &item = *Entry(i);
        text += "[Items]\r\n";
        text += "  LastOpenDate=" + item.LastOpenDate + "\r\n";
        text += "  FileName=" + item.FileName + "\r\n";
        text += "[/Items]\r\n";
    }
    TFileStream stream(ConfigFolder + std::string(FileHistoryName), TFileStream::Create);
    stream.Write(text.data(), text.size());
    stream.Commit();
}

void TFileList::AddToTop(const std::string &fileName)
{
    // Runs backwards because deleting an entry moves the later ones down.
    for (int i = Count() - 1; i >= 0; --i)
        if (Entry(i)->FileName == fileName)
            DeleteItem(i);
    auto item = std::make_unique<TFileItem>();
    item->FileName = fileName;
    const QDate today = QDate::currentDate();
    // A missing file shows today's date without a time. Status stays fhsNew in both cases until
    // RefreshStatus.
    if (!FileDateText(fileName, item->FileDate))
        item->FileDate = DateText(today);
    item->LastOpenDate = DateText(today);
    Insert(0, std::move(item));
}

void TFileList::RefreshStatus()
{
    // Has no limit of 100, so entries loaded unchecked get their real status here.
    for (int i = 0; i < Count(); ++i)
        CheckOnDisk(*Entry(i));
}

std::string TFileList::FileNameAt(int index) const
{
    return index >= 0 && index < Count() ? Entry(index)->FileName : std::string();
}
