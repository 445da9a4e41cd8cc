/*
 * Gathers the settings of a new song over three pages and writes them into a TLayout lent by the
 * caller through SetupTemplate, which has to come first. Page 1 sets the number of instruments or
 * leaves early with a template file or band song, page 2 shows the tracks, and page 3 holds the
 * song, paper and tick settings. LoadControls copies the template into page 3 and TakeOver copies
 * it back on finishing, though metre, key, alla breve and title font are written at once. Paper
 * and margins reach the preview and the Next button through OrientedPageSize, MarginUnits and
 * FinishBlocked.
 */
#include "shell/dialogs/songwizarddlg.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/displays/printpaper.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/displays/tunegroup.h"
#include "document/files/templates.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/pageunits.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "render/keytables.h"
#include "sequencer/midichannel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

// The row number is the index in PageComboBox. Sizes are upright, at 600 units to the inch:
// US-letter, 8.5 by 11 inches, is 5100 by 6600. Row 0 has no size of its own; OrientedPageSize
// takes freeWidth_ and freeHeight_ instead.
const std::array<TWizardPaper, 6> WizardPapers{{{"freie Masse", 0, 0},
                                                {"A5", 3496, 4961},
                                                {"A4", 4960, 7016},
                                                {"A3", 7016, 9921},
                                                {"US-letter", 5100, 6600},
                                                {"US-legal", 5100, 8400}}};

namespace {

// The order has to agree with TimeSignatureOfIndex and TimeSignatureIndex, which turn list
// positions into metres. Positions 0 (2/2) and 6 (4/4) are also tested by number where alla breve
// is allowed.
const char *const WizardMetres[25] = {"2/2", "3/2", "4/2", "1/4", "2/4", "3/4", "4/4", "5/4", "6/4",
                                      "7/4", "8/4", "9/4", "10/4", "11/4", "2/8", "3/8", "4/8", "5/8",
                                      "6/8", "7/8", "8/8", "9/8", "10/8", "11/8", "12/8"};
// The position is the value stored as the template's Key, so entries cannot be reordered or
// removed. Positions 13 and 14 are the same key under two names.
const char *const WizardKeys[16] = {"C",        "C# (7#)",   "Db (5b)",   "D   (2#)", "Eb  (3b) ", "E    (4#)",
                                    "F    (1b)", "F#  (6#)", "Gb  (6b)",  "G    (1#)", "Ab  (4b)",  "A    (3#)",
                                    "Bb  (2b)", "H   (5#)",  "B    (5#)", "Cb  (7b)"};
// Used in two ways: FinishBlocked refuses a larger margin, and MarginUnits caps it, so the preview
// can still be drawn meanwhile.
constexpr int MaxMarginMm = 100;
constexpr int KeyH = 13, KeyB = 14;   // B major by its two names

// The name of B major the wizard leaves out: "B" where the note is called H, else "H".
int UnusedKeyOfB()
{
    return NoteBNamedH() ? KeyB : KeyH;
}

QString WizardText(int32_t id, const char *suffix = "")
{
    return ToQString(TranslateE(id) + suffix);
}

// The value of a cleaned edit in whole millimetres; -1 when it is empty.
int EditMillimetres(const QLineEdit *edit)
{
    QString text = edit->text();
    if (text.isEmpty())
        return -1;
    text.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? int(std::nearbyint(value)) : -1;
}

} // namespace

int32_t ScorePaperType(int32_t wizardFormat)
{
    // The two numberings differ only in A5 and A3: A5 is 1 in the wizard and 3 in the score, A3 is
    // 3 and 1. An index outside 0 to 5 gives 2, which is A4.
    static constexpr int32_t types[6] = {0, 3, 2, 1, 4, 5};
    return wizardFormat >= 0 && wizardFormat < 6 ? types[wizardFormat] : 2;
}

int32_t WizardPaperFormat(int32_t paperType)
{
    // The table is its own inverse.
    return ScorePaperType(paperType);
}

// More instruments get smaller notes. Up to 5 the given size can survive: with 4 instruments 150
// drops to 120 and 90 stays 90. From 6 on the size is ignored, so 7 instruments give 100 even for
// a size of 90, and 15 or more give 70.
int32_t NotationSizeForCount(int32_t count, int32_t size)
{
    if (count <= 2)
        return size;
    if (count <= 5)
        return std::min(size, 120);
    if (count <= 8)
        return 100;
    if (count <= 14)
        return 80;
    return 70;
}

// Keeps digits and the first separator, which may be a comma, a point or the locale's own and is
// written as the locale's. With a decimal comma, "1.2,5x" becomes "1,25". Swapping the separator
// alone also counts as changed.
QString CleanedNumberText(const QString &text, bool &changed)
{
    const QChar separator = QLocale().decimalPoint().at(0);
    QString cleaned;
    bool separatorSeen = false;
    for (QChar c : text) {
        // isDigit accepts digits of other scripts as well; the limit of 128 leaves only 0 to 9.
        if (c.isDigit() && c.unicode() < 128) {
            cleaned += c;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.') || c == separator) && !separatorSeen) {
            cleaned += separator;
            separatorSeen = true;
        }
    }
    changed = cleaned != text;
    return cleaned;
}

