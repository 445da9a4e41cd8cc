/*
 * Builds the page's controls once, then moves settings between them and the working store.
 * LoadFromWork reads the stored values with a default for what is missing, and SaveToWork writes
 * the controls back against the same defaults, so both sides must change together. The undo depth
 * and the language letter do not pass through SaveToWork, because their handlers write the store
 * at once. The autosave folder waits in its panel until SaveToWork runs. Only a language switch
 * reaches beyond the working store, and it puts the program's own letter back after loading the
 * texts.
 */
#include "settings/options/generalpage.h"

#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "settings/scoreoptionpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <vector>

namespace {

// Ids of the items in the settings store. Each is looked up together with an item kind, so an id
// must keep both its number and its type, or values already stored under it are no longer found.
enum : int32_t {
    gidLanguage = 1007,
    gidUndoDepth = 1013,
    gidPathLength = 1029,
    gidToolbarCaptions = 1115,
    gidShortPaths = 1230,
    gidBackground = 1310,
    gidBackgroundPicture = 1311,
    gidAutosaveItem = 1360,
    gidAutosaveFolder = 1361,
    gidAnalysisDepth = 1728,
};

// These numbers select program texts through TranslateE, whereas those above select stored items.
constexpr int32_t GeneralCaption = 1451;
constexpr int32_t PictureKind = 1541;
constexpr int32_t FolderTitle = 1545;

// Makes a framed label that shows a path but cannot be edited. The text stays selectable so that a
// path can be copied, and the expanding width gives long paths the spare room of the row.
QLabel *PathPanel(QWidget *parent, const char *name)
{
    auto *panel = new QLabel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel->setMinimumWidth(160);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return panel;
}

// The patterns of every picture kind a score's background can be read from.
std::string PictureFilter()
{
    // The part before the bar is the label the user reads and the part after it holds the
    // patterns, so the extensions stand twice and both copies have to change together.
    return TranslateE(PictureKind) + " (*.bmp;*.png;*.jpg;*.jpeg;*.svg)|*.bmp;*.png;*.jpg;*.jpeg;*.svg";
}

// A stored value, or the default when the store lacks it (nothing is added).
template <class Item> typename Item::ValueType Stored(const TConfigFile &store, int32_t id, typename Item::ValueType def)
{
    // The cast is unchecked and relies on the lookup asking for exactly the kind that belongs to
    // Item. The value is returned as a copy, so it outlives a later change of the store.
    const auto *item = static_cast<const Item *>(store.FindItem(id, Item::ItemKind));
    return item ? item->Value : def;
}

}  // namespace

// Both are empty unless something sets them, and the button handlers then open the real dialogs.
// Being static, they apply to every instance of the page.
std::function<std::string(const std::string &)> TOption_General_Frame::ChooseFolder;
std::function<std::string(const std::string &)> TOption_General_Frame::ChoosePicture;

bool FolderWritable(const std::string &folder)
{
    const QString path = ToQString(folder);
    // An empty name has to fail here, since QDir takes it for the current directory and the probe
    // would then test the wrong folder.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    // Really creating a file tests more than reading permission flags would. Qt replaces the
    // XXXXXX with a unique part, so no existing file is touched, and the probe's destructor
    // removes the file again.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral("sonavia-XXXXXX.tmp")));
    return probe.open();
}

