/*
 * Lets the user choose a chord grip by narrowing a library down from root and chord type to one
 * cell of grips. The current rows of the root and type lists index that cell in grips_, and the
 * row in the grip grid indexes the grip inside it; the painting and the result getters look the
 * grip up anew from these rows. A change of root or type refills the grid, and a change of library
 * reloads grips_ first. BuildControls has to run before FormCreate, which fills the controls and
 * loads the first library.
 */
#include "dialogs/pickers/gitidlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/displays/sharedpainters.h"
#include "controls/edits/pathcombobox.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/gripdiagram.h"
#include "platform/canvas/canvas.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

namespace {

// The roots rise by semitones from C. A row's number is passed on as the root index of the grip
// grid, so D#/Eb in row 3 reads the cells of root 3, and the order cannot be changed here alone.
constexpr const char *GripRootNames[GripRoots] = {"C",  "C#/Db", "D",     "D#/Eb", "E",     "F",
                                                  "F#/Gb", "G",  "G#/Ab", "A",     "A#/Bb", "B/H"};

// Position and size are design pixels; the constructor scales the finished form.
QListWidget *GripPickerList(QWidget *parent, const char *name, int x, int y, int width, int height)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(x, y, width, height);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QLabel *GripPickerLabel(QWidget *parent, int x, int y, int width)
{
    auto *label = new QLabel(parent);
    label->setGeometry(x, y, width, 16);
    return label;
}

// The guitar library's empty setting stands for the one in the data folder;
// an empty ukulele path offers no ukulele library.
std::string GripLibraryPath(int kind)
{
    // The data folder's file is passed as the default of the setting, and the answer is returned
    // even when it is empty. FormCreate leaves out a library whose path is empty.
    if (kind == 1) {
        const std::string fallback = DataFolder + "Ukulele.glb";
        return SettingsFile ? SettingsFile->GetString(sidUkuleleGripLibrary, fallback) : fallback;
    }
    // Read with an empty default, so a missing and an empty setting both end at the data folder's
    // file. The guitar path is therefore never empty.
    const std::string guitar = SettingsFile ? SettingsFile->GetString(sidGripLibraryFile, "") : std::string();
    return guitar.empty() ? DataFolder + "GitLib.glb" : guitar;
}

// Rows of the root and chord-type lists: the text on the form's colour.
TLibraryRowDelegate *GripTextRows(QListWidget *list)
{
    // The look is asked for at each paint instead of being captured, so a repaint uses the colours
    // then current.
    return new TLibraryRowDelegate(list, 16, [list](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
        const TLibraryRowLook &look = CurrentLibraryRowLook();
        canvas.SetBrush(bsSolid, look.Ground);
        canvas.SetFont("Arial", look.Points, selected ? look.SelectedText : look.Text, 0);
        canvas.SetBkMode(bkTransparent);
        const QListWidgetItem *item = list->item(row);
        // A missing item draws as an empty text. The last argument is the selection colour, the
        // dialog's own one on a light desktop.
        DrawListItemText(canvas, selected ? 1u : 0u, rect, item ? FromQString(item->text()) : std::string(),
                         look.Dark ? look.Selected : TGitiDlg::ListSelection);
    });
}

} // namespace

std::function<int(TGitiDlg &)> TGitiDlg::RunModal;

TGitiDlg::TGitiDlg(QWidget *owner) : QDialog(owner)
{
    BuildControls();
    FormCreate();
    // The form grows with the font, the grip cells with it.
    const double scale = FontScale(font());
    ScaleForm(this, scale);
    // The grid size set in BuildControls belongs to the unscaled form, so it is worked out again
    // from the list's new width. At scale 1 the width 404 gives (404 - 24) / 5 = 76 pixels a cell.
    AkkordBox->setGridSize(QSize((AkkordBox->width() - ScaledPixels(24, scale)) / GripColumns,
                                 ScaledPixels(GripRowHeight, scale)));
}

TGitiDlg::~TGitiDlg() = default;