TSongWizardDlg::TSongWizardDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SongWizardDlg"));
    ApplyDialogColours(*this);
    // PickMap is a callable member, so another way of picking can be put in its place; this sets
    // the default.
    PickMap = [this](int keyType, int &index, int &lineCount) { return DefaultPickMap(keyType, index, lineCount); };

    // Page() is the stack index plus one, so the order of the three build calls is the order of
    // the pages.
    Pages = new QStackedWidget(this);
    BuildPage1();
    BuildPage2();
    BuildPage3();
    Preview = new TPrintPaper(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFixedSize(220, 300);
    Preview->BorderColor = 0x949DA0;

    BackBtn = new TC2_TextBttn(this);
    BackBtn->setObjectName(QStringLiteral("BackBtn"));
    NextBtn = new TC2_TextBttn(this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (TC2_TextBttn *button : {BackBtn, NextBtn, CancelBtn, HelpBtn}) {
        button->setMinimumSize(100, 28);
        buttons->addWidget(button);
    }
    auto *top = new QHBoxLayout;
    top->addWidget(Pages, 1);
    top->addWidget(Preview, 0, Qt::AlignTop);
    auto *whole = new QVBoxLayout(this);
    whole->addLayout(top, 1);
    whole->addLayout(buttons);
    connect(BackBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::BackBtnClick);
    connect(NextBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::NextBtnClick);
    // Result 3 sets this button apart from Escape, which ends with Rejected.
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(3); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?7.2,a7,a7.2"); });
    // ShowPage puts nextText_ or finishText_ on the Next button, so the texts have to be loaded
    // before it.
    TranslateTexts();
    ShowPage(1);
    BackBtn->hide();
    resize(900, 600);
}

TSongWizardDlg::~TSongWizardDlg() = default;

void TSongWizardDlg::BuildPage1()
{
    auto *page = new QWidget(Pages);
    auto *box = new QVBoxLayout(page);
    Memo1 = new QLabel(page);
    Memo1->setWordWrap(true);
    box->addWidget(Memo1);
    auto *load = new QGroupBox(page);
    load->setObjectName(QStringLiteral("LoadVorlageGroup"));
    auto *loadBox = new QVBoxLayout(load);
    LoadLayoutBtn = new TC2_TextBttn(load);
    LoadLayoutBtn->setObjectName(QStringLiteral("LoadLayoutBtn"));
    loadBox->addWidget(LoadLayoutBtn);
    box->addWidget(load);
    auto *start = new QGroupBox(page);
    start->setObjectName(QStringLiteral("VorlageGroup"));
    auto *startBox = new QGridLayout(start);
    SingelInstrumentBtn = new TC2_TextBttn(start);
    SingelInstrumentBtn->setObjectName(QStringLiteral("SingelInstrumentBtn"));
    AddInstrumentBtn = new TC2_TextBttn(start);
    AddInstrumentBtn->setObjectName(QStringLiteral("AddInstrumentBtn"));
    DelInstrBtn = new TC2_TextBttn(start);
    DelInstrBtn->setObjectName(QStringLiteral("DelInstrBtn"));
    BandSongBtn = new TC2_TextBttn(start);
    BandSongBtn->setObjectName(QStringLiteral("BandSongBtn"));
    CountLabel = new QLabel(start);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    startBox->addWidget(SingelInstrumentBtn, 0, 0);
    startBox->addWidget(AddInstrumentBtn, 1, 0);
    startBox->addWidget(DelInstrBtn, 2, 0);
    startBox->addWidget(CountLabel, 1, 1);
    startBox->addWidget(BandSongBtn, 3, 0);
    for (TC2_TextBttn *button : {LoadLayoutBtn, SingelInstrumentBtn, AddInstrumentBtn, DelInstrBtn, BandSongBtn})
        button->setMinimumSize(220, 28);
    box->addWidget(start);
    box->addStretch(1);
    Pages->addWidget(page);

    NeuBandSongMenu = new QMenu(this);
    NeuBandSongMenu->setObjectName(QStringLiteral("NeuBandSongMenu"));
    const struct {
        const char *text;
        int numerator, denominator;
        bool enabled;
    } bands[] = {{"4/4 BandSong", 4, 4, true}, {"3/4 BandSong", 3, 4, true}, {"6/8 BandSong", 6, 8, true},
                 {"5/4 BandSong", 5, 4, false}, {"2/4 BandSong", 2, 4, false}, {"3/8 BandSong", 3, 8, false}};
    for (const auto &band : bands) {
        QAction *item = NeuBandSongMenu->addAction(QLatin1String(band.text));
        item->setEnabled(band.enabled);
        // Copied into locals for the lambda to capture by value, because the bands array is gone
        // when the menu is used.
        const int numerator = band.numerator, denominator = band.denominator;
        connect(item, &QAction::triggered, this, [this, numerator, denominator] { BandSongChosen(numerator, denominator); });
    }
    connect(SingelInstrumentBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::SingelInstrumentBtnClick);
    connect(AddInstrumentBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::AddInstrumentBtnClick);
    connect(DelInstrBtn, &TC2_TextBttn::OnClick, this, &TSongWizardDlg::DelInstrBtnClick);
    // Opens the menu at the lower left corner of the button.
    connect(BandSongBtn, &TC2_TextBttn::OnClick, this,
            [this] { NeuBandSongMenu->popup(BandSongBtn->mapToGlobal(QPoint(0, BandSongBtn->height()))); });
    connect(LoadLayoutBtn, &TC2_TextBttn::OnClick, this, [this] {
        std::string file;
        int32_t filter = 1;
        // The folder of the last chosen file, stored by LoadTemplateOrLayout; without one the
        // dialog starts in the Layout folder under SongsFolder.
        const std::string folder = SettingsFile ? GetStringSetting(*SettingsFile, sidLayoutFolder) : std::string();
        const std::string filters = Translate(15602, "Sonavia Song Template") + "|*.TSNV|" +
                                    Translate(15604, "Sonavia Song Layout") + "|*.LOT";
        if (ShowFileDialog(this, "tsnv", filters,
                           folder.empty() ? SongsFolder + "Layout" : folder, TranslateE(12900), file, filter, true,
                           false, false, true))
            LoadTemplateOrLayout(file);
    });
}

void TSongWizardDlg::BuildPage3()
{
    SettingsTabs = new QTabWidget(Pages);
    SettingsTabs->setObjectName(QStringLiteral("SettingsTabs"));
    // General.
    auto *general = new QWidget(SettingsTabs);
    auto *form = new QFormLayout(general);
    SongTitelEdit = new QLineEdit(general);
    SongTitelEdit->setObjectName(QStringLiteral("SongTitelEdit"));
    // The label is a text id in digits, which TranslateTexts later replaces by the words. Labels
    // that are no number, such as "ppQ", stay as they are.
    form->addRow(QStringLiteral("8270"), SongTitelEdit);
    TaktartComboBox = new QComboBox(general);
    TaktartComboBox->setObjectName(QStringLiteral("TaktartComboBox"));
    for (const char *metre : WizardMetres)
        TaktartComboBox->addItem(QLatin1String(metre));
    form->addRow(QStringLiteral("8272"), TaktartComboBox);
    TaktaufteilungsBox = new QComboBox(general);
    TaktaufteilungsBox->setObjectName(QStringLiteral("TaktaufteilungsBox"));
    form->addRow(QStringLiteral("8322"), TaktaufteilungsBox);
    AllaBreveCheck = new QCheckBox(QStringLiteral("Alla breve"), general);
    AllaBreveCheck->setObjectName(QStringLiteral("AllaBreveCheck"));
    form->addRow(QString(), AllaBreveCheck);
    TonartComboBox = new QComboBox(general);
    TonartComboBox->setObjectName(QStringLiteral("TonartComboBox"));
    for (const char *key : WizardKeys)
        TonartComboBox->addItem(QLatin1String(key));
    // B major once, named as the chord-root setting names the note: H or B.
    if (auto *keys = qobject_cast<QStandardItemModel *>(TonartComboBox->model())) {
        const int unused = UnusedKeyOfB();
        // The unused name is disabled and hidden rather than removed, since removing it would
        // shift the positions that serve as key numbers. Disabling also keeps the arrow keys from
        // choosing it.
        keys->item(unused)->setEnabled(false);
        if (auto *view = qobject_cast<QListView *>(TonartComboBox->view()))
            view->setRowHidden(unused, true);
    }
    form->addRow(QStringLiteral("8273"), TonartComboBox);
    TaktartGroup = new TTuneGroup(general);
    TaktartGroup->setMinimumSize(120, 70);
    form->addRow(QString(), TaktartGroup);
    TempoScroll = new QSlider(Qt::Horizontal, general);
    TempoScroll->setObjectName(QStringLiteral("TempoScroll"));
    // The slider clamps what LoadControls puts in, and TakeOver writes the clamped value back: a
    // template tempo of 20 becomes 30.
    TempoScroll->setRange(30, 240);
    form->addRow(QStringLiteral("8274"), TempoScroll);
    nBarsSpin = new QSpinBox(general);
    nBarsSpin->setObjectName(QStringLiteral("nBarsSpin"));
    nBarsSpin->setRange(1, 1000);
    form->addRow(QStringLiteral("8275"), nBarsSpin);
    auto *widths = new QHBoxLayout;
    static const char *widthNames[4] = {"engCheck", "normalCheck", "weitCheck", "userCheck"};
    // Radio buttons with the same parent exclude each other, so these four form one group.
    // Portrait and landscape sit on another tab and do not interfere.
    for (size_t i = 0; i < WidthChecks.size(); ++i) {
        WidthChecks[i] = new QRadioButton(general);
        WidthChecks[i]->setObjectName(QLatin1String(widthNames[i]));
        widths->addWidget(WidthChecks[i]);
    }
    form->addRow(QStringLiteral("8277"), widths);
    NotationSizeScroll = new QSlider(Qt::Horizontal, general);
    NotationSizeScroll->setObjectName(QStringLiteral("NotationSizeScroll"));
    NotationSizeScroll->setRange(40, 200);
    form->addRow(QStringLiteral("8278"), NotationSizeScroll);
    SwingCheckBox = new QCheckBox(general);
    SwingCheckBox->setObjectName(QStringLiteral("SwingCheckBox"));
    form->addRow(QStringLiteral("8279"), SwingCheckBox);
    SettingsTabs->addTab(general, QString());
    // Page.
    auto *pageTab = new QWidget(SettingsTabs);
    auto *pageForm = new QFormLayout(pageTab);
    PageComboBox = new QComboBox(pageTab);
    PageComboBox->setObjectName(QStringLiteral("PageComboBox"));
    for (const TWizardPaper &paper : WizardPapers)
        PageComboBox->addItem(QLatin1String(paper.Name));
    pageForm->addRow(QStringLiteral("8283"), PageComboBox);
    PortraitRadioButton = new QRadioButton(pageTab);
    PortraitRadioButton->setObjectName(QStringLiteral("PortraitRadioButton"));
    LandscapeRadioButton = new QRadioButton(pageTab);
    LandscapeRadioButton->setObjectName(QStringLiteral("LandscapeRadioButton"));
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(PortraitRadioButton);
    orientation->addWidget(LandscapeRadioButton);
    pageForm->addRow(QString(), orientation);
    WidthEdit = new QLineEdit(pageTab);
    WidthEdit->setObjectName(QStringLiteral("WidthEdit"));
    HeightEdit = new QLineEdit(pageTab);
    HeightEdit->setObjectName(QStringLiteral("HeightEdit"));
    pageForm->addRow(QStringLiteral("8286"), WidthEdit);
    pageForm->addRow(QStringLiteral("8287"), HeightEdit);
    static const char *marginNames[7] = {"TopEdit", "BottomEdit", "LeftEdit", "RightEdit",
                                         "HeaderEdit", "FooterEdit", "NextHeaderEdit"};
    // The position in marginNames is the index MarginUnits takes: 0 top, 1 bottom, 2 left, 3
    // right, 4 header, 5 footer, 6 next header. The label ids run alongside from 8289 to 8295.
    for (size_t i = 0; i < MarginEdits.size(); ++i) {
        MarginEdits[i] = new QLineEdit(pageTab);
        MarginEdits[i]->setObjectName(QLatin1String(marginNames[i]));
        pageForm->addRow(QString::number(8289 + int(i)), MarginEdits[i]);
        // textEdited fires for typing only, so filling the edits from LoadControls neither beeps
        // nor checks half-loaded margins.
        connect(MarginEdits[i], &QLineEdit::textEdited, this, [this, i] {
            NumberEdited(MarginEdits[i]);
            ShowMarginProblem();
        });
    }
    MarginProblem = new QLabel(pageTab);
    MarginProblem->setObjectName(QStringLiteral("MarginProblem"));
    MarginProblem->setWordWrap(true);
    pageForm->addRow(MarginProblem);
    FontLabel = new QLabel(pageTab);
    FontBttn = new TC2_TextBttn(pageTab);
    FontBttn->setObjectName(QStringLiteral("FontBttn"));
    FontBttn->setMinimumSize(100, 26);
    pageForm->addRow(FontLabel, FontBttn);
    SettingsTabs->addTab(pageTab, QString());
    // Advanced.
    auto *advanced = new QWidget(SettingsTabs);
    auto *advancedForm = new QFormLayout(advanced);
    TickerResComboBox = new QComboBox(advanced);
    TickerResComboBox->setObjectName(QStringLiteral("TickerResComboBox"));
    for (int32_t resolution : Resolutions)
        TickerResComboBox->addItem(QString::number(resolution));
    advancedForm->addRow(QStringLiteral("ppQ"), TickerResComboBox);
    SettingsTabs->addTab(advanced, QString());
    Pages->addWidget(SettingsTabs);

    // activated reports choices by the user only, so LoadControls can set the box without writing
    // back to the template.
    connect(TaktartComboBox, &QComboBox::activated, this, &TSongWizardDlg::TaktartComboBoxChange);
    connect(TaktaufteilungsBox, &QComboBox::activated, this, [this] {
        std::string text;
        GetBarGroupingText(TimeSignatureOfIndex(TaktartComboBox->currentIndex()).Numerator,
                           TaktaufteilungsBox->currentIndex(), text);
        TaktartGroup->SetTaktAufteilung(text);
    });
    // Unlike activated, toggled also fires for setChecked. loading_ therefore keeps LoadControls
    // from writing back, while the unchecking in TaktartComboBoxChange does reach the template.
    connect(AllaBreveCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (template_ && !loading_)
            template_->OptionValue = on ? 1 : 0;
        TaktartGroup->SetAllaBreve(on, 0);
    });
    connect(TonartComboBox, &QComboBox::activated, this, [this](int index) {
        if (template_)
            template_->Key = index;
        TaktartGroup->SetAllValues(index, true, 0, 5, TaktartComboBox->currentIndex(), true, true);
    });
    connect(PageComboBox, &QComboBox::activated, this, &TSongWizardDlg::PaperChanged);
    connect(PortraitRadioButton, &QRadioButton::clicked, this, &TSongWizardDlg::PaperChanged);
    connect(LandscapeRadioButton, &QRadioButton::clicked, this, &TSongWizardDlg::PaperChanged);
    for (QLineEdit *edit : {WidthEdit, HeightEdit})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            // Cleans the text first, so that the millimetres below are read from what stays in the
            // edit.
            NumberEdited(edit);
            if (PageComboBox->currentIndex() != 0)
                return;
            // The free size is kept upright; the edits show it as oriented.
            const int mm = EditMillimetres(edit);
            // True when this edit shows the shorter-named side of the upright page, freeWidth_:
            // the width edit in portrait, the height edit in landscape. Typing 300 as the width in
            // landscape therefore sets freeHeight_. An empty or zero entry falls back to the A4
            // side, 210 or 297.
            const bool across = (edit == WidthEdit) == PortraitRadioButton->isChecked();
            int32_t &kept = across ? freeWidth_ : freeHeight_;
            kept = MmToUnits(mm > 0 ? mm : (across ? 210 : 297));
            ShowMarginProblem();
        });
    connect(FontBttn, &TC2_TextBttn::OnClick, this, [this] {
        if (!template_)
            return;
        QFont chosen(ToQString(template_->TitleFont));
        chosen.setItalic(template_->TitleItalic);
        chosen.setBold(template_->TitleBold);
        bool ok = false;
        chosen = QFontDialog::getFont(&ok, chosen, this);
        if (!ok)
            return;
        template_->TitleFont = FromQString(chosen.family());
        template_->TitleItalic = chosen.italic();
        template_->TitleBold = chosen.bold();
        LoadControls();
    });
}

