/*
 * Finds the program's library and definition files and copies the ones the user checks into one
 * folder. BackupFileRows gives each file with the places it may lie in, and the dialog's
 * constructor settles each row on one path and notes whether a file is there. From then on the
 * list, rows_, paths_ and present_ run in parallel, so one row number indexes all four. OKBtnClick
 * walks the list, passes each checked row to CopyFileOver, and ends the dialog only when no copy
 * failed and the user did not stop.
 */
#include "shell/dialogs/backupdlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "notation/helplines.h"
#include "notation/midimapini.h"
#include "notation/pickpatterns.h"
#include "notation/tabtunings.h"
#include "song/instruments/metalib.h"
#include "styles/model/stylefiles.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace {

// Settings of the chord-symbol libraries' files; empty: the data folder's.
constexpr int32_t BackupGuitarLibraryId = 1443;
constexpr int32_t BackupUkuleleLibraryId = 1447;

// An absent settings file and an empty stored value both give the fallback, so the caller gets the
// default path in either case.
std::string StoredPath(int32_t id, const std::string &fallback)
{
    const std::string stored = SettingsFile ? SettingsFile->GetString(id, std::string()) : std::string();
    return stored.empty() ? fallback : stored;
}

// Keeps only the last part of the path, so a library the user stored elsewhere is listed under its
// own file name.
std::string FileNameOf(const std::string &path)
{
    return FromQString(QFileInfo(ToQString(path)).fileName());
}

} // namespace

// Folder strings must end with their separator, since file names are appended to them directly.
// The folders and settings are read at the moment of the call; rows built earlier do not follow
// later changes.
std::vector<TBackupRow> BackupFileRows()
{
    const std::string &data = DataFolder, &settings = ConfigFolder;
    std::string library = SettingsFile ? GetStringSetting(*SettingsFile, sidInstrLibFile) : std::string();
    // Four dots count as no library chosen, just like an empty setting; without this they would be
    // taken for a file name.
    if (library == "....")
        library.clear();
    // This default lies in AppDataFolder, while the macro and chord libraries below fall back to
    // the data folder.
    const std::string libraryPath = library.empty() ? AppDataFolder + "FirstLibrary.lbr" : library;
    const std::string macros = StoredPath(sidMacroLibraryFile, data + "Macros.ini");
    const std::string guitar = StoredPath(BackupGuitarLibraryId, data + "GitLib.glb");
    const std::string ukulele = StoredPath(BackupUkuleleLibraryId, data + "Ukulele.glb");
    // Where a row has two places their order decides: with a favourites file in both the data and
    // the settings folder, the one in the data folder is backed up.
    return {
        {FileNameOf(libraryPath), 7860, "Device library for MIDI in and out", {libraryPath}},
        {"Vanto7.cfd", 7861, "Settings of the program", {settings + "Vanto7.cfd"}},
        {FileNameOf(guitar), 7862, "Guitar chord symbol library", {guitar}},
        {FileNameOf(ukulele), 7863, "Ukulele chord symbol library", {ukulele}},
        {FavouritesFileName, 7864, "Favourites chosen by the user", {data + FavouritesFileName, settings + FavouritesFileName}},
        {std::string(FileHistoryName), 7865, "Files opened last",
         {settings + std::string(FileHistoryName)}},
        {"Layout.ini", 7866, "Layouts of the user", {data + "Layout.ini"}},
        {MidiMapFileName, 7867, "Drum map library", {data + MidiMapFileName}},
        {FileNameOf(macros), 7868, "Graphic symbols made by the user", {macros}},
        {"HarmonicaMap.ini", 7869, "Accordion map library", {data + "HarmonicaMap.ini"}},
        {HelpLineFileName, 7870, "Help-line layouts of the user", {data + HelpLineFileName}},
        {TabSetFileName, 7871, "Guitar tablature library", {data + TabSetFileName}},
        {StyleDirFileName, 7872, "Links to every installed style", {data + StyleDirFileName}},
        {GuitarPicksFileName, 7873, "Guitar pick pattern library", {data + GuitarPicksFileName}},
        {"Ventil.ini", 7874, "Definitions of the valve and bellows generator", {data + "Ventil.ini"}},
        {"FreeTrackText.ini", 7875, "Free track text library", {data + "FreeTrackText.ini"}},
        {MetaLibraryFileName, 7876, "Meta event library", {data + MetaLibraryFileName}},
        {"Keyboard.ini", 7877, "Definitions of note entry from the computer keyboard",
         {data + "Keyboard.ini", ProgramFolder + "Keyboard.ini"}},
    };
}