// Creates and lays out the controls without captions or values. InitPage supplies the captions and
// LoadFromWork the values. The connections come last, so setting up the ranges and list entries
// triggers no handler.
TOption_General_Frame::TOption_General_Frame(QWidget *parent, TOptionsWork &work) : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_General_Frame"));
    auto *layout = new QVBoxLayout(this);

    LanguageGroupBox = new QGroupBox(this);
    LanguageGroupBox->setObjectName(QStringLiteral("LanguageGroupBox"));
    auto *language = new QGridLayout(LanguageGroupBox);
    SprachenListBox = new QListWidget(LanguageGroupBox);
    SprachenListBox->setObjectName(QStringLiteral("SprachenListBox"));
    SprachenListBox->setMaximumHeight(76);
    AktiveSpracheLabel = new QLabel(LanguageGroupBox);
    AktiveSpracheLabel->setObjectName(QStringLiteral("AktiveSpracheLabel"));
    SetActiveSpracheButton = new QPushButton(LanguageGroupBox);
    SetActiveSpracheButton->setObjectName(QStringLiteral("SetActiveSpracheButton"));
    language->addWidget(SprachenListBox, 0, 0, 2, 1);
    language->addWidget(AktiveSpracheLabel, 0, 1);
    language->addWidget(SetActiveSpracheButton, 1, 1, Qt::AlignTop);
    layout->addWidget(LanguageGroupBox);

    UndoGroupBox = new QGroupBox(this);
    UndoGroupBox->setObjectName(QStringLiteral("UndoGroupBox"));
    auto *undo = new QGridLayout(UndoGroupBox);
    UndoLabel = new QLabel(UndoGroupBox);
    UndoLabel->setObjectName(QStringLiteral("UndoLabel"));
    UndoSpin = new QSpinBox(UndoGroupBox);
    UndoSpin->setObjectName(QStringLiteral("UndoSpin"));
    // The spin box clamps what it is given, so a stored depth of 50 is shown as 36 and a depth of
    // 0 as 1.
    UndoSpin->setRange(1, 36);
    UndoLabel->setBuddy(UndoSpin);
    BeschriftungCheckBox = new QCheckBox(UndoGroupBox);
    BeschriftungCheckBox->setObjectName(QStringLiteral("BeschriftungCheckBox"));
    ShortenStartWinFilePathCheck = new QCheckBox(UndoGroupBox);
    ShortenStartWinFilePathCheck->setObjectName(QStringLiteral("ShortenStartWinFilePathCheck"));
    PathLengthSpin = new QSpinBox(UndoGroupBox);
    PathLengthSpin->setObjectName(QStringLiteral("PathLengthSpin"));
    PathLengthSpin->setRange(40, 100);
    AutoSaveLabel = new QLabel(UndoGroupBox);
    AutoSaveLabel->setObjectName(QStringLiteral("AutoSaveLabel"));
    AutoSaveComboBox = new QComboBox(UndoGroupBox);
    AutoSaveComboBox->setObjectName(QStringLiteral("AutoSaveComboBox"));
    // An entry's index is one less than the number it shows: index 2 reads "3". The store holds
    // the index, so entries inserted at the front would shift the meaning of saved settings.
    for (int minutes = 1; minutes <= 16; ++minutes)
        AutoSaveComboBox->addItem(QString::number(minutes));
    AutoSaveLabel->setBuddy(AutoSaveComboBox);
    AutoSaveMinLabel = new QLabel(UndoGroupBox);
    AutoSaveMinLabel->setObjectName(QStringLiteral("AutoSaveMinLabel"));
    SaveLocationLabel = new QLabel(UndoGroupBox);
    SaveLocationLabel->setObjectName(QStringLiteral("SaveLocationLabel"));
    AutoSaveLocationPanel = PathPanel(UndoGroupBox, "AutoSaveLocationPanel");
    AutoSaveLocationBttn = new QPushButton(QStringLiteral("..."), UndoGroupBox);
    AutoSaveLocationBttn->setObjectName(QStringLiteral("AutoSaveLocationBttn"));
    SaveLocationLabel->setBuddy(AutoSaveLocationBttn);
    BackGroundCheckBox = new QCheckBox(UndoGroupBox);
    BackGroundCheckBox->setObjectName(QStringLiteral("BackGroundCheckBox"));
    BackGroundBmpPanel = PathPanel(UndoGroupBox, "BackGroundBmpPanel");
    BackGroundLoadBttn = new QPushButton(QStringLiteral("..."), UndoGroupBox);
    BackGroundLoadBttn->setObjectName(QStringLiteral("BackGroundLoadBttn"));
    undo->addWidget(UndoLabel, 0, 0);
    undo->addWidget(UndoSpin, 0, 1);
    undo->addWidget(BeschriftungCheckBox, 1, 0, 1, 4);
    undo->addWidget(ShortenStartWinFilePathCheck, 2, 0);
    undo->addWidget(PathLengthSpin, 2, 1);
    undo->addWidget(AutoSaveLabel, 3, 0);
    auto *minutes = new QHBoxLayout;
    minutes->addWidget(AutoSaveComboBox);
    minutes->addWidget(AutoSaveMinLabel);
    minutes->addStretch();
    undo->addLayout(minutes, 3, 1, 1, 3);
    undo->addWidget(SaveLocationLabel, 4, 0);
    undo->addWidget(AutoSaveLocationPanel, 4, 1, 1, 2);
    undo->addWidget(AutoSaveLocationBttn, 4, 3);
    undo->addWidget(BackGroundCheckBox, 5, 0);
    undo->addWidget(BackGroundBmpPanel, 5, 1, 1, 2);
    undo->addWidget(BackGroundLoadBttn, 5, 3);
    undo->setColumnStretch(2, 1);
    layout->addWidget(UndoGroupBox);

    AnalyserGroupBox = new QGroupBox(this);
    AnalyserGroupBox->setObjectName(QStringLiteral("AnalyserGroupBox"));
    auto *analysis = new QHBoxLayout(AnalyserGroupBox);
    // The three radio buttons exclude each other because they share the group box as parent.
    // Setting one in LoadFromWork therefore clears the others.
    Analyse3Button = new QRadioButton(AnalyserGroupBox);
    Analyse3Button->setObjectName(QStringLiteral("Analyse3Button"));
    Analyse4Button = new QRadioButton(AnalyserGroupBox);
    Analyse4Button->setObjectName(QStringLiteral("Analyse4Button"));
    AnalyseFullButton = new QRadioButton(AnalyserGroupBox);
    AnalyseFullButton->setObjectName(QStringLiteral("AnalyseFullButton"));
    analysis->addWidget(Analyse3Button);
    analysis->addWidget(Analyse4Button);
    analysis->addWidget(AnalyseFullButton);
    analysis->addStretch();
    layout->addWidget(AnalyserGroupBox);
    layout->addStretch();

    connect(SetActiveSpracheButton, &QPushButton::clicked, this, [this] { SetActiveSpracheButtonClick(); });
    connect(AutoSaveLocationBttn, &QPushButton::clicked, this, [this] { AutoSaveLocationBttnClick(); });
    connect(BackGroundLoadBttn, &QPushButton::clicked, this, [this] { BackGroundLoadBttnClick(); });
    connect(UndoSpin, &QSpinBox::valueChanged, this, [this] { UndoSpinChange(); });
    // This fires only when the check state changes, which is why LoadFromWork also sets the
    // enabled state itself.
    connect(ShortenStartWinFilePathCheck, &QCheckBox::toggled, PathLengthSpin, &QWidget::setEnabled);
}