void TSongWizardDlg::TranslateTexts()
{
    setWindowTitle(WizardText(8240));
    Memo1->setText(WizardText(8241) + QStringLiteral("\n\n") + WizardText(8244) + QStringLiteral("\n\n") +
                   WizardText(8246));
    findChild<QGroupBox *>(QStringLiteral("LoadVorlageGroup"))->setTitle(WizardText(8248));
    findChild<QGroupBox *>(QStringLiteral("VorlageGroup"))->setTitle(WizardText(8250));
    LoadLayoutBtn->SetCaption(" " + TranslateE(8249) + "...");
    SingelInstrumentBtn->SetCaption(" " + TranslateE(8251));
    AddInstrumentBtn->SetCaption(" " + TranslateE(8252));
    DelInstrBtn->SetCaption(" " + TranslateE(8253));
    BandSongBtn->SetCaption(" " + TranslateE(8319));
    AllaBreveCheck->setText(WizardText(7465));
    // The form rows were made with their text ids as labels.
    for (QFormLayout *form : findChildren<QFormLayout *>())
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)
                                                         ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                         : nullptr)) {
                bool number = false;
                // The first run reads the id from the label text and keeps it in the textId
                // property. Later runs, after a change of language, depend on that property
                // because the label then holds words.
                const int id = label->property("textId").isValid() ? label->property("textId").toInt()
                                                                    : label->text().toInt(&number);
                if (label->property("textId").isValid() || number) {
                    label->setProperty("textId", id);
                    label->setText(WizardText(id, ":"));
                }
            }
    // Only the free size has a translated name; the other papers keep theirs from WizardPapers.
    PageComboBox->setItemText(0, WizardText(8325));
    SettingsTabs->setTabText(0, WizardText(8259));
    SettingsTabs->setTabText(1, WizardText(8282));
    SettingsTabs->setTabText(2, WizardText(8323));
    SwingCheckBox->setText(WizardText(8280));
    for (size_t i = 0; i < WidthChecks.size(); ++i)
        WidthChecks[i]->setText(WizardText(8309 + int(i)));
    PortraitRadioButton->setText(WizardText(8284));
    LandscapeRadioButton->setText(WizardText(8285));
    FontBttn->SetCaption(TranslateE(8300));
    BackBtn->SetCaption("< " + TranslateE(7109));
    CancelBtn->SetCaption(" " + TranslateE(7101));
    HelpBtn->SetCaption(" " + TranslateE(7106));
    nextText_ = WizardText(7105, " >");
    finishText_ = WizardText(7110);
    // The caption depends on the page, so translating again on the last page keeps the finish
    // text.
    NextBtn->SetCaption(FromQString(Page() == 3 ? finishText_ : nextText_));
    Preview->TitleWord = TranslateE(8270);
    Preview->InstrumentWord = TranslateE(8320);
    Preview->InstrumentsWord = TranslateE(8321);
    TranslateTrackTexts();
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