// The rows are resolved once, here. A file that appears or vanishes while the dialog is open does
// not change its row; a vanished one is reported when the copy cannot open it.
TSaveRestoreDlg::TSaveRestoreDlg(std::vector<TBackupRow> rows, QWidget *owner) : QDialog(owner), rows_(std::move(rows))
{
    setObjectName(QStringLiteral("SaveRestoreDlg"));
    ApplyDialogColours(*this);
    setFixedSize(560, 420);
    C2_WOXGroupBox1 = new TC2_WOXGroupBox(this);
    C2_WOXGroupBox1->SetBorderColor(9739680);
    C2_WOXGroupBox1->setGeometry(8, 8, 544, 280);
    FileList = new QListWidget(C2_WOXGroupBox1);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setGeometry(12, 24, 240, 244);
    FileMemo = new QPlainTextEdit(C2_WOXGroupBox1);
    FileMemo->setObjectName(QStringLiteral("FileMemo"));
    FileMemo->setReadOnly(true);
    FileMemo->setGeometry(262, 24, 270, 206);
    // Cream, as the description box is; dark desktops keep their own base.
    if (palette().color(QPalette::Window).lightness() >= 128) {
        QPalette cream = FileMemo->palette();
        cream.setColor(QPalette::Base, QColor(255, 251, 240));
        cream.setColor(QPalette::Text, Qt::black);
        FileMemo->setPalette(cream);
    }
    C2_TextBttn1 = new TC2_TextBttn(C2_WOXGroupBox1);
    C2_TextBttn1->setObjectName(QStringLiteral("C2_TextBttn1"));
    C2_TextBttn1->setGeometry(262, 240, 120, 28);

    C2_WOXGroupBox2 = new TC2_WOXGroupBox(this);
    C2_WOXGroupBox2->SetBorderColor(9739680);
    C2_WOXGroupBox2->setGeometry(8, 296, 544, 76);
    Label1 = new QLabel(C2_WOXGroupBox2);
    Label1->setGeometry(12, 26, 60, 20);
    StaticText1 = new QLabel(C2_WOXGroupBox2);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(76, 26, 300, 20);
    StaticText1->setFrameShape(QFrame::StyledPanel);
    C2_BitBttn1 = new TC2_TextBttn(C2_WOXGroupBox2);
    C2_BitBttn1->setObjectName(QStringLiteral("C2_BitBttn1"));
    C2_BitBttn1->setGeometry(382, 22, 36, 28);
    C2_BitBttn1->SetCaption("...");
    OKBtn = new TC2_TextBttn(C2_WOXGroupBox2);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(426, 22, 106, 28);

    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(362, 382, 92, 28);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(460, 382, 92, 28);

    // Each pass appends exactly one entry to paths_, one to present_ and one item to the list, for
    // missing files too. Skipping or sorting items would make the row numbers point at the wrong
    // file.
    for (const TBackupRow &row : rows_) {
        // The first place is the path shown when no file is found; a row without places gets an
        // empty path and counts as missing.
        std::string path = row.Places.empty() ? std::string() : row.Places.front();
        bool present = false;
        for (const std::string &place : row.Places)
            if (QFileInfo(ToQString(place)).isFile()) {
                // The first hit wins and ends the search: if only the second of two places holds
                // the file, the path becomes that second one.
                path = place;
                present = true;
                break;
            }
        paths_.push_back(path);
        present_.push_back(present);
        // Greyed, yet readable: halfway to the ground, as far as the text still reads.
        const TControlColors colours = ControlColors(FileList->palette());
        const QColor missing = ColorFromWin(ReadableOn(MixColor(colours.Text, colours.Base, 0.5), colours.Base));
        auto *item = new QListWidgetItem(ToQString(row.FileName), FileList);
        if (present) {
            // Only present rows get a check state, and with it a check box.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        } else {
            // Missing: shown greyed, selectable for its description, never copied.
            item->setFlags(Qt::ItemIsSelectable);
            item->setForeground(missing);
            // The suffix changes the list text only. Copying and the description take the path
            // from paths_, so the item's text must not be used as a file name.
            item->setText(item->text() + QStringLiteral(" (") + ToQString(TranslateE(7858)) + u')');
        }
    }
    FileMemo->clear();

    connect(FileList, &QListWidget::currentRowChanged, this, [this] { FileListClick(); });
    connect(C2_TextBttn1, &TC2_TextBttn::OnClick, this, [this] { SetAllClick(); });
    connect(C2_BitBttn1, &TC2_TextBttn::OnClick, this, [this] { ChooseFolderClick(); });
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { OKBtnClick(); });
    // Ends with 2, whereas Escape and the close box end with Qt's Rejected, 0; a caller should
    // test for 1 to learn that the backup was completed.
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(2); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?a"); });
    // Set as a member so that it can be exchanged after construction. The function holds this
    // dialog's pointer and must not be called once the dialog is gone.
    ChooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, ToQString(TranslateE(7886)), start);
    };

    setWindowTitle(ToQString(Translate(12985, "Bibliothek sichern")));
    C2_WOXGroupBox1->SetCaption(TranslateE(7880));
    NameForReaders(*FileList, 7880);
    C2_TextBttn1->SetCaption(TranslateE(7881));
    Label1->setText(ToQString(TranslateE(7882)));
    OKBtn->SetCaption(TranslateE(7883));
    CancelBtn->SetCaption(TranslateE(7884));
    HelpBtn->SetCaption(TranslateE(7106));
    // Starts from the dialog's present font and changes it for the language; set on the dialog, it
    // passes down to child widgets that have no font of their own.
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

