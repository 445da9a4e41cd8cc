/*
 * Searches a folder tree for files by name and lets the user pick from the hits. ScanBttnClick
 * runs ScanForFiles on a worker thread, which shares only stop_, count_ and result_ with the
 * dialog, while a timer shows the running count. A walk that ends by itself and one that StopScan
 * ends both come to ScanFinished, which moves result_ into found_ and the list on the GUI thread.
 * A non-null thread_ marks a walk under way, so it must be cleared there and nowhere earlier. The
 * destructor and done both stop the walk before anything it uses goes away.
 */
#include "shell/dialogs/scanforfilesdlg.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/text2bttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"

#include <QDir>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// ReadSettings centres the window with 326.5 and 250, the halves of these two, so they have to
// change together.
constexpr int ScanMinWidth = 653, ScanMinHeight = 500;
// Names screen readers speak for the folder tree and the list of files found.
constexpr int32_t FoldersText = 17403, FilesFoundText = 17404;

} // namespace

std::string SearchMask(const std::string &typed)
{
    // Without a dot, find gives npos and substr keeps the whole text. "song*.mid" becomes "song*",
    // while ".mid" leaves nothing and so turns into "*".
    const std::string cut = typed.substr(0, typed.find('.'));
    return cut.empty() ? "*" : cut;
}