void TSongWizardDlg::SetupTemplate(TLayout &layout)
{
    // Only the address is kept, so the layout has to live as long as the dialog uses it.
    template_ = &layout;
    // A4 upright as the free size to start from. It is set before LoadControls, which replaces it
    // when the template has a free size of its own.
    freeWidth_ = 4960;
    freeHeight_ = 7016;
    LoadControls();
    // LoadControls has just set count_ from the template's tracks; a fresh start begins with one
    // instrument all the same.
    count_ = 1;
    UpdateCountButtons();
    UpdatePreview();
}

void TSongWizardDlg::LoadControls()
{
    if (!template_)
        return;
    // Until this is cleared the alla breve handler does not write to the template and
    // ShowMarginProblem does nothing. The latter matters because PaperChanged runs below before
    // the margin edits are filled.
    loading_ = true;
    count_ = std::clamp(int(template_->Tracks.Count()), 1, MaxInstruments);
    SongTitelEdit->setText(ToQString(template_->Title));
    TaktartComboBox->setCurrentIndex(TimeSignatureIndex(template_->Numerator, template_->Denominator));
    std::vector<std::string> groupings;
    FillBarGroupingList(groupings, TaktartComboBox->currentIndex());
    TaktaufteilungsBox->clear();
    for (const std::string &grouping : groupings)
        TaktaufteilungsBox->addItem(ToQString(grouping));
    TaktaufteilungsBox->setEnabled(!groupings.empty());
    // -1 shows no entry when the metre has no groupings. Otherwise a stored value past the end
    // takes the last one: 5 with three groupings gives 2.
    TaktaufteilungsBox->setCurrentIndex(groupings.empty() ? -1 : std::clamp(int(template_->Subdivision), 0, int(groupings.size()) - 1));
    const int key = std::clamp(int(template_->Key), 0, 15);
    // A stored key under the hidden name is shown under the visible one: where the note is called
    // H, position 14 becomes 13.
    TonartComboBox->setCurrentIndex(key == UnusedKeyOfB() ? (key == KeyH ? KeyB : KeyH) : key);
    const bool allaBreveMetre = TaktartComboBox->currentIndex() == 0 || TaktartComboBox->currentIndex() == 6;
    AllaBreveCheck->setEnabled(allaBreveMetre);
    AllaBreveCheck->setChecked(allaBreveMetre && template_->OptionValue != 0);
    TaktartGroup->SetAllValues(TonartComboBox->currentIndex(), true, 0, 5, TaktartComboBox->currentIndex(), true, true);
    TempoScroll->setValue(template_->Tempo);
    // The value is an index into the four width buttons; anything above 3 selects the second,
    // normalCheck.
    const int style = template_->Compactness <= 3 ? template_->Compactness : 1;
    WidthChecks[size_t(style)]->setChecked(true);
    SwingCheckBox->setChecked(template_->Swing);
    NotationSizeScroll->setValue(template_->Scale);
    (template_->Portrait ? PortraitRadioButton : LandscapeRadioButton)->setChecked(true);
    PageComboBox->setCurrentIndex(WizardPaperFormat(template_->PageType));
    // A template stores its size as oriented, but the free size is kept upright. A landscape page
    // of 7016 by 4960 gives freeWidth_ 4960 and freeHeight_ 7016.
    if (template_->PageType == 0) {
        freeWidth_ = template_->Portrait ? template_->PageWidth : template_->PageHeight;
        freeHeight_ = template_->Portrait ? template_->PageHeight : template_->PageWidth;
    }
    PaperChanged();
    // Same order as MarginEdits; MarginUnits has a list like this too, and all three have to
    // agree.
    const int32_t margins[7] = {template_->TopBorder, template_->BottomBorder, template_->LeftBorder,
                                template_->RightBorder, template_->Header, template_->Footer, template_->NextHeader};
    for (size_t i = 0; i < MarginEdits.size(); ++i)
        MarginEdits[i]->setText(ToQString(UnitsToMmText(margins[i])));
    QFont face(ToQString(template_->TitleFont));
    face.setItalic(template_->TitleItalic);
    face.setBold(template_->TitleBold);
    FontLabel->setFont(face);
    FontLabel->setText(ToQString(template_->TitleFont));
    loading_ = false;
    // Makes up for the check skipped while loading, now that paper and margins are both in place.
    ShowMarginProblem();
}