// Creates the controls in design pixels and connects the signals, but fills in no texts or rows.
// The lists' signals are thus live before FormCreate adds items, which is why it blocks them.
void TGitiDlg::BuildControls()
{
    setObjectName(QStringLiteral("GitiDlg"));
    setFixedSize(632, 288);
    Grundton = GripPickerLabel(this, 8, 8, 80);
    Akkordtyp = GripPickerLabel(this, 96, 8, 116);
    Akkord = GripPickerLabel(this, 220, 8, 200);
    TonartBox = GripPickerList(this, "TonartBox", 8, 26, 80, 200);
    FamilienBox = GripPickerList(this, "FamilienBox", 96, 26, 116, 212);
    AkkordBox = GripPickerList(this, "AkkordBox", 220, 26, 404, 212);
    TonartBox->setItemDelegate(GripTextRows(TonartBox));
    FamilienBox->setItemDelegate(GripTextRows(FamilienBox));
    // Five fixed columns of cells 88 pixels high, keys and wheel moving through them.
    AkkordBox->setViewMode(QListView::IconMode);
    AkkordBox->setFlow(QListView::LeftToRight);
    AkkordBox->setWrapping(true);
    // Icon mode would otherwise let items be dragged about. The grips have to stay in order, as
    // the row number is the index into the cell.
    AkkordBox->setMovement(QListView::Static);
    // The columns are laid out anew when the list changes size, as it does when the form is
    // scaled.
    AkkordBox->setResizeMode(QListView::Adjust);
    AkkordBox->setUniformItemSizes(true);
    AkkordBox->setSpacing(0);
    // Five cells of 76 take 380 of the 404 pixels; a sixth would need 456, so the rows wrap after
    // five.
    const int cellWidth = (AkkordBox->width() - 24) / GripColumns;
    AkkordBox->setGridSize(QSize(cellWidth, GripRowHeight));
    AkkordBox->setItemDelegate(new TLibraryRowDelegate(
        AkkordBox, GripRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            PaintGripCell(canvas, row, rect, selected);
        }));
    actLibLabel = GripPickerLabel(this, 8, 262, 120);
    // A long library path shows its start and end, the whole as the tooltip.
    ActLibComboBox = new TPathComboBox(this);
    ActLibComboBox->setObjectName(QStringLiteral("ActLibComboBox"));
    ActLibComboBox->setGeometry(96, 258, 250, 22);

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(356, 256, 86, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(447, 256, 86, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(538, 256, 86, 25);

    connect(TonartBox, &QListWidget::currentRowChanged, this, &TGitiDlg::TonartBoxClick);
    connect(FamilienBox, &QListWidget::currentRowChanged, this, &TGitiDlg::FamilienBoxClick);
    // A double click takes the grip as OK does; the first click of the pair has already made it
    // current.
    connect(AkkordBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, &QDialog::accept);
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, &TGitiDlg::HelpBtnClick);
}

// The case number is also the type index into the grip grid, so these texts have to keep the
// library's order. Row 3, for example, is text 7505, then "7 " and text 7507. Numbers above 11
// share the last text.
std::string TGitiDlg::ChordTypeRow(int type) const
{
    switch (type) {
    case 0: return TranslateE(7505) + "3";
    case 1: return TranslateE(7505) + "4";
    case 2: return TranslateE(7505) + "7";
    case 3: return TranslateE(7505) + "7 " + TranslateE(7507);
    case 4: return TranslateE(7508) + "7";
    case 5: return TranslateE(7509) + "4";
    case 6: return TranslateE(8870);
    case 7: return TranslateE(8871);
    case 8: return TranslateE(7506) + "3";
    case 9: return TranslateE(7506) + "4";
    case 10: return TranslateE(7506) + "7";
    case 11: return TranslateE(8872);
    default: return TranslateE(8873);
    }
}