void TOption_General_Frame::InitPage()
{
    Retranslate();
}

// Sets captions only and leaves the values alone, so it can run again after a language switch
// without losing what the user has entered.
void TOption_General_Frame::Retranslate()
{
    LanguageGroupBox->setTitle(OptionText(1530));
    NameForReaders(*SprachenListBox, 1530);
    SetActiveSpracheButton->setText(OptionText(1531));
    UndoGroupBox->setTitle(OptionText(1532));
    UndoLabel->setText(OptionText(1533));
    BeschriftungCheckBox->setText(OptionText(1535));
    AnalyserGroupBox->setTitle(OptionText(1537));
    Analyse3Button->setText(OptionText(1538));
    Analyse4Button->setText(OptionText(1539));
    AnalyseFullButton->setText(OptionText(1540));
    ShortenStartWinFilePathCheck->setText(OptionText(1546));
    AutoSaveLabel->setText(OptionText(1542, ":"));
    AutoSaveMinLabel->setText(OptionText(1543));
    SaveLocationLabel->setText(OptionText(1544, ":"));
    BackGroundCheckBox->setText(OptionText(1536, ":"));
    // The label's mnemonic is no part of the name a reader speaks.
    AutoSaveLocationBttn->setAccessibleName(OptionText(1544).remove(QLatin1Char('&')));
    BackGroundLoadBttn->setAccessibleName(OptionText(1536).remove(QLatin1Char('&')));
}