int TSongWizardDlg::Page() const
{
    return Pages->currentIndex() + 1;
}

void TSongWizardDlg::ShowPage(int page)
{
    // Comes first, because ShowMarginProblem and UpdatePreview ask Page() what to do.
    Pages->setCurrentIndex(page - 1);
    NextBtn->SetCaption(FromQString(page == 3 ? finishText_ : nextText_));
    BackBtn->setVisible(page > 1);
    ShowMarginProblem();
    UpdatePreview();
}

void TSongWizardDlg::UpdateCountButtons()
{
    DelInstrBtn->setEnabled(count_ > 1);
    AddInstrumentBtn->setEnabled(count_ < MaxInstruments);
    CountLabel->setText(QString::number(count_));
}

void TSongWizardDlg::SingelInstrumentBtnClick()
{
    // The three count buttons change only count_; the template's tracks are adjusted when Next
    // leaves page 1.
    count_ = 1;
    UpdateCountButtons();
    UpdatePreview();
}

void TSongWizardDlg::AddInstrumentBtnClick()
{
    count_ = std::min(MaxInstruments, count_ + 1);
    UpdateCountButtons();
    UpdatePreview();
}

void TSongWizardDlg::DelInstrBtnClick()
{
    count_ = std::max(1, count_ - 1);
    UpdateCountButtons();
    UpdatePreview();
}