// Keeps the folder and its display in step. The tooltip carries the full path because the label is
// only 300 pixels wide.
void TSaveRestoreDlg::SetFolder(const QString &folder)
{
    folder_ = folder;
    StaticText1->setText(folder);
    StaticText1->setToolTip(folder);
}

void TSaveRestoreDlg::FileListClick()
{
    // The row is -1 when the list has no current item, so it is tested before the conversion to
    // size_t.
    const int row = FileList->currentRow();
    if (row < 0 || size_t(row) >= rows_.size())
        return;
    const TBackupRow &entry = rows_[size_t(row)];
    FileMemo->setPlainText(ToQString(Translate(entry.DescriptionId, entry.Description)) + QStringLiteral("\n\n") +
                           ToQString(paths_[size_t(row)]));
}

void TSaveRestoreDlg::SetAllClick()
{
    // Missing rows are passed over because setting a check state on an item would also give it a
    // check box.
    for (int i = 0; i < FileList->count(); ++i)
        if (present_[size_t(i)])
            FileList->item(i)->setCheckState(Qt::Checked);
}

void TSaveRestoreDlg::ChooseFolderClick()
{
    // An unset function and a cancelled folder dialog both give an empty string, and the folder
    // chosen before then stays.
    const QString chosen = ChooseFolder ? ChooseFolder(folder_) : QString();
    if (!chosen.isEmpty())
        SetFolder(chosen);
}

namespace {

// The file's bytes in place of the target, through a file beside it; the
// reason when that fails.
QString CopyFileOver(const QString &source, const QString &target)
{
    // The whole source is read before the target is opened, so a read failure never touches the
    // target. An empty result means success, and anything else is the text shown to the user.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const QByteArray bytes = in.readAll();
    // readAll reports no failure by itself; without this test a partly read file would be written
    // as if it were complete.
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    // QSaveFile writes to a temporary file and puts it in the target's place at commit. On a short
    // write commit is not reached, and a file already at the target keeps its old contents.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (out.write(bytes) != bytes.size() || !out.commit())
        return out.errorString();
    return {};
}

} // namespace

void TSaveRestoreDlg::OKBtnClick()
{
    // Cleared before any early return, so Copied() tells about this attempt and not the one
    // before.
    copied_.clear();
    // Without a folder the user is asked once; cancelling that leaves the dialog open with nothing
    // copied.
    if (folder_.isEmpty())
        ChooseFolderClick();
    if (folder_.isEmpty())
        return;
    // Looks for at least one checked row before copying, so an empty choice gets a message instead
    // of a report of 0 files.
    bool checked = false;
    for (int i = 0; i < FileList->count(); ++i)
        checked = checked || (present_[size_t(i)] && FileList->item(i)->checkState() == Qt::Checked);
    if (!checked) {
        ShowMessageBox(this, TranslateE(12985), TranslateE(7889), 0);
        return;
    }
    std::vector<std::string> failures;
    bool stopped = false;
    for (int i = 0; i < FileList->count() && !stopped; ++i) {
        if (!present_[size_t(i)] || FileList->item(i)->checkState() != Qt::Checked)
            continue;
        const QString source = ToQString(paths_[size_t(i)]);
        const QString target = folder_ + u'/' + QFileInfo(source).fileName();
        // Canonical paths resolve links and relative parts, so a file reached by another route is
        // still known as itself. The path is empty for a file that does not exist; the exists test
        // keeps two empty paths from counting as the same file.
        if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath() &&
            QFileInfo::exists(target)) {
            failures.push_back(FromQString(target) + ": " + TranslateE(7888));
            continue;
        }
        if (QFileInfo::exists(target)) {
            // Answer 7 leaves this file out and goes on, 1 goes on to replace it, and any other
            // answer, such as a closed box, ends the loop.
            const int answer =
                ShowMessageBox(this, TranslateE(12985), ReplaceXxx(TranslateE(7885), FromQString(target)), 3);
            if (answer == 7)
                continue;
            if (answer != 1) {
                stopped = true;
                break;
            }
        }
        if (const QString reason = CopyFileOver(source, target); !reason.isEmpty())
            failures.push_back(FromQString(target) + ": " + FromQString(reason));
        else
            copied_.push_back(FromQString(target));
    }
    // Tested before stopped, so failures met before the user cancelled are still shown. The dialog
    // stays open and files already copied remain in the folder.
    if (!failures.empty()) {
        std::string text = TranslateE(7887);
        for (const std::string &failure : failures)
            text += "#" + failure;
        ShowMessageBox(this, TranslateE(12985), text, MessageKindError);
        return;
    }
    if (stopped)
        return;
    // Files left out at the question are not failures: with three rows checked and one skipped,
    // the message counts 2 and the dialog still ends with 1.
    ShowMessageBox(this, TranslateE(12985),
                   ReplaceXxx(TranslateE(7890), std::to_string(copied_.size())) + "#" + FromQString(folder_), 0);
    done(1);
}