// Fills the controls from the working store and adds no items to it. The language list is rebuilt
// from the installed languages on each call, which also drops its selection.
void TOption_General_Frame::LoadFromWork()
{
    TConfigFile &store = *Work.Store;
    SprachenListBox->clear();
    std::vector<std::string> names;
    ListInstalledLanguages(ProgramFolder, names);
    for (const std::string &name : names)
        SprachenListBox->addItem(ToQString(name));
    // Only the first character of the stored string counts. A missing item gives "d", while an
    // empty string gives the terminating zero character.
    AktiveSpracheLabel->setText(ToQString(LanguageNameOfLetter(Stored<TConfigString>(store, gidLanguage, "d").c_str()[0])));

    BeschriftungCheckBox->setChecked(Stored<TConfigBoolean>(store, gidToolbarCaptions, true));
    {
        // Without the blocker, setValue would run UndoSpinChange and write the undo depth into the
        // store merely because the page was loaded.
        const QSignalBlocker block(UndoSpin);
        UndoSpin->setValue(Stored<TConfigInteger>(store, gidUndoDepth, 9));
    }
    // 0 and 1 select the first two buttons and any other number the last one. SaveToWork writes
    // that last choice as 2, so a stored 5 comes back as 2.
    const int32_t depth = Stored<TConfigInteger>(store, gidAnalysisDepth, 1);
    (depth == 0 ? Analyse3Button : depth == 1 ? Analyse4Button : AnalyseFullButton)->setChecked(true);
    ShortenStartWinFilePathCheck->setChecked(Stored<TConfigBoolean>(store, gidShortPaths, false));
    PathLengthSpin->setValue(Stored<TConfigInteger>(store, gidPathLength, 60));
    // If the box was unchecked before and stays unchecked, no toggled signal comes and the length
    // field would remain enabled.
    PathLengthSpin->setEnabled(ShortenStartWinFilePathCheck->isChecked());
    BackGroundCheckBox->setChecked(Stored<TConfigBoolean>(store, gidBackground, true));
    BackGroundBmpPanel->setText(ToQString(Stored<TConfigString>(store, gidBackgroundPicture, "")));
    const int32_t item = Stored<TConfigInteger>(store, gidAutosaveItem, 2);
    // An index outside the list falls back to 2, the same default as for a missing item, instead
    // of leaving the box without a choice.
    AutoSaveComboBox->setCurrentIndex(item >= 0 && item < AutoSaveComboBox->count() ? item : 2);
    AutoSaveLocationPanel->setText(ToQString(Stored<TConfigString>(store, gidAutosaveFolder, "")));
}

void TOption_General_Frame::SaveToWork()
{
    // A value the store lacks is written only when it is not the default, so
    // storing an untouched page changes nothing.
    TConfigFile &store = *Work.Store;
    const auto boolean = [&store](int32_t id, bool value, bool def) {
        if (store.FindItem(id, TConfigBoolean::ItemKind) || value != def)
            store.SetBoolean(id, value);
    };
    // With the default 60, a missing path length stays missing at 60 but is written at 72. Once
    // the item exists, going back to 60 is written too, otherwise the old 72 would survive.
    const auto integer = [&store](int32_t id, int32_t value, int32_t def) {
        if (store.FindItem(id, TConfigInteger::ItemKind) || value != def)
            store.SetInteger(id, value);
    };
    // The default here is the empty text: clearing a path overwrites an existing item but creates
    // no new one.
    const auto text = [&store](int32_t id, const QString &value) {
        if (store.FindItem(id, TConfigString::ItemKind) || !value.isEmpty())
            store.SetString(id, FromQString(value));
    };
    boolean(gidToolbarCaptions, BeschriftungCheckBox->isChecked(), true);
    // The inner numbers mirror the choice made in LoadFromWork, and the final 1 is the default it
    // uses there.
    integer(gidAnalysisDepth, Analyse3Button->isChecked() ? 0 : Analyse4Button->isChecked() ? 1 : 2, 1);
    boolean(gidShortPaths, ShortenStartWinFilePathCheck->isChecked(), false);
    integer(gidPathLength, PathLengthSpin->value(), 60);
    boolean(gidBackground, BackGroundCheckBox->isChecked(), true);
    text(gidBackgroundPicture, BackGroundBmpPanel->text());
    integer(gidAutosaveItem, AutoSaveComboBox->currentIndex(), 2);
    text(gidAutosaveFolder, AutoSaveLocationPanel->text());
}