void TGitiDlg::FormCreate()
{
    Grundton->setText(ToQString(TranslateE(7501)));
    Akkordtyp->setText(ToQString(TranslateE(7502)));
    Akkord->setText(ToQString(TranslateE(7503)));
    NameForReaders(*TonartBox, 7501);
    NameForReaders(*FamilienBox, 7502);
    NameForReaders(*AkkordBox, 7503);
    actLibLabel->setText(ToQString(TranslateE(8875)));
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    // Its own light colour on a light desktop; a dark desktop's colours
    // otherwise. The grips stay black on light cells, as on paper.
    ApplyDialogColours(*this);
    {
        // Adding rows and setting the current one would each run RebuildGripList through the
        // connected slots. With the signals blocked, the grid is filled once, by LoadLibrary
        // below.
        const QSignalBlocker rootBlocker(TonartBox), typeBlocker(FamilienBox);
        for (const char *root : GripRootNames)
            TonartBox->addItem(QString::fromLatin1(root));
        for (int type = 0; type < GripFamilies; ++type)
            FamilienBox->addItem(ToQString(ChordTypeRow(type)));
        TonartBox->setCurrentRow(0);
        FamilienBox->setCurrentRow(0);
    }
    // Only the libraries whose paths are set are offered; each row keeps its kind.
    int wanted = 0;
    {
        const QSignalBlocker blocker(ActLibComboBox);
        // A missing settings file or any stored value other than 1 means the guitar library.
        const int chosenKind = SettingsFile && SettingsFile->GetInteger(sidGripLibraryChoice, 0) == 1 ? 1 : 0;
        for (int kind = 0; kind < 2; ++kind) {
            const std::string path = GripLibraryPath(kind);
            if (path.empty())
                continue;
            // The size before the push is the row this library is about to get. With both
            // libraries offered and the ukulele chosen, kinds_ becomes {0, 1} and wanted 1; if the
            // ukulele path is empty, kinds_ is {0} and wanted stays 0, the guitar.
            if (kind == chosenKind)
                wanted = int(kinds_.size());
            kinds_.push_back(kind);
            ActLibComboBox->addItem(ToQString(path));
        }
        if (!kinds_.empty())
            ActLibComboBox->setCurrentIndex(wanted);
    }
    // The combo box's signals were blocked while it was filled, so the first library is loaded
    // explicitly.
    LoadLibrary(kinds_.empty() ? -1 : kinds_[size_t(wanted)]);
    // Connected last, so that opening the dialog does not write the library choice back to the
    // settings.
    connect(ActLibComboBox, &QComboBox::currentIndexChanged, this, &TGitiDlg::ActLibComboBoxChange);
}

// Kind -1: no library offered.
void TGitiDlg::LoadLibrary(int kind)
{
    // The old grips go first. Pointers from ShownGrips or SelectedGrip are no longer valid after
    // this.
    FreeGripLibrary(grips_);
    const std::string path = kind < 0 ? std::string() : GripLibraryPath(kind);
    // An empty path ends the test before the loader is called. The flag is what ShownGrips goes
    // by, so it has to be set before the list is rebuilt.
    loaded_ = !path.empty() && LoadGripLibrary(path, grips_);
    // A failed load leaves blank default grips in the lists; none of them is offered.
    if (!loaded_)
        FreeGripLibrary(grips_);
    setWindowTitle(ToQString(TranslateE(7500) + ": " + (loaded_ ? std::string(" ") : TranslateE(7504))));
    // Needed after a failed load as well: it clears the rows that belonged to the former library.
    RebuildGripList(0);
}

// Returns nullptr without a loaded library or without a valid row in both lists. A loaded cell
// that holds no grips is something else: it gives a pointer to an empty vector, so callers check
// the size too. The pointer leads into grips_ and lasts until the next LoadLibrary.
const TGripCell *TGitiDlg::ShownGrips() const
{
    const int root = TonartBox->currentRow(), type = FamilienBox->currentRow();
    if (!loaded_ || root < 0 || root >= GripRoots || type < 0 || type >= GripFamilies)
        return nullptr;
    return &grips_.Cell(root, type);
}

// Clears the grid and refills it from the chosen cell. Signals are blocked meanwhile, so listeners
// on the grid do not see the passing states.
void TGitiDlg::RebuildGripList(int wantedRow)
{
    const QSignalBlocker blocker(AkkordBox);
    AkkordBox->clear();
    const TGripCell *cell = ShownGrips();
    if (!cell)
        return;
    for (size_t i = 0; i < cell->size(); ++i) {
        // Giving the list as parent appends the item, so its row equals i, the index by which
        // SelectedGrip and PaintGripCell find the grip.
        auto *item = new QListWidgetItem(AkkordBox);
        item->setText(ToQString((*cell)[i]->Name));
        item->setSizeHint(AkkordBox->gridSize());
    }
    // A wanted row outside the cell falls back to the first grip: row 5 in a cell of three becomes
    // 0. An empty cell leaves no current row, and SelectedGrip then gives nullptr.
    if (!cell->empty())
        AkkordBox->setCurrentRow(wantedRow >= 0 && size_t(wantedRow) < cell->size() ? wantedRow : 0);
}