// Runs on the worker thread, so it works on its arguments alone and touches no widget.
std::vector<std::string> ScanForFiles(const std::string &folder, const std::string &mask, const std::string &extension,
                                      const std::atomic<bool> &stop, std::atomic<int> &count)
{
    std::vector<std::string> found;
    if (folder.empty())
        return found;
    // Pattern and file names are both lowered before the match: mask "So*" with ".MID" gives
    // "so*.mid", which fits "SONG.Mid".
    const std::string pattern = FromQString(ToQString(mask + extension).toLower());
    // Links to folders are not walked (no loops); hidden files and folders count.
    QDirIterator walk(ToQString(folder), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    // The flag is read once per entry, and a stopped walk still returns the paths found so far.
    // Relaxed order is enough because neither atomic hands over other data; the result is read
    // only after the thread has ended.
    while (walk.hasNext() && !stop.load(std::memory_order_relaxed)) {
        walk.next();
        const QString name = walk.fileName().toLower();
        if (MatchWildcard(FromQString(name), pattern)) {
            found.push_back(FromQString(walk.filePath()));
            count.store(int(found.size()), std::memory_order_relaxed);
        }
    }
    return found;
}

// The signals are connected before ReadSettings runs, so the folder it selects in the tree already
// passes through the currentChanged handler.
TScanForFilesDlg::TScanForFilesDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ScanForFilesDlg"));
    ApplyDialogColours(*this);
    setMinimumSize(ScanMinWidth, ScanMinHeight);
    resize(ScanMinWidth, ScanMinHeight);

    Splitter = new QSplitter(this);
    FolderModel = new QFileSystemModel(this);
    FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // The model loads and watches folders only after a root path has been set.
    FolderModel->setRootPath(QStringLiteral("/"));
    FileTreeView = new QTreeView(Splitter);
    FileTreeView->setObjectName(QStringLiteral("FileTreeView"));
    NameForReaders(*FileTreeView, FoldersText);
    FileTreeView->setModel(FolderModel);
    // Column 0 is the name; size, type and date are of no use for choosing a folder.
    for (int column = 1; column < FolderModel->columnCount(); ++column)
        FileTreeView->hideColumn(column);
    FileTreeView->setHeaderHidden(true);
    FileTreeView->setRootIndex(FolderModel->index(QStringLiteral("/")));

    auto *right = new QWidget(Splitter);
    auto *box = new QVBoxLayout(right);
    auto *main = new TC2_WOXGroupBox(right);
    main->setObjectName(QStringLiteral("MainGroupBox"));
    main->SetBorderColor(0x949DA0);
    auto *inside = new QVBoxLayout(main);
    inside->setContentsMargins(10, 22, 10, 10);
    DirEdit = new QLineEdit(main);
    DirEdit->setObjectName(QStringLiteral("DirEdit"));
    DirEdit->setReadOnly(true);
    inside->addWidget(DirEdit);
    // Two types a row, each caption whole.
    auto *types = new QGridLayout;
    static const char *names[4] = {"TSN_RadioBttn", "BSN_RadioBttn", "STY_RadioBttn", "MID_RadioBttn"};
    for (int i = 0; i < 4; ++i) {
        TypeButtons[i] = new TC2_RadioBttn(main);
        TypeButtons[i]->setObjectName(QLatin1String(names[i]));
        TypeButtons[i]->setMinimumSize(90, 20);
        types->addWidget(TypeButtons[i], i / 2, i % 2);
    }
    // FileType needs a checked button even when there is no settings file and ReadSettings returns
    // at once.
    TypeButtons[0]->SetChecked(true);
    inside->addLayout(types);
    MaskLabel = new QLabel(main);
    MaskEdit = new QLineEdit(main);
    MaskEdit->setObjectName(QStringLiteral("MaskEdit"));
    MaskLabel->setBuddy(MaskEdit);
    OptionLabel = new QLabel(main);
    OptionLabel->setWordWrap(true);
    ScanBttn = new TC2_Text2Bttn(main);
    ScanBttn->setObjectName(QStringLiteral("ScanBttn"));
    ScanBttn->setMinimumSize(120, 26);
    nFileFoundLabel = new QLabel(main);
    nFileFoundLabel->setObjectName(QStringLiteral("nFileFoundLabel"));
    for (QWidget *widget : std::initializer_list<QWidget *>{MaskLabel, MaskEdit, OptionLabel, ScanBttn, nFileFoundLabel})
        inside->addWidget(widget);
    box->addWidget(main);
    ListBox = new QListWidget(right);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    NameForReaders(*ListBox, FilesFoundText);
    ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    box->addWidget(ListBox, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OkBttn = new TC2_Text2Bttn(right);
    OkBttn->setObjectName(QStringLiteral("OkBttn"));
    AbortBttn = new TC2_Text2Bttn(right);
    AbortBttn->setObjectName(QStringLiteral("AbortBttn"));
    for (TC2_Text2Bttn *button : {OkBttn, AbortBttn}) {
        button->setMinimumSize(100, 26);
        bottom->addWidget(button);
    }
    box->addLayout(bottom);
    auto *whole = new QVBoxLayout(this);
    whole->addWidget(Splitter);
    OkBttn->setEnabled(false);

    progress_ = new QTimer(this);
    progress_->setInterval(100);
    // Reads the atomic counter ten times a second, so the worker never has to call into the GUI.
    connect(progress_, &QTimer::timeout, this, [this] {
        nFileFoundLabel->setText(searching_ + QStringLiteral(" %1").arg(count_.load()));
    });
    // The selection model is created by setModel, so this connection has to come after it.
    connect(FileTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                folder_ = FolderModel->filePath(current);
                DirEdit->setText(folder_);
            });
    // One button does both jobs; whether a walk is under way decides between start and stop.
    connect(ScanBttn, &TC2_Text2Bttn::OnClick, this, [this] { Scanning() ? StopScan() : ScanBttnClick(); });
    connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
    connect(OkBttn, &TC2_Text2Bttn::OnClick, this, [this] {
        if (!ListBox->selectedItems().isEmpty())
            done(Accepted);
    });
    // 3 is neither Accepted (1) nor Rejected (0), so a caller can tell this button from Escape.
    connect(AbortBttn, &TC2_Text2Bttn::OnClick, this, [this] { done(3); });
    TranslateTexts();
    ReadSettings();
}

// The worker uses stop_, count_ and result_ of this object, so it has to end before they are
// destroyed.
TScanForFilesDlg::~TScanForFilesDlg()
{
    StopScan();
}

