/*
 * Lets the user browse the disk for a song, MIDI, style or MusicXML file and leaves the choice in
 * folder_ and resultName_. Favourites, the tree, the list and a step up all change the tree's
 * current folder, and that change calls ListFolder, which refills entries_. The list widget keeps
 * no copy: it draws and indexes the dialog's entries_ and borders_ directly, so both sides must
 * agree after a refill or a sort. A click in the list shows what the file holds, and OK either
 * enters a folder or closes the dialog with Accepted. Column widths, order, favourites, splitter
 * and placement go through SettingsFile, which may be absent.
 */
#include "shell/dialogs/loaddlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "controls/lists/listboxheader.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/renamedlg.h"
#include "document/files/songfile.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr uint32_t LoadBorderColour = 0x949DA0;
constexpr uint32_t LoadSelectedColour = 0xD8DEE0;
// The longest gap between two keystrokes that still extend the same search text in TypeAhead.
constexpr int TypeAheadPauseMs = 1000;
constexpr int32_t LoadFoldersText = 17403;   // the folder tree's name for screen readers

// Expects an upper-case suffix cut to four characters with its dot, so ".MIDI" arrives as ".MID"
// and counts as 2. The result also serves as the sort key of the type column and as the index of
// the mark's colour; 0 is left to folders, and -1 keeps a file out of the list.
int KindOfExtension(const std::string &ext4)
{
    if (ext4 == ".TSN")
        return 3;
    if (ext4 == ".BSN")
        return 1;
    if (ext4 == ".MID" || ext4 == ".KAR" || ext4 == ".STY" || ext4 == ".XML")
        return 2;
    return -1;
}

// Compares the case-folded names prepared while listing, so "alpha" sorts before "Beta" and
// nothing is folded again during a sort.
bool NameLess(const TMyShellItem &a, const TMyShellItem &b)
{
    return a.Folded < b.Folded;
}

// Decides by probing the file, not by its extension. The header text is written only on success,
// for example "Format:1 nTrack:16 ppQ:480"; on failure the caller's string stays as it was.
bool HoldsMidi(const std::string &path, std::string *header = nullptr)
{
    uint8_t format = 0;
    int64_t length = 0;
    uint16_t tracks = 0, division = 0;
    if (!ProbeMidiFile(path, format, length, tracks, division))
        return false;
    if (header)
        *header = "Format:" + std::to_string(format) + " nTrack:" + std::to_string(tracks) +
                  " ppQ:" + std::to_string(division);
    return true;
}

// Returns an empty text if the file can't be opened, and plain "MusicXML" if no version is found.
std::string MusicXmlVersionText(const std::string &path)
{
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Compiled once and kept. The [^>]* holds the search inside the root tag, so a version
    // attribute of a later element is not taken: <score-partwise version="3.1"> gives "MusicXML
    // 3.1".
    static const QRegularExpression root(QStringLiteral("<score-(partwise|timewise)[^>]*version=\"([^\"]*)\""));
    // The root element stands near the top, so the first 8192 bytes are enough and a large score
    // is not read whole.
    const QRegularExpressionMatch match = root.match(QString::fromUtf8(file.read(8192)));
    return match.hasMatch() ? "MusicXML " + FromQString(match.captured(2)) : std::string("MusicXML");
}

} // namespace

// Builds nine characters in the order owner, group, others, with a dash for a missing right: mode
// 644 gives "rw-r--r--".
std::string PermissionText(QFile::Permissions permissions)
{
    std::string text;
    const std::pair<QFile::Permission, char> bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'}};
    for (auto [bit, letter] : bits)
        text += permissions.testFlag(bit) ? letter : '-';
    return text;
}