// The grip stays owned by grips_; a caller that needs it beyond the next library change or the
// dialog's end has to copy what it uses.
const TGitiObject *TGitiDlg::SelectedGrip() const
{
    const TGripCell *cell = ShownGrips();
    const int row = AkkordBox->currentRow();
    if (!cell || row < 0 || size_t(row) >= cell->size())
        return nullptr;
    return (*cell)[size_t(row)].get();
}

int TGitiDlg::Execute()
{
    return RunModal ? RunModal(*this) : exec();
}

std::string TGitiDlg::GripText() const
{
    const TGitiObject *grip = SelectedGrip();
    return grip ? grip->Name + "\\" + grip->GripCode() : std::string();
}

std::string TGitiDlg::GetGripName() const
{
    const TGitiObject *grip = SelectedGrip();
    return grip ? grip->Name : std::string();
}

std::string TGitiDlg::GetGripCode() const
{
    const TGitiObject *grip = SelectedGrip();
    return grip ? grip->GripCode() : std::string();
}

void TGitiDlg::PaintGripCell(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected) const
{
    // Ground and lines come before the lookup, so an index without a grip still paints a blank
    // cell.
    canvas.SetBrush(bsSolid, selected ? clGray : FormColour);
    canvas.FillRect(rect);
    // The lines lie on the last pixel row and column inside the cell, at Bottom - 1 and Right - 1.
    // Each cell draws just these two sides, so neighbours do not double a line.
    canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, CellLineColour);
    canvas.DrawLine(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom, CellLineColour);
    const TGripCell *cell = ShownGrips();
    if (!cell || index < 0 || size_t(index) >= cell->size())
        return;
    const TGitiObject &grip = *(*cell)[size_t(index)];
    canvas.SetFont("Arial", 9, clBlack, 0);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taBottom);
    canvas.TextOut(rect.Left + 5, rect.Top + 15, grip.Name);
    DrawGuitarGrip(canvas, rect.Left + 20, rect.Top + 80, {}, grip.FrameKind, grip.Fret, grip.Grip, 0, 0.45);
}

// A grip's row has no meaning in another cell, so a new root starts again at the first grip.
void TGitiDlg::TonartBoxClick()
{
    RebuildGripList(0);
}

void TGitiDlg::FamilienBoxClick()
{
    RebuildGripList(0);
}

// The row's library kind is the choice remembered at once, even when the dialog is cancelled.
void TGitiDlg::ActLibComboBoxChange(int row)
{
    // The combo box reports -1 when it has no current row; that neither changes the setting nor
    // unloads the library.
    if (row < 0 || size_t(row) >= kinds_.size())
        return;
    if (SettingsFile)
        SettingsFile->SetInteger(sidGripLibraryChoice, kinds_[size_t(row)]);
    // Loading by kind reads the path from the settings again instead of using the text in the
    // combo box.
    LoadLibrary(kinds_[size_t(row)]);
}

void TGitiDlg::HelpBtnClick()
{
    ShowHelpPage("?3.3.4.g,a3,a3.4");
}

// Return accepts whatever has the selection, even when no grip is there; the getters then give
// empty strings.
void TGitiDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The text is copied out before the local picker, and with it the loaded library, is destroyed.
// Cancelling and accepting without a grip both give an empty string, so the caller cannot tell
// them apart.
std::string PickGuitarGrip(QWidget *owner)
{
    TGitiDlg picker(owner);
    return picker.Execute() == QDialog::Accepted ? picker.GripText() : std::string();
}

std::string PickGuitarGripCode(QWidget *owner)
{
    TGitiDlg picker(owner);
    return picker.Execute() == QDialog::Accepted ? picker.GetGripCode() : std::string();
}