void TSongWizardDlg::LoadTemplateOrLayout(const std::string &path)
{
    const QFileInfo info(ToQString(path));
    if (!info.isFile() || !template_)
        return;
    if (SettingsFile)
        SettingsFile->SetString(sidLayoutFolder, FromQString(info.path()));
    switch (FileTypeOfName(info.fileName().toStdString())) {
    // A template file ends the wizard at once. The caller gets its path through templatePath_, and
    // the lent layout is not changed here.
    case ftTemplate:
        templatePath_ = path;
        templateFile_ = true;
        done(Accepted);
        return;
    // completeBaseName drops only the last suffix, so "Trio.new.lot" resets the template with the
    // path ending in "Trio.new".
    case ftLayout:
        // The layout file names the template; its content is not read.
        template_->Reset(FromQString(info.path() + QLatin1Char('/') + info.completeBaseName()));
        LoadControls();
        count_ = std::clamp(int(template_->Tracks.Count()), 1, MaxInstruments);
        UpdateCountButtons();
        break;
    default: break;
    }
    UpdatePreview();
}

// Closes without TakeOver: only the metre goes into the template, and bandSong_ tells this ending
// from the others.
void TSongWizardDlg::BandSongChosen(int numerator, int denominator)
{
    if (!template_)
        return;
    template_->Numerator = uint8_t(numerator);
    template_->Denominator = uint8_t(denominator);
    bandSong_ = true;
    done(Accepted);
}