// Runs on each user change of the spin box and writes even the default value, unlike the helpers
// in SaveToWork.
void TOption_General_Frame::UndoSpinChange()
{
    Work.Store->SetInteger(gidUndoDepth, UndoSpin->value());
}

void TOption_General_Frame::SetActiveSpracheButtonClick()
{
    TConfigFile &store = *Work.Store;
    // The old letter must be read before the store is overwritten, or the comparison below would
    // always find no change.
    const char old = LanguageLetter(&store);
    QListWidgetItem *item = SprachenListBox->currentItem();
    // The current item alone is not enough, since a row can be current without being selected.
    if (!item || !item->isSelected())
        return;
    const char letter = LanguageLetterOfName(FromQString(item->text()));
    store.SetString(gidLanguage, std::string(1, letter));
    if (letter == old)
        return;
    AktiveSpracheLabel->setText(ToQString(LanguageNameOfLetter(letter)));
    // The texts of the new language for the dialog now; the program's store
    // takes the letter only at OK, and Cancel loads the old language again.
    if (SettingsFile) {
        // The program's letter is exchanged just for the duration of the load. A SonaviaError is
        // caught and logged, so the line that restores the kept letter is still reached.
        const std::string kept = SettingsFile->GetString(gidLanguage, "d");
        SettingsFile->SetString(gidLanguage, std::string(1, letter));
        try {
            LoadLanguage();
        } catch (const SonaviaError &error) {
            qWarning("Language file: %s", error.what());
        }
        SettingsFile->SetString(gidLanguage, kept);
    }
    // Set before the signal, so that a receiver asking LanguageSwitched already gets true. Both
    // also happen when the language file failed to load.
    languageSwitched_ = true;
    emit LanguageChanged();
}

void TOption_General_Frame::AutoSaveLocationBttnClick()
{
    const std::string start = FromQString(AutoSaveLocationPanel->text());
    const std::string folder =
        ChooseFolder ? ChooseFolder(start) : BrowseForFolder(TranslateE(FolderTitle), start);
    // An empty answer means Cancel, and the panel then keeps its old folder.
    if (folder.empty() || !QFileInfo(ToQString(folder)).isDir())
        return;
    if (!FolderWritable(folder)) {
        std::string text = TranslateE(MsgFolderNotWritable);
        // The folder replaces the two characters of the placeholder. A translation without %1 is
        // shown unchanged.
        const size_t at = text.find("%1");
        if (at != std::string::npos)
            text.replace(at, 2, folder);
        ShowMessageBox(this, TranslateE(GeneralCaption), text, 0);
        return;
    }
    AutoSaveLocationPanel->setText(ToQString(folder));
}

void TOption_General_Frame::BackGroundLoadBttnClick()
{
    // The name is appended without a separator, so ProgramFolder has to end with one.
    const std::string start = ProgramFolder + "Layout";
    std::string file;
    if (ChoosePicture)
        file = ChoosePicture(start);
    else {
        int32_t filterIndex = 1;
        // Clearing the name makes a cancelled dialog look like an empty answer from ChoosePicture,
        // and one test below covers both.
        if (!ShowFileDialog(this, "", PictureFilter(), start, "", file, filterIndex, true, false, true, true))
            file.clear();
    }
    if (file.empty() || !QFileInfo(ToQString(file)).isFile())
        return;
    // Into the working store only: Cancel keeps the program's picture.
    BackGroundBmpPanel->setText(ToQString(file));
    // SaveToWork later writes the same path again from the panel, so panel and store must be set
    // together here.
    Work.Store->SetString(gidBackgroundPicture, file);
}