void TScanForFilesDlg::TranslateTexts()
{
    setWindowTitle(ToQString(TranslateE(9300)));
    // The ids 9301 to 9304 follow the order of TypeButtons, which is also the order of Extensions.
    for (int i = 0; i < 4; ++i)
        TypeButtons[i]->SetCaption(TranslateE(9301 + i));
    MaskLabel->setText(ToQString(TranslateE(9305)));
    OptionLabel->setText(ToQString(TranslateE(9306)));
    searching_ = ToQString(TranslateE(9307) + "...");
    foundSuffix_ = ToQString(" " + TranslateE(9308));
    nothing_ = ToQString(TranslateE(9309));
    ScanBttn->SetCaption(TranslateE(9310));
    OkBttn->SetCaption(TranslateE(9311));
    AbortBttn->SetCaption(TranslateE(7101));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

void TScanForFilesDlg::ReadSettings()
{
    // Without settings folder_ stays empty until a folder is picked in the tree, and a scan before
    // that only shows nothing_.
    if (!SettingsFile)
        return;
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // The offset is half the screen less half the minimum size: 1920 by 1080 gives 634 (633.5
    // rounded to even) and 290. A smaller screen stops at 0, so the title bar stays reachable.
    const int left = std::max(0, int(std::nearbyint(screen.width() / 2.0 - 326.5)));
    const int top = std::max(0, int(std::nearbyint(screen.height() / 2.0 - 250)));
    const TConfigWindow *placement = GetWindowSetting(*SettingsFile, sidScanPlacement);
    // Only -1 in both fields means that no position is stored; a single -1 is taken as a real
    // coordinate.
    const bool centred = placement->Left == -1 && placement->Top == -1;
    QRect bounds(centred ? left : placement->Left, centred ? top : placement->Top, std::max(ScanMinWidth, placement->Width),
                 std::max(ScanMinHeight, placement->Height));
    // A placement off every screen comes back onto the first one.
    if (!QGuiApplication::screenAt(bounds.center()))
        bounds.moveCenter(screen.center());
    if (placement->Maximized)
        setWindowState(Qt::WindowMaximized);
    else
        setGeometry(bounds);
    // The splitter shares out its real width in the proportion of these two numbers; they need not
    // add up to it.
    Splitter->setSizes({GetIntegerSetting(*SettingsFile, sidScanTreeWidth), 400});
    MaskEdit->setText(ToQString(GetStringSetting(*SettingsFile, sidScanMask)));
    QString folder = ToQString(GetStringSetting(*SettingsFile, sidScanFolder));
    // An empty folder, a bare "c:" or one that no longer exists gives way to the home folder.
    if (folder.isEmpty() || folder.compare(QStringLiteral("c:"), Qt::CaseInsensitive) == 0 || !QDir(folder).exists())
        folder = QDir::homePath();
    SetFolder(folder);
    const int type = GetIntegerSetting(*SettingsFile, sidScanType);
    TypeButtons[type >= 0 && type <= 3 ? type : 0]->SetChecked(true);
    settingsRead_ = true;
}

void TScanForFilesDlg::SetFolder(const QString &folder)
{
    // folder_ and DirEdit are set even if the model has no index for the folder, so a scan works
    // without a tree node. With an index, setCurrentIndex runs the currentChanged handler, which
    // sets both again from the model's path.
    const QModelIndex index = FolderModel->index(folder);
    folder_ = folder;
    DirEdit->setText(folder);
    if (index.isValid()) {
        FileTreeView->setCurrentIndex(index);
        FileTreeView->scrollTo(index);
        FileTreeView->expand(index);
    }
}

int TScanForFilesDlg::FileType() const
{
    for (int i = 0; i < 4; ++i)
        if (TypeButtons[i]->Checked())
            return i;
    return 0;
}

void TScanForFilesDlg::ScanBttnClick()
{
    // This must come before the clearing: ending an old walk fills the list with its partial
    // result.
    StopScan();
    ListBox->clear();
    found_.clear();
    OkBttn->setEnabled(false);
    if (folder_.isEmpty()) {
        nFileFoundLabel->setText(nothing_);
        return;
    }
    const std::string mask = SearchMask(FromQString(MaskEdit->text()));
    // Shows the mask really used, so "intro.mid" turns into "intro", and SaveSettings stores that
    // form.
    MaskEdit->setText(ToQString(mask));
    nFileFoundLabel->setText(searching_);
    // No worker is running at this point, so both can be reset without a race.
    stop_ = false;
    count_ = 0;
    // The lambda gets copies of folder, mask and extension, because the user may click another
    // folder or type while the walk runs.
    const std::string folder = FromQString(folder_);
    const std::string extension = Extensions[FileType()];
    thread_ = QThread::create([this, folder, mask, extension] {
        result_ = ScanForFiles(folder, mask, extension, stop_, count_);
    });
    // A walk stopped by hand has ended already: its late finish must not end the next one.
    connect(thread_, &QThread::finished, this, [this, walk = thread_] {
        if (thread_ == walk)
            ScanFinished();
    });
    ScanBttn->SetCaption(TranslateE(9312));
    progress_->start();
    thread_->start();
}

// Blocks the GUI thread until the worker has returned, then calls ScanFinished directly instead of
// waiting for the queued signal. On return the list already holds what was found.
void TScanForFilesDlg::StopScan()
{
    if (!thread_)
        return;
    stop_ = true;
    thread_->wait();
    ScanFinished();
}

void TScanForFilesDlg::ScanFinished()
{
    if (!thread_)
        return;
    progress_->stop();
    // This can run inside a handler of the thread's own finished signal, so the deletion is left
    // to the event loop.
    thread_->deleteLater();
    thread_ = nullptr;
    // The thread has ended, so result_ belongs to the GUI thread again and can be moved without a
    // lock.
    found_ = std::move(result_);
    result_.clear();
    for (const std::string &path : found_)
        ListBox->addItem(ToQString(path));
    nFileFoundLabel->setText(QString::number(found_.size()) + foundSuffix_);
    ScanBttn->SetCaption(TranslateE(9310));
    UpdateOk();
}

void TScanForFilesDlg::UpdateOk()
{
    OkBttn->setEnabled(!ListBox->selectedItems().isEmpty());
}

void TScanForFilesDlg::AddSelectedToHistory()
{
    if (!FileHistory)
        return;
    // Walks by row because selectedItems promises no row order. The lowest selected row is added
    // last and ends on top: rows 1 and 4 leave row 4 above row 1.
    for (int row = 0; row < ListBox->count(); ++row)
        if (ListBox->item(row)->isSelected())
            FileHistory->AddToTop(FromQString(ListBox->item(row)->text()));
}

void TScanForFilesDlg::SaveSettings()
{
    if (!SettingsFile)
        return;
    // normalGeometry is the size before maximizing, so a maximized window still stores the bounds
    // it should return to.
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    SettingsFile->SetWindow(sidScanPlacement, bounds.x(), bounds.y(), bounds.width(), bounds.height(),
                            windowState() & Qt::WindowMaximized);
    SettingsFile->SetInteger(sidScanTreeWidth, Splitter->sizes().value(0, 251));
    SettingsFile->SetString(sidScanMask, FromQString(MaskEdit->text()));
    SettingsFile->SetString(sidScanFolder, FromQString(folder_));
    SettingsFile->SetInteger(sidScanType, FileType());
}

void TScanForFilesDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FileTreeView->setFocus();
}

void TScanForFilesDlg::keyPressEvent(QKeyEvent *event)
{
    // The first Escape only stops a walk and keeps the dialog with its hits; the next one closes
    // it.
    if (event->key() == Qt::Key_Escape) {
        if (Scanning())
            StopScan();
        else
            done(Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TScanForFilesDlg::done(int result)
{
    StopScan();
    QDialog::done(result);
}