void TSongWizardDlg::OrientedPageSize(int32_t &width, int32_t &height) const
{
    const int format = PageComboBox->currentIndex();
    int32_t w = format == 0 ? freeWidth_ : WizardPapers[size_t(std::clamp(format, 0, 5))].Width;
    int32_t h = format == 0 ? freeHeight_ : WizardPapers[size_t(std::clamp(format, 0, 5))].Height;
    // Both the table and the free size are upright, so one swap serves them all: A4 in landscape
    // is 7016 by 4960.
    if (!PortraitRadioButton->isChecked())
        std::swap(w, h);
    width = w;
    height = h;
}

void TSongWizardDlg::PaperChanged()
{
    const bool free = PageComboBox->currentIndex() == 0;
    // Only the free size can be typed; for the other papers the edits just show the size.
    for (QLineEdit *edit : {WidthEdit, HeightEdit})
        edit->setReadOnly(!free);
    int32_t w = 0, h = 0;
    OrientedPageSize(w, h);
    // setText does not raise textEdited, so showing a size here does not overwrite the kept free
    // size.
    WidthEdit->setText(ToQString(UnitsToMmText(w)));
    HeightEdit->setText(ToQString(UnitsToMmText(h)));
    Preview->SetPageOrientation(PortraitRadioButton->isChecked() ? 0 : 1, true);
    ShowMarginProblem();
    UpdatePreview();
}

void TSongWizardDlg::NumberEdited(QLineEdit *edit)
{
    bool changed = false;
    const QString cleaned = CleanedNumberText(edit->text(), changed);
    // Leaves a valid text alone, so the cursor stays where the user is typing.
    if (!changed)
        return;
    QApplication::beep();
    edit->setText(cleaned);
    edit->setCursorPosition(int(cleaned.size()));
}

int32_t TSongWizardDlg::MarginUnits(int index) const
{
    // -1 stands for an edit that is empty or holds no number. The template's value is then used in
    // its own units, without a round trip through millimetres.
    const int mm = EditMillimetres(MarginEdits[size_t(index)]);
    if (mm < 0 && template_) {
        // Empty: the template's own value.
        const int32_t kept[7] = {template_->TopBorder, template_->BottomBorder, template_->LeftBorder,
                                 template_->RightBorder, template_->Header, template_->Footer, template_->NextHeader};
        return kept[index];
    }
    // Capped for the preview's sake: 150 counts as 100 mm here, while FinishBlocked reports it.
    return MmToUnits(std::clamp(mm, 0, MaxMarginMm));
}

QString TSongWizardDlg::FinishBlocked() const
{
    // Looks at the typed values because MarginUnits would hide one that is too large. All seven
    // edits are checked, header and footer included.
    for (QLineEdit *edit : MarginEdits)
        if (EditMillimetres(edit) > MaxMarginMm)
            return WizardText(8324);
    int32_t w = 0, h = 0;
    OrientedPageSize(w, h);
    // Opposite margins have to leave some room on the page as oriented. On upright A5, 148 mm
    // wide, 80 left and 70 right are refused. Header and footer do not enter these sums.
    if (MarginUnits(2) + MarginUnits(3) >= w || MarginUnits(0) + MarginUnits(1) >= h)
        return WizardText(8324);
    return {};
}

void TSongWizardDlg::ShowMarginProblem()
{
    if (loading_)
        return;
    const QString problem = FinishBlocked();
    MarginProblem->setText(problem);
    // Bad margins block only the last page, where Next means finish; on pages 1 and 2 the button
    // stays usable.
    NextBtn->setEnabled(Page() != 3 || problem.isEmpty());
}

void TSongWizardDlg::TaktartComboBoxChange()
{
    if (!template_)
        return;
    const int index = TaktartComboBox->currentIndex();
    const TTimeSignature metre = TimeSignatureOfIndex(index);
    // Written at once rather than in TakeOver, so the template has the new metre while the wizard
    // is still open.
    template_->Numerator = metre.Numerator;
    template_->Denominator = metre.Denominator;
    std::vector<std::string> groupings;
    FillBarGroupingList(groupings, index);
    TaktaufteilungsBox->clear();
    for (const std::string &grouping : groupings)
        TaktaufteilungsBox->addItem(ToQString(grouping));
    TaktaufteilungsBox->setEnabled(!groupings.empty());
    // The old choice means nothing among the groupings of another metre, so the first one is
    // taken.
    TaktaufteilungsBox->setCurrentIndex(groupings.empty() ? -1 : 0);
    TaktartGroup->SetAllValues(TonartComboBox->currentIndex(), true, 0, 5, index, true, true);
    std::string text;
    if (!groupings.empty())
        GetBarGroupingText(metre.Numerator, 0, text);
    TaktartGroup->SetTaktAufteilung(text);
    const bool allaBreve = index == 0 || index == 6;
    AllaBreveCheck->setEnabled(allaBreve);
    // Unchecking raises toggled, and that handler also clears the template's OptionValue.
    if (!allaBreve)
        AllaBreveCheck->setChecked(false);
}