// Collects folders and files of a known kind in one pass. Names starting with a dot, folders the
// user can't read and files of other extensions are left out. The caller sorts the result.
std::vector<TMyShellItem> ListLoadableEntries(const QString &folder)
{
    std::vector<TMyShellItem> entries;
    const QDir dir(folder);
    const QFileInfoList found = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    entries.reserve(size_t(found.size()));
    for (const QFileInfo &info : found) {
        TMyShellItem entry;
        entry.Name = FromQString(info.fileName());
        entry.Folded = info.fileName().toCaseFolded();
        entry.FullPath = FromQString(info.absoluteFilePath());
        entry.Time = info.lastModified();
        // Owner, group and other bits come from the stat already made;
        // permissions() would also ask the kernel three times for the user's.
        for (QFile::Permission bit : {QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner, QFile::ReadGroup,
                                      QFile::WriteGroup, QFile::ExeGroup, QFile::ReadOther, QFile::WriteOther,
                                      QFile::ExeOther})
            if (info.permission(bit))
                entry.Attributes |= bit;
        if (info.isDir()) {
            if (info.fileName().startsWith(QLatin1Char('.')) || !info.isReadable())
                continue;
            entry.Kind = 0;
        } else {
            // Takes the suffix from the last dot on, dot included, so "My.Song.mid" gives ".mid";
            // a name without a dot gives an empty suffix and so no kind.
            const QString suffix = info.fileName().contains(QLatin1Char('.'))
                                       ? info.fileName().mid(info.fileName().lastIndexOf(QLatin1Char('.')))
                                       : QString();
            entry.Extension = FromQString(suffix.toUpper().left(4));
            entry.Kind = KindOfExtension(entry.Extension);
            if (entry.Kind < 0 || info.fileName().startsWith(QLatin1Char('.')))
                continue;
            entry.Size = info.size();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Folders come first and run by ascending name whatever the column and direction; only the files
// follow the chosen order.
void SortShellItems(std::vector<TMyShellItem> &entries, int column, bool descending)
{
    std::vector<TMyShellItem> folders, files;
    for (TMyShellItem &entry : entries)
        (entry.Kind == 0 ? folders : files).push_back(std::move(entry));
    std::stable_sort(folders.begin(), folders.end(),
                     NameLess);
    // Descending swaps the two operands instead of negating the result. Equal items then still
    // compare as neither before the other, which std::stable_sort requires, and they keep their
    // order.
    auto before = [&](const TMyShellItem &a, const TMyShellItem &b) {
        switch (column) {
        case 1: return descending ? NameLess(b, a) : NameLess(a, b);
        case 2: return descending ? b.Size < a.Size : a.Size < b.Size;
        // Files of the same kind fall back to the name, which runs backwards too when descending.
        case 3:
            if (a.Kind != b.Kind)
                return descending ? b.Kind < a.Kind : a.Kind < b.Kind;
            return descending ? NameLess(b, a) : NameLess(a, b);
        case 4: return descending ? b.Time < a.Time : a.Time < b.Time;
        // Column 5, the permissions, has no order of its own: nothing is before anything else, so
        // the files stay as they were.
        default: return false;
        }
    };
    std::stable_sort(files.begin(), files.end(), before);
    // The items were moved out above, so the old vector holds only emptied ones and is replaced as
    // a whole.
    entries = std::move(folders);
    for (TMyShellItem &file : files)
        entries.push_back(std::move(file));
}

// Keeps a renamed file loadable. If the entered name has no known type, the old extension is
// appended: "Tune.mid" renamed to "Waltz" becomes "Waltz.mid". An old name without a dot leaves
// the entry as typed.
std::string RenamedFileName(const std::string &oldName, const std::string &entered)
{
    const int32_t type = FileTypeOfName(entered);
    if (type == ftNone) {
        const size_t point = oldName.find_last_of('.');
        return point == std::string::npos ? entered : entered + oldName.substr(point);
    }
    // A known type has its extension taken off and put back in the form belonging to that type; a
    // MIDI style is treated as a plain style here.
    return ForceFileTypeExt(RemoveShortExt(entered), type == ftMidiStyle ? ftStyle : type);
}

// ---- The list ----

TLoadFileList::TLoadFileList(TLoadDlg &dialog, QWidget *parent) : QWidget(parent), dialog_(dialog)
{
    setObjectName(QStringLiteral("WOXFileList"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole exposed area itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Follows the font but never falls below 16 pixels. Painting, hit testing and scrolling all divide
// or multiply by this value, so they must keep using the same one.
int TLoadFileList::ItemHeight() const
{
    return std::max(16, fontMetrics().height() + 3);
}

// Counts whole rows only. The minimum of 1 keeps Page Up and Page Down moving in a very low list.
int TLoadFileList::RowsShown() const
{
    return std::max(1, height() / ItemHeight());
}

// An index out of range clears the selection to -1. Otherwise the list scrolls just far enough to
// show the row: with 10 rows shown from 0, index 12 sets the top to 3. No signal is sent, so
// callers emit Clicked themselves where the info area should follow.
void TLoadFileList::SetCurrentIndex(int index)
{
    const int count = int(dialog_.entries_.size());
    current_ = index >= 0 && index < count ? index : -1;
    if (current_ >= 0) {
        if (current_ < top_)
            top_ = current_;
        else if (current_ >= top_ + RowsShown())
            top_ = current_ - RowsShown() + 1;
    }
    update();
}

// The last entry may be scrolled up to the first row. The inner maximum keeps the range valid for
// an empty list, where the top becomes 0.
void TLoadFileList::SetTopIndex(int index)
{
    top_ = std::clamp(index, 0, std::max(0, int(dialog_.entries_.size()) - 1));
    update();
}

// Draws one row. The values of borders_ are right edges counted from the row's left side, not
// widths, so column two lies between b[0] and b[1], and the fifth column starts at b[3].
void TLoadFileList::DrawItem(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected) const
{
    if (index < 0 || index >= int(dialog_.entries_.size()))
        return;
    const TMyShellItem &entry = dialog_.entries_[size_t(index)];
    const TControlColors colours = ControlColors(this);
    // A dark scheme uses its own highlight colour for the selected row; a light one uses the
    // dialog's soft grey, on which the normal text colour still serves.
    const uint32_t back = selected ? (colours.Dark ? colours.Highlight : LoadSelectedColour) : colours.Base;
    canvas.SetBrush(bsSolid, back);
    canvas.FillRect(rect);
    SetControlFont(canvas, ControlFont(font()), ReadableOn(selected && colours.Dark ? colours.HighlightedText
                                                                                   : colours.Text, back));
    canvas.SetBrush(bsClear, back);
    canvas.SetBkMode(bkTransparent);
    const std::array<int, 4> &b = dialog_.borders_;
    // The text sits 3 pixels above the row's bottom, raised by a third of what the row has beyond
    // 16: a 22 pixel row puts it 5 above.
    const int32_t baseline = rect.Bottom - 3 - (ItemHeight() - 16) / 3;
    const int32_t left = rect.Left;
    // The kind's mark: a folder tab or a note head, in the kind's colour.
    static constexpr uint32_t kindColours[4] = {0x4A9AD8, 0x2E7D32, 0xB0602E, 0x3030B0};
    // The mask keeps the index inside the four colours.
    canvas.SetBrush(bsSolid, kindColours[entry.Kind & 3]);
    canvas.SetPen(psSolid, 1, ReadableOn(colours.Text, back));
    const int32_t mid = (rect.Top + rect.Bottom) / 2;
    if (entry.Kind == 0)
        canvas.Rectangle(left + 3, mid - 5, left + 17, mid + 5);
    else
        canvas.Ellipse(left + 5, mid - 5, left + 15, mid + 5);
    canvas.SetBrush(bsClear, back);
    canvas.SetTextAlign(taLeft | taBaseline);
    // The text starts at 22 and its width comes to b[0] - 22, so a long name is shortened exactly
    // at the column's edge.
    canvas.TextOut(left + 22, baseline, canvas.FitTextToWidth(entry.Name, "..", b[0] - 40 + 18));
    canvas.SetTextAlign(taRight | taBaseline);
    // Sizes are rounded up to whole KB, so 1 byte shows as 1 and 1025 bytes as 2. The cap comes
    // before the cast, so a huge size can't overflow the 32-bit number.
    const std::string size = entry.Kind == 0 ? std::string("<DIR>")
                                              : GroupThousands(int32_t(std::min<int64_t>((entry.Size + 1023) / 1024, INT32_MAX))) + " KB";
    canvas.TextOut(left + b[1] - 5, baseline, size);
    canvas.SetTextAlign(taLeft | taBaseline);
    // One database serves all rows. Matching by extension alone keeps painting from opening each
    // file.
    static QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForFile(ToQString(entry.FullPath), QMimeDatabase::MatchExtension);
    std::string type = mime.isDefault() ? std::string() : FromQString(mime.comment());
    if (type.empty())
        type = entry.Kind == 0 ? std::string() : "???";
    canvas.TextOut(left + b[1] + 4, baseline, canvas.FitTextToWidth(type, "..", b[2] - b[1] - 10));
    canvas.TextOut(left + b[2] + 4, baseline,
                   canvas.FitTextToWidth(FromQString(QLocale().toString(entry.Time, QLocale::ShortFormat)), "..",
                                         b[3] - b[2] - 10));
    canvas.TextOut(left + b[3] + 4, baseline, PermissionText(entry.Attributes));
}

// Draws from top_ downwards until a row would start below the widget, so a partly visible last row
// is drawn too.
void TLoadFileList::paintEvent(QPaintEvent *event)
{
    TVcl_Canvas canvas(this);
    const TControlColors colours = ControlColors(this);
    const QRect area = event->rect();
    canvas.SetBrush(bsSolid, colours.Base);
    // QRect's right and bottom are the last pixels inside, while the rectangle filled here ends
    // one past them.
    canvas.FillRect(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    const int h = ItemHeight();
    for (int row = top_; row < int(dialog_.entries_.size()) && (row - top_) * h < height(); ++row) {
        const int top = (row - top_) * h;
        DrawItem(canvas, row, TRect{0, top, width(), top + h}, row == current_);
    }
    // Without a current row the focus mark goes round the whole list, so keyboard focus stays
    // visible.
    if (hasFocus()) {
        const int top = current_ >= top_ ? (current_ - top_) * h : 0;
        DrawFocusMark(canvas, TRect{0, top, width(), current_ >= 0 ? top + h : height()}, colours.Highlight);
    }
}

// A press below the last entry takes the focus but leaves the selection. Clicked is sent even if
// the row was already current, which reads the file's info again.
void TLoadFileList::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const int row = top_ + int(event->position().y()) / ItemHeight();
    if (row < int(dialog_.entries_.size())) {
        SetCurrentIndex(row);
        emit Clicked();
    }
}

// The first press of the double click has already selected the row, so the comparison with
// current_ filters out clicks below the last entry.
void TLoadFileList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = top_ + int(event->position().y()) / ItemHeight();
    if (row == current_ && row >= 0)
        emit DoubleClicked();
}

// Keys typed within a second build one prefix: "s" then "o" looks for "so", while after a longer
// pause "o" starts afresh. The search runs from the top of the list, so folders are met before
// files, and without a match the selection stays.
void TLoadFileList::TypeAhead(const QString &typed)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    typed_ = now - typedAt_ > TypeAheadPauseMs ? typed : typed_ + typed;
    typedAt_ = now;
    const int count = int(dialog_.entries_.size());
    for (int i = 0; i < count; ++i)
        if (ToQString(dialog_.entries_[size_t(i)].Name).startsWith(typed_, Qt::CaseInsensitive)) {
            SetCurrentIndex(i);
            emit Clicked();
            return;
        }
}

void TLoadFileList::keyPressEvent(QKeyEvent *event)
{
    const int count = int(dialog_.entries_.size());
    int row = current_;
    switch (event->key()) {
    // With nothing selected current_ is -1, so both Up and Down lead to the first row of a filled
    // list.
    case Qt::Key_Up: row = std::max(0, current_ - 1); break;
    case Qt::Key_Down: row = std::min(count - 1, current_ + 1); break;
    case Qt::Key_PageUp: row = std::max(0, current_ - RowsShown()); break;
    case Qt::Key_PageDown: row = std::min(count - 1, current_ + RowsShown()); break;
    case Qt::Key_Home: row = count > 0 ? 0 : -1; break;
    case Qt::Key_End: row = count - 1; break;
    case Qt::Key_Return:
    // These keys act on the dialog directly and return at once, because the call may refill
    // entries_ and make count and row stale.
    case Qt::Key_Enter: dialog_.OkBtnClick(); return;
    case Qt::Key_Backspace: dialog_.GoUp(); return;
    case Qt::Key_F2: dialog_.RenameClick(); return;
    case Qt::Key_Delete: dialog_.DeleteClick(); return;
    case Qt::Key_F10:
        // Shift+F10 opens the menu below the current row, or below the first row if the current
        // one is missing or scrolled off above.
        if (event->modifiers() & Qt::ShiftModifier) {
            const int top = current_ >= top_ ? (current_ - top_) * ItemHeight() : 0;
            dialog_.ShowListMenu(mapToGlobal(QPoint(20, top + ItemHeight())));
            return;
        }
        break;
    default:
        // Keys held with Ctrl or Alt are left alone as shortcuts. What isn't printable either goes
        // to the base class, which passes it on to the dialog; this is how Escape gets there.
        if (!event->text().isEmpty() && event->text()[0].isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            TypeAhead(event->text());
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // An empty list gives -1 for Down and End, which must not count as a move.
    if (row != current_ && row >= 0) {
        SetCurrentIndex(row);
        emit Clicked();
    }
}

// Moves one row per wheel event, whatever the size of its step, and leaves the selection alone
// even if it scrolls out of sight.
void TLoadFileList::wheelEvent(QWheelEvent *event)
{
    SetTopIndex(top_ + (event->angleDelta().y() > 0 ? -1 : 1));
}

void TLoadFileList::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click first selects the row under the pointer, so Rename and Delete act on what was
    // clicked. A menu opened by key keeps the current selection.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const int row = top_ + event->pos().y() / ItemHeight();
        if (row < int(dialog_.entries_.size())) {
            SetCurrentIndex(row);
            emit Clicked();
        }
    }
    dialog_.ShowListMenu(event->globalPos());
}

// Repaints because the focus mark is drawn only while the list has the focus.
void TLoadFileList::focusInEvent(QFocusEvent *)
{
    update();
}

void TLoadFileList::focusOutEvent(QFocusEvent *)
{
    update();
}

// ---- The dialog ----

TLoadDlg::TLoadDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LoadDlg"));
    ApplyDialogColours(*this);

    FolderModel = new QFileSystemModel(this);
    // Limits the tree to folders; files appear only in the list beside it.
    FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FolderModel->setRootPath(QStringLiteral("/"));
    FileTreeView = new QTreeView(this);
    FileTreeView->setObjectName(QStringLiteral("FileTreeView"));
    NameForReaders(*FileTreeView, LoadFoldersText);
    FileTreeView->setModel(FolderModel);
    for (int column = 1; column < FolderModel->columnCount(); ++column)
        FileTreeView->hideColumn(column);
    FileTreeView->setHeaderHidden(true);
    FileTreeView->setRootIndex(FolderModel->index(QStringLiteral("/")));
    FileTreeView->expand(FolderModel->index(QDir::homePath()));
    Splitter = new QWidget(this);
    Splitter->setObjectName(QStringLiteral("SplitterPanel"));
    Splitter->setCursor(Qt::SplitHCursor);
    // The splitter is a plain widget, so its mouse events are caught and turned into a drag in
    // eventFilter.
    Splitter->installEventFilter(this);

    FavoritenGroupBox = new TC2_WOXGroupBox(this);
    FavoritenGroupBox->setObjectName(QStringLiteral("FavoritenGroupBox"));
    for (size_t i = 0; i < FavouriteButtons.size(); ++i) {
        auto *button = new TC2_SpeedBttn(FavoritenGroupBox);
        button->setObjectName(QStringLiteral("Favorit_%1_Button").arg(i + 1));
        button->SetGroupIndex(1);
        button->SetAllowAllUp(true);
        // Favourites are numbered from 1 everywhere outside the arrays, whose index starts at 0.
        connect(button, &TC2_SpeedBttn::OnClick, this, [this, i] { SelectFavourite(int(i) + 1); });
        FavouriteButtons[i] = button;
    }
    ListBoxHeader = new TC2_ListBoxHeader(this);
    ListBoxHeader->setObjectName(QStringLiteral("ListBoxHeader"));
    WOXFileList = new TLoadFileList(*this, this);
    InfoBox = new TC2_WOXGroupBox(this);
    InfoBox->setObjectName(QStringLiteral("InfoBox"));
    FileNameLabel = new QLabel(InfoBox);
    FileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
    LabelTyp = new QLabel(InfoBox);
    LabelTyp->setObjectName(QStringLiteral("LabelTyp"));
    KommentarLabel = new QLabel(InfoBox);
    KommentarLabel->setObjectName(QStringLiteral("KommentarLabel"));
    for (QLabel *label : {FileNameLabel, LabelTyp, KommentarLabel})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OkBtn = new TC2_TextBttn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    AbortBtn = new TC2_TextBttn(this);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    for (TC2_WOXGroupBox *box : {FavoritenGroupBox, InfoBox})
        box->SetBorderColor(LoadBorderColour);

    ListViewMenu = new QMenu(this);
    ListViewMenu->setObjectName(QStringLiteral("ListViewMenu"));

    // Fires for clicks and keys in the tree as well as for setCurrentIndex, so a folder change
    // from code fills the list by the same way.
    connect(FileTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { ListFolder(FolderModel->filePath(current)); });
    connect(WOXFileList, &TLoadFileList::Clicked, this, &TLoadDlg::EntryClicked);
    connect(WOXFileList, &TLoadFileList::DoubleClicked, this, &TLoadDlg::EntryDoubleClicked);
    connect(ListBoxHeader, &TC2_ListBoxHeader::OnMouseUp, this, &TLoadDlg::HeaderMouseUp);
    connect(OkBtn, &TC2_TextBttn::OnClick, this, &TLoadDlg::OkBtnClick);
    connect(AbortBtn, &TC2_TextBttn::OnClick, this, [this] { done(3); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.5.2,a1,a1.5"); });
    setTabOrder(FileTreeView, WOXFileList);
    setTabOrder(WOXFileList, ListBoxHeader);
    setTabOrder(ListBoxHeader, OkBtn);
    setTabOrder(OkBtn, AbortBtn);
    setTabOrder(AbortBtn, HelpBtn);

    // Placement, favourites, columns and order from the settings.
    if (SettingsFile) {
        const TConfigWindow *placement = GetWindowSetting(*SettingsFile, sidOpenPlacement);
        if (placement->Maximized)
            setWindowState(Qt::WindowMaximized);
        else
            setGeometry(placement->Left, placement->Top, placement->Width, placement->Height);
        // The first three favourites get their default folders written into the settings while
        // they still hold the marker "..."; the other three keep the marker until the user sets
        // them.
        for (int n = 1; n <= 3; ++n)
            if (GetStringSetting(*SettingsFile, SettingId(FavouriteIds[size_t(n - 1)])) == "...")
                SettingsFile->SetString(FavouriteIds[size_t(n - 1)], FavouriteFolder(n));
        const int widths[4] = {GetIntegerSetting(*SettingsFile, sidOpenColumn1),
                               GetIntegerSetting(*SettingsFile, sidOpenColumn2),
                               GetIntegerSetting(*SettingsFile, sidOpenColumn3),
                               GetIntegerSetting(*SettingsFile, sidOpenColumn4)};
        // The settings hold column widths, while borders_ holds running right edges: 200, 80, 120
        // and 130 become 200, 280, 400 and 530. The minimum of 20 keeps each column wide enough to
        // grab.
        int edge = 0;
        for (int i = 0; i < 4; ++i)
            borders_[size_t(i)] = edge += std::max(20, widths[i]);
        descending_ = GetBooleanSetting(*SettingsFile, sidOpenDescending);
        sortColumn_ = GetIntegerSetting(*SettingsFile, sidOpenSortColumn);
        // An unknown column from the settings falls back to the name.
        if (sortColumn_ < 1 || sortColumn_ > 5)
            sortColumn_ = 1;
        splitter_ = std::clamp(GetIntegerSetting(*SettingsFile, sidOpenSplitter), 100, 300);
    } else {
        resize(990, 565);
    }
    setMinimumHeight(350);
    // LayoutControls returns at once until this is set, so it can't run on half-built controls.
    // The texts come before the layout because the button width follows the caption of OK.
    layoutReady_ = true;
    TranslateTexts();
    LayoutControls();
}

TLoadDlg::~TLoadDlg() = default;

// Sets all captions and rebuilds the list's menu. It runs again after a favourite changes, so it
// must stay repeatable.
void TLoadDlg::TranslateTexts()
{
    setWindowTitle(ToQString(TranslateE(9500)));
    InfoBox->SetCaption(TranslateE(9506));
    FavoritenGroupBox->SetCaption(Translate(9518, "_Favoriten"));
    // The captions follow the columns (name, size, type, time, permissions), which is why the text
    // numbers are not in sequence.
    ListBoxHeader->Captions = {TranslateE(9501), TranslateE(9503), TranslateE(9502), TranslateE(9504), TranslateE(9505)};
    OkBtn->SetCaption(TranslateE(7100));
    AbortBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    for (size_t i = 0; i < FavouriteButtons.size(); ++i) {
        // The folder's name on the button, its whole path in the tip.
        const std::string folder = SettingsFile ? SettingsFile->GetString(FavouriteIds[i], "...") : std::string("...");
        // A path ending in a slash has no file name, so for it the button shows the whole stored
        // text instead.
        const QString name = QFileInfo(ToQString(folder)).fileName();
        const std::string number = std::to_string(i + 1) + ". ";
        FavouriteButtons[i]->setToolTip(ToQString(number + folder));
        FavouriteButtons[i]->SetCaption(number + (name.isEmpty() ? folder : FromQString(name)));
    }
    // Without this the entries would double each time the texts are set again.
    ListViewMenu->clear();
    auto add = [this](const std::string &text, const char *name, void (TLoadDlg::*slot)()) {
        QAction *action = ListViewMenu->addAction(ToQString(text));
        // The object names are not translated; ShowListMenu finds the rename and delete entries by
        // them.
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(Translate(9519, "_newDir") + "...", "neuerOrdner", &TLoadDlg::NewFolderClick);
    QMenu *favourites = ListViewMenu->addMenu(ToQString(Translate(9520, "_Favorit") + "..."));
    favourites->setObjectName(QStringLiteral("zudenFavoritenMenu"));
    for (int n = 1; n <= 6; ++n) {
        QAction *item = favourites->addAction(
            ToQString(std::to_string(n) + ". / " +
                      (SettingsFile ? SettingsFile->GetString(FavouriteIds[size_t(n - 1)], "...") : std::string("..."))));
        item->setObjectName(QStringLiteral("FavoritNr%1").arg(n));
        connect(item, &QAction::triggered, this, [this, n] { SetFavourite(n); });
    }
    ListViewMenu->addSeparator();
    add(Translate(9521, "_Rename") + "...", "umbenennenMenu", &TLoadDlg::RenameClick);
    add(Translate(9525, "_Delete") + "...", "DeleteMenu", &TLoadDlg::DeleteClick);
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

// Places everything anew from the window's size, the font height and splitter_. It runs on show,
// on resize and at each step of a splitter drag, so it must not depend on earlier positions.
void TLoadDlg::LayoutControls()
{
    if (!layoutReady_)
        return;
    const int W = width(), H = height();
    const int line = fontMetrics().height();
    const int buttonHeight = std::max(26, line + 10);
    const int buttonWidth = std::max(100, OkBtn->sizeHint().width());
    // Room for three stacked buttons with two gaps of 3 pixels, plus 8.
    const int infoHeight = 3 * buttonHeight + 6 + 8;
    Splitter->setGeometry(splitter_, 8, 4, H - 16);
    FileTreeView->setGeometry(8, 8, splitter_ - 12, H - 16);
    const int left = splitter_ + 6;
    const int favouriteHeight = 2 * (line + 12) + 26;
    FavoritenGroupBox->setGeometry(left, 4, W - left - 12, favouriteHeight);
    // The 36 pixels are the two outer margins of 10 and the two gaps of 8 between three columns.
    const int w = (FavoritenGroupBox->width() - 36) / 3;
    // Fills downwards, two to a column: buttons 1 and 2 stand on the left, 3 and 4 in the middle,
    // 5 and 6 on the right.
    for (size_t i = 0; i < FavouriteButtons.size(); ++i)
        FavouriteButtons[i]->setGeometry(10 + int(i / 2) * (w + 8), 20 + int(i % 2) * (line + 12), w, line + 10);
    const int headerTop = favouriteHeight + 10;
    ListBoxHeader->setGeometry(left, headerTop, W - left - 12, line + 10);
    // The header gets copies of the dialog's edges and order. HeaderMouseUp later finds out what
    // the user did by comparing the two.
    ListBoxHeader->Borders = borders_;
    ListBoxHeader->SortColumn = sortColumn_;
    ListBoxHeader->SortFlag = descending_;
    ListBoxHeader->LayoutColumns();
    const int listTop = headerTop + ListBoxHeader->height();
    // In a low window the list keeps 40 pixels, even if it then reaches under the controls below.
    WOXFileList->setGeometry(left, listTop, W - left - 12, std::max(40, H - listTop - infoHeight - 16));
    const int okTop = H - infoHeight - 4;
    OkBtn->setGeometry(W - buttonWidth - 12, okTop, buttonWidth, buttonHeight);
    AbortBtn->setGeometry(OkBtn->x(), okTop + buttonHeight + 3, buttonWidth, buttonHeight);
    HelpBtn->setGeometry(OkBtn->x(), okTop + 2 * (buttonHeight + 3), buttonWidth, buttonHeight);
    InfoBox->setGeometry(left + 4, okTop - 4, OkBtn->x() - left - 14, infoHeight);
    FileNameLabel->setGeometry(10, 20, InfoBox->width() - 20, line + 2);
    LabelTyp->setGeometry(10, 22 + line + 2, InfoBox->width() - 20, line + 2);
    KommentarLabel->setGeometry(10, 24 + 2 * (line + 2), InfoBox->width() - 20, line + 2);
}

// Returns the stored folder, or the default below SongsFolder if the setting is empty or still
// "...". The number must lie in 1 to 6, as it indexes both arrays unchecked. SongsFolder has to
// end in a slash, since the name is simply appended.
std::string TLoadDlg::FavouriteFolder(int number) const
{
    static const char *defaults[6] = {"Songs", "Songs_Midi", "Songs_Band", "Songs", "Songs", "Songs"};
    const std::string stored = SettingsFile ? SettingsFile->GetString(FavouriteIds[size_t(number - 1)], "...") : "...";
    return stored == "..." || stored.empty() ? SongsFolder + defaults[number - 1] : stored;
}

// Remembers the choice for the next opening, shows its button as pressed and goes to its folder. A
// number outside 1 to 6 counts as 1.
void TLoadDlg::SelectFavourite(int number)
{
    if (number < 1 || number > 6)
        number = 1;
    if (SettingsFile)
        SettingsFile->SetInteger(sidOpenFavouriteChosen, number);
    for (size_t i = 0; i < FavouriteButtons.size(); ++i)
        if (int(i) + 1 == number)
            FavouriteButtons[i]->SetDown(true);
    QString folder = ToQString(FavouriteFolder(number));
    // A favourite may point to a folder that has since gone; the home folder takes its place.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    SetTreeFolder(folder);
}

// Makes the folder now listed the favourite of this number, then sets the texts again so that
// button, tip and menu show it.
void TLoadDlg::SetFavourite(int number)
{
    if (current_.isEmpty() || !SettingsFile)
        return;
    SettingsFile->SetString(FavouriteIds[size_t(number - 1)], FromQString(current_));
    TranslateTexts();
}

// Belongs before the dialog is shown, because showEvent reads folder_. The old result is dropped
// so that it can't pass for a new choice.
void TLoadDlg::SetStartFolder(const std::string &folder)
{
    resultName_.clear();
    FileNameLabel->clear();
    folder_ = folder;
}

void TLoadDlg::SetTreeFolder(const QString &folder)
{
    const QModelIndex index = FolderModel->index(folder);
    if (!index.isValid())
        return;   // the tree keeps what it shows
    // If the tree moves to another folder, its signal has already run ListFolder when this call
    // returns.
    FileTreeView->setCurrentIndex(index);
    FileTreeView->scrollTo(index);
    // If the tree already stood on this folder no signal came, so the list is filled here. After a
    // normal change current_ already matches and the folder isn't read twice.
    if (current_ != QDir::cleanPath(folder))
        ListFolder(folder);
}

// Refills entries_ and drops selection and info with it. Pointers from Selected() are invalid
// afterwards. A path that is no folder leaves the old list in place.
void TLoadDlg::ListFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    // Stored absolute and cleaned, since SetTreeFolder compares against this form and other
    // methods append "/" and a name.
    current_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    entries_ = ListLoadableEntries(current_);
    SortShellItems(entries_, sortColumn_, descending_);
    WOXFileList->SetTopIndex(0);
    WOXFileList->SetCurrentIndex(-1);
    ClearInfo();
}

void TLoadDlg::SetSort(int column, bool descending)
{
    sortColumn_ = column;
    descending_ = descending;
    // The path is copied before the sort moves the items; it finds the entry again, as its index
    // may change. With nothing chosen the empty text matches no entry and the index stays -1.
    const std::string chosen = Selected() ? Selected()->FullPath : std::string();
    SortShellItems(entries_, sortColumn_, descending_);
    int index = -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].FullPath == chosen)
            index = int(i);
    WOXFileList->SetCurrentIndex(index);
    // Brings the header into line as well when the new order didn't come from a click on it.
    ListBoxHeader->SortColumn = column;
    ListBoxHeader->SortFlag = descending;
    ListBoxHeader->update();
}

void TLoadDlg::HeaderMouseUp()
{
    // One signal serves both border drags and clicks on a caption. Edges that differ from the
    // dialog's own mean a drag, which must not also change the order.
    if (ListBoxHeader->Borders != borders_) {
        // A dragged border stays until the dialog closes; OK stores it.
        borders_ = ListBoxHeader->Borders;
        WOXFileList->update();
        return;
    }
    if (ListBoxHeader->SortColumn != sortColumn_ || ListBoxHeader->SortFlag != descending_)
        SetSort(ListBoxHeader->SortColumn, ListBoxHeader->SortFlag);
}

// Points into entries_, so the result holds only until the list is refilled or sorted; null means
// nothing is selected.
const TMyShellItem *TLoadDlg::Selected() const
{
    const int index = WOXFileList->CurrentIndex();
    return index >= 0 && index < int(entries_.size()) ? &entries_[size_t(index)] : nullptr;
}

void TLoadDlg::ClearInfo()
{
    FileNameLabel->clear();
    LabelTyp->clear();
    KommentarLabel->clear();
}

// A folder has nothing to show, so the info of the file clicked before is cleared.
void TLoadDlg::EntryClicked()
{
    const TMyShellItem *entry = Selected();
    if (!entry)
        return;
    if (entry->Kind == 0) {
        ClearInfo();
        return;
    }
    ShowFileInfo(*entry);
}

void TLoadDlg::ShowFileInfo(const TMyShellItem &entry)
{
    // The file may have disappeared since the folder was listed.
    if (!QFileInfo(ToQString(entry.FullPath)).isFile()) {
        ShowMessageBoxById(this, 12169, 12252, 0);
        return;
    }
    // Set by a mere click, before OK, so the name alone doesn't prove that the dialog was
    // accepted.
    resultName_ = entry.Name;
    FileNameLabel->setText(ToQString(TranslateE(9517) + ": " + entry.FullPath));
    std::string type, comment, header;
    // The name picks the branch, but MIDI and style files are also probed, so a wrongly named file
    // is shown as such.
    switch (FileTypeOfName(entry.Name)) {
    case ftBandSong: comment = HeaderVersionText(entry.FullPath); break;
    case ftSong: type = "Sonavia Song"; comment = SongFileVersionText(entry.FullPath); break;
    case ftTemplate: type = Translate(15602, "Sonavia Song Template"); comment = SongFileVersionText(entry.FullPath); break;
    case ftMidi:
    case ftKaraoke:
        if (HoldsMidi(entry.FullPath, &header)) {
            type = " (mid/kar)";
            comment = header;
        } else {
            type = "no MIDI File";
            comment = "error";
        }
        break;
    case ftStyle:
    case ftMidiStyle:
        if (HoldsMidi(entry.FullPath, &header)) {
            type = "Yamaha-MIDI-Style (sty)";
            comment = header;
        } else {
            type = " (sty)";
            comment = Translate(15603, "not loadable");
        }
        break;
    case ftMusicXml: type = "MusicXML Song"; comment = MusicXmlVersionText(entry.FullPath); break;
    default: ClearInfo(); return;
    }
    LabelTyp->setText(ToQString(type));
    KommentarLabel->setText(ToQString(comment));
}

void TLoadDlg::EntryDoubleClicked()
{
    OkBtnClick();
}

// Enters a folder or closes with the chosen file; with nothing selected it closes with 3, as Abort
// does.
void TLoadDlg::OkBtnClick()
{
    const TMyShellItem *entry = Selected();
    if (!entry) {
        done(3);
        return;
    }
    // Done before the cases split, so entering a folder stores the column widths and the order
    // too.
    StoreListSettings();
    if (entry->Kind == 0) {
        // A folder is entered, as a double click does.
        SetTreeFolder(ToQString(entry->FullPath));
        return;
    }
    if (!QFileInfo(ToQString(entry->FullPath)).isFile()) {
        ShowMessageBoxById(this, 12169, 12252, 0);
        done(3);
        return;
    }
    resultName_ = entry->Name;
    folder_ = FromQString(current_);
    if (SettingsFile)
        SettingsFile->SetString(sidTrackFileFolder, folder_);
    // The setting above gets the path without a closing slash, while the result carries one for
    // the file name to follow. The root folder already ends in one and gets no second.
    if (folder_.empty() || folder_.back() != '/')
        folder_ += '/';
    switch (FileTypeOfName(entry->Name)) {
    case ftBandSong:
    case ftSong:
    case ftMidi:
    case ftKaraoke:
    case ftTemplate:
    case ftMusicXml: done(Accepted); break;
    case ftStyle:
    case ftMidiStyle:
        // A style file without MIDI data leaves the dialog open; the info area has already marked
        // it as not loadable.
        if (HoldsMidi(entry->FullPath))
            done(Accepted);
        break;
    default: break;
    }
}

// Both style types share one handling by name, so the file is probed on each call to tell which
// one it is.
int32_t TLoadDlg::ResultFileType() const
{
    const int32_t type = FileTypeOfName(resultName_);
    if (type == ftStyle || type == ftMidiStyle)
        return HoldsMidi(ResultPath()) ? ftMidiStyle : ftStyle;
    return type;
}

// Turns the running edges back into widths, the reverse of what the constructor does: 200, 280,
// 400, 530 are stored as 200, 80, 120, 130.
void TLoadDlg::StoreListSettings()
{
    if (!SettingsFile)
        return;
    SettingsFile->SetInteger(sidOpenColumn1, borders_[0]);
    SettingsFile->SetInteger(sidOpenColumn2, borders_[1] - borders_[0]);
    SettingsFile->SetInteger(sidOpenColumn3, borders_[2] - borders_[1]);
    SettingsFile->SetInteger(sidOpenColumn4, borders_[3] - borders_[2]);
    SettingsFile->SetBoolean(sidOpenDescending, descending_);
    SettingsFile->SetInteger(sidOpenSortColumn, sortColumn_);
}

void TLoadDlg::StorePlacement()
{
    if (!SettingsFile)
        return;
    // While maximized the normal bounds are stored, not those that fill the screen.
    const QRect bounds = windowState() & Qt::WindowMaximized ? normalGeometry() : geometry();
    SettingsFile->SetWindow(sidOpenPlacement, bounds.x(), bounds.y(), bounds.width(), bounds.height(),
                            windowState() & Qt::WindowMaximized);
}

// In the root folder cdUp fails and nothing changes.
void TLoadDlg::GoUp()
{
    QDir dir(current_);
    if (dir.cdUp())
        SetTreeFolder(dir.absolutePath());
}

// Rename and Delete need a selected entry; a new folder or a favourite concerns the folder itself
// and stays available.
void TLoadDlg::ShowListMenu(QPoint globalPos)
{
    const bool chosen = Selected() != nullptr;
    for (QAction *action : ListViewMenu->actions())
        if (action->objectName() == QLatin1String("umbenennenMenu") || action->objectName() == QLatin1String("DeleteMenu"))
            action->setEnabled(chosen);
    ListViewMenu->popup(globalPos);
}

// The name goes in as the suggestion and comes back as the answer; on cancel it is untouched. The
// call blocks until the small dialog closes.
bool TLoadDlg::AskName(uint8_t mode, const std::string &prompt, std::string &name)
{
    TRenameDlg dialog(this);
    dialog.Setup(mode, prompt);
    dialog.SetText(name);
    dialog.Edit->selectAll();
    dialog.move(QCursor::pos());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.Text();
    return true;
}

void TLoadDlg::Complain(int32_t textId)
{
    ShowMessageBox(this, TranslateE(12169), TranslateE(textId), 0);
}

void TLoadDlg::NewFolderClick()
{
    if (current_.isEmpty())
        return;
    std::string name = "New";
    if (!AskName(5, Translate(9519, ""), name))
        return;
    const QString path = current_ + QLatin1Char('/') + ToQString(name);
    // Checked ahead of mkdir, so a name already taken gets its own message.
    if (QFileInfo::exists(path)) {
        Complain(9526);
        return;
    }
    if (!QDir().mkdir(path)) {
        // The message depends on whether the parent can be written to, which tells missing rights
        // from other failures.
        Complain(QFileInfo(current_).isWritable() ? 9530 : 9527);
        return;
    }
    SetTreeFolder(path);
}

void TLoadDlg::RenameClick()
{
    const TMyShellItem *entry = Selected();
    if (!entry)
        return;
    // Works on a copy, because the name dialog runs its own event loop and ListFolder below
    // replaces the entries.
    const TMyShellItem chosen = *entry;
    std::string name = chosen.Name;
    if (!AskName(chosen.Kind == 0 ? 6 : 7, Translate(9501, "..") + ":", name))
        return;
    // A folder takes the name as typed; a file goes through RenamedFileName to keep a fitting
    // extension.
    const std::string newName = chosen.Kind == 0 ? name : RenamedFileName(chosen.Name, name);
    const QString parent = QFileInfo(ToQString(chosen.FullPath)).absolutePath();
    const QString target = parent + QLatin1Char('/') + ToQString(newName);
    if (newName == chosen.Name)
        return;
    if (QFileInfo::exists(target) && QString::compare(target, ToQString(chosen.FullPath), Qt::CaseSensitive) != 0) {
        Complain(9526);
        return;
    }
    // Renaming changes the parent folder, so its rights count and not those of the file.
    if (!QFileInfo(parent).isWritable()) {
        Complain(9527);
        return;
    }
    if (!QDir().rename(ToQString(chosen.FullPath), target)) {
        Complain(12233);
        return;
    }
    // A renamed folder is opened at once, which replaces the list of its parent.
    if (chosen.Kind == 0) {
        SetTreeFolder(target);
        return;
    }
    // The new list starts without a selection, so the file is found again by its new name,
    // wherever it now sorts. No Clicked is sent, and the info area stays empty.
    ListFolder(current_);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Name == newName)
            WOXFileList->SetCurrentIndex(int(i));
}

void TLoadDlg::DeleteClick()
{
    const TMyShellItem *entry = Selected();
    if (!entry)
        return;
    // Copied before the question is shown, since entry points into the list.
    const std::string path = entry->FullPath;
    std::string question = TranslateE(9529);
    if (const size_t at = question.find("%1"); at != std::string::npos)
        question.replace(at, 2, entry->Name);
    // Only the answer 1 goes on; any other leaves the entry alone.
    if (ShowMessageBox(this, TranslateE(12152), question, 4) != 1)
        return;
    if (!QFileInfo(QFileInfo(ToQString(path)).absolutePath()).isWritable()) {
        Complain(9527);
        return;
    }
    // Only ever into the trash: without one nothing is deleted.
    if (ShellFileOperation(foDelete, path, "", fofAllowUndo) != ShellOpOk) {
        Complain(9528);
        return;
    }
    // Read before ListFolder resets it. The same index then selects the entry that moved up; after
    // deleting the last of five, min(4, 3) selects the new last one, and an emptied list gives -1.
    const int index = WOXFileList->CurrentIndex();
    ListFolder(current_);
    WOXFileList->SetCurrentIndex(std::min(index, int(entries_.size()) - 1));
}

// A start folder that exists wins over the favourite chosen last. After an OK folder_ holds the
// folder of the result, so showing the dialog again opens there unless SetStartFolder was called.
void TLoadDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    LayoutControls();
    const QString start = ToQString(folder_);
    if (!start.isEmpty() && start != QLatin1String("...") && QFileInfo(start).isDir()) {
        SetTreeFolder(start);
        FileTreeView->setFocus();
    } else {
        SelectFavourite(SettingsFile ? GetIntegerSetting(*SettingsFile, sidOpenFavouriteChosen) : 1);
        WOXFileList->setFocus();
    }
    // Catches the case where the tree didn't know the folder and nothing was listed.
    if (current_.isEmpty())
        ListFolder(QDir::homePath());
    KommentarLabel->clear();
}

// The placement is written at each change of size, so it needs no step on closing.
void TLoadDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
    StorePlacement();
}

void TLoadDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape ends with Rejected, unlike Abort, which ends with 3.
    if (event->key() == Qt::Key_Escape) {
        done(Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TLoadDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Splitter) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Keeps where inside the splitter it was grabbed; a negative value means that no drag
            // is on.
            dragX_ = int(static_cast<QMouseEvent *>(event)->position().x());
            return true;
        }
        if (event->type() == QEvent::MouseMove && dragX_ >= 0 &&
            static_cast<QMouseEvent *>(event)->buttons() == Qt::LeftButton) {
            // The position is relative to the splitter, which moves along, so each difference is
            // only the step since the last layout. Grabbed at 2 and now at 12, a splitter at 200
            // goes to 210, and the pointer is at 2 again. The limits match those used when the
            // setting is read.
            splitter_ = std::clamp(splitter_ + int(static_cast<QMouseEvent *>(event)->position().x()) - dragX_, 100, 300);
            LayoutControls();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && dragX_ >= 0) {
            // The setting is written once at the end of the drag, not at each move.
            dragX_ = -1;
            if (SettingsFile)
                SettingsFile->SetInteger(sidOpenSplitter, splitter_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