void TSongWizardDlg::NextBtnClick()
{
    current_ = nullptr;
    if (Page() == 1) {
        if (template_) {
            // The template gets as many tracks as instruments.
            while (template_->Tracks.Count() > count_)
                template_->Tracks.DeleteItem(template_->Tracks.Count() - 1);
            // Tracks are removed and added at the end, so the first ones keep what the template
            // gave them. A new track is built with its position counted from 1.
            while (template_->Tracks.Count() < count_)
                template_->Tracks.Add(std::make_unique<TLayoutTrackObject>(template_->Tracks.Count() + 1));
            const bool grouped = !SettingsFile || GetBooleanSetting(*SettingsFile, sidGroupAlways);
            // Grouped is set on each track but the last, which has no follower: three tracks give
            // true, true, false. Without a settings file grouping is on.
            for (int i = 0; i < template_->Tracks.Count(); ++i)
                template_->Tracks.Track(i)->Grouped = i + 1 < template_->Tracks.Count() && grouped;
            template_->TrackCount = template_->Tracks.Count();
            // The bar count enters its control here and not in LoadControls, so the template's
            // value is shown once page 1 is left.
            nBarsSpin->setValue(template_->BarCount);
            template_->Scale = NotationSizeForCount(count_, template_->Scale);
            // TakeOver reads the size from the slider, so the slider has to follow the size chosen
            // for this number of instruments.
            NotationSizeScroll->setValue(template_->Scale);
            FillTrackList();
            if (TrackListBox->count() > 0) {
                TrackListBox->setCurrentRow(0);
                TrackListBoxClick();
            }
        }
        ShowPage(2);
        ShowTrackStaves();
        return;
    }
    if (Page() == 2) {
        ShowPage(3);
        Preview->SetPageModus(3, true);
        return;
    }
    // The last gate before TakeOver: margins that leave no room on the page are not written to the
    // template.
    if (!FinishBlocked().isEmpty())
        return;
    TakeOver();
    done(Accepted);
}

void TSongWizardDlg::BackBtnClick()
{
    // Nothing is loaded again on the way back, so entries made on page 3 stay in their controls.
    current_ = nullptr;
    if (Page() == 2) {
        ShowPage(1);
    } else if (Page() == 3) {
        ShowPage(2);
        ShowTrackStaves();
        TrackListBoxClick();
    }
}

void TSongWizardDlg::UpdatePreview()
{
    if (!template_)
        return;
    // Page 2 previews the staves of the tracks; the other pages preview the paper with its
    // margins.
    if (Page() == 2) {
        ShowTrackStaves();
        return;
    }
    int32_t w = 0, h = 0;
    OrientedPageSize(w, h);
    Preview->SetPageModus(Page() == 3 ? 3 : 1, false);
    // The margins do not go in by index order: after header (4) comes next header (6) and then
    // footer (5).
    Preview->SetAllValues(PortraitRadioButton->isChecked() ? 0 : 1, MarginUnits(0), MarginUnits(1), MarginUnits(2),
                          MarginUnits(3), 0, MarginUnits(4), MarginUnits(6), MarginUnits(5), w, h, 1, count_, true,
                          false);
}

void TSongWizardDlg::TakeOver()
{
    if (!template_)
        return;
    TLayout &t = *template_;
    t.Title = FromQString(SongTitelEdit->text());
    t.Key = TonartComboBox->currentIndex();
    const TTimeSignature metre = TimeSignatureOfIndex(TaktartComboBox->currentIndex());
    t.Numerator = metre.Numerator;
    t.Denominator = metre.Denominator;
    t.OptionValue = AllaBreveCheck->isChecked() ? 1 : 0;
    // A metre without groupings leaves the box disabled at -1, which is stored as 0.
    t.Subdivision = TaktaufteilungsBox->isEnabled() ? std::max(0, TaktaufteilungsBox->currentIndex()) : 0;
    t.Tempo = TempoScroll->value();
    t.TrackCount = t.Tracks.Count();
    t.Scale = NotationSizeScroll->value();
    t.BarCount = nBarsSpin->value();
    // The button's index is the stored value, the same mapping LoadControls uses to check one.
    for (size_t i = 0; i < WidthChecks.size(); ++i)
        if (WidthChecks[i]->isChecked())
            t.Compactness = uint8_t(i);
    t.Swing = SwingCheckBox->isChecked();
    t.Portrait = PortraitRadioButton->isChecked();
    t.PageType = ScorePaperType(PageComboBox->currentIndex());
    // Stores the size as oriented, which is what LoadControls expects when it turns a free size
    // upright again.
    OrientedPageSize(t.PageWidth, t.PageHeight);
    // For an empty edit MarginUnits returns the template's own value, so that border stays
    // unchanged.
    t.TopBorder = MarginUnits(0);
    t.BottomBorder = MarginUnits(1);
    t.LeftBorder = MarginUnits(2);
    t.RightBorder = MarginUnits(3);
    t.Header = MarginUnits(4);
    t.Footer = MarginUnits(5);
    t.NextHeader = MarginUnits(6);
    // The index is checked because an empty choice is -1; the resolution is then 96.
    const int resolution = TickerResComboBox->currentIndex();
    t.Resolution = resolution >= 0 && resolution < int(Resolutions.size()) ? Resolutions[size_t(resolution)] : 96;
}

void TSongWizardDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The template may already carry changes made on the way, such as metre, key, title font
        // or number of tracks; nothing here takes them back.
        done(Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}
