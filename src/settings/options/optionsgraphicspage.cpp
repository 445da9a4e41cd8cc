/*
 * Builds the options page for graphic areas, chord libraries and key steps, and moves its values
 * between the widgets and the working store. The constructor creates and wires the widgets,
 * InitPage sets their captions, LoadFromWork takes the store pointer and fills the fields, and
 * SaveToWork writes them back. Colours and files chosen with a button go into the store at once,
 * while the numbers, the frame flag and typed paths wait for SaveToWork. Until LoadFromWork has
 * found a store, the click handlers and SaveToWork do nothing.
 */
#include "settings/options/optionsgraphicspage.h"
#include "controls/panels/farbverlauf.h"
#include "controls/dialogs/filedialogs.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "settings/colordlg.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionpage.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

// EditColour tests this before the call, since calling an empty std::function throws.
std::function<bool(QWidget *, uint32_t &)> TOption_GlobalGrafik_Frame::PickColour = TDlg_Color::PickColour;
// Empty at the start, so OpenFile falls back to ShowFileDialog; a callable set here replaces that
// dialog for the library buttons and the piano button.
std::function<std::string(QWidget *, const std::string &, const std::string &)> TOption_GlobalGrafik_Frame::PickFile;

namespace {

// Item numbers in the configuration store. Loading and saving must use the same number for a
// value, so changing one here cuts the page off from what is already stored under it. The page's
// other numbers stand directly in GraphicsNumbers.
constexpr int32_t idAreaColour = 1425, idAreaColour2 = 1426, idAreaFrameColour = 1428, idAreaFrameWidth = 1429,
                  idAreaFrame = 1430, idGuitarLib = 1443, idUkuleleLib = 1447, idGuitarFolder = 1449,
                  idUkuleleFolder = 1450, idPianoFolder = 1444;

// One row ties a spin box to its store item, its default and its limits. The constructor,
// LoadFromWork and SaveToWork loop over the rows, so a number added to the table gets its range,
// loading and saving with no further code.
struct TGraphicsNumber {
    // A pointer to member, not to a widget: the table belongs to no page, and this->*n.Spin picks
    // the box of the page at hand.
    QSpinBox *TOption_GlobalGrafik_Frame::*Spin;
    // The rows are filled in this order, so the one for PianoSizeSpin reads: item 1441, default
    // 100, lowest 10, highest 400.
    int32_t Id, Default, Minimum, Maximum;
};

// The numbers the page writes when it is left.
const std::array<TGraphicsNumber, 8> GraphicsNumbers = {{
    {&TOption_GlobalGrafik_Frame::RahmenSpin, idAreaFrameWidth, 1, 1, 100},
    {&TOption_GlobalGrafik_Frame::GuitarSizeSpin, 1440, 20, 4, 100},
    {&TOption_GlobalGrafik_Frame::GuitarSizeSpin_2, 1448, 20, 4, 100},
    {&TOption_GlobalGrafik_Frame::PianoSizeSpin, 1441, 100, 10, 400},
    {&TOption_GlobalGrafik_Frame::JumpTrackSpin, 1371, 5, 1, 100},
    {&TOption_GlobalGrafik_Frame::SnapTrackSpin, 1370, 10, 1, 100},
    {&TOption_GlobalGrafik_Frame::JumpGlobalSpin, 1373, 10, 1, 100},
    {&TOption_GlobalGrafik_Frame::SnapGlobalSpin, 1372, 20, 1, 100},
}};

// Paints the colour through the palette's Window role. The number holds red in its lowest byte and
// blue in the third, so 0x0000FF is red and 0xFF0000 is blue.
void ShowGraphicsColour(QWidget *panel, uint32_t colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ColorFromWin(colour));
    panel->setPalette(p);
}

// A stored path; an empty one stands for the program's own.
std::string GraphicsPath(TConfigFile &store, int32_t id, const std::string &fallback)
{
    // The fallback serves twice: as the default for an item the store lacks, and again below for
    // an item that is there but empty.
    const std::string path = StoreString(store, id, fallback);
    return path.empty() ? fallback : path;
}

// The folder a file dialog starts in: read without adding the item, so a
// cancelled dialog leaves the store as it was.
std::string GraphicsStartFolder(const TConfigFile &store, int32_t id, const std::string &fallback)
{
    // A missing item and a stored empty string both end in the fallback. The cast relies on
    // ItemKind restricting the search to string items.
    const auto *item = static_cast<const TConfigString *>(store.FindItem(id, TConfigString::ItemKind));
    return item && !item->Value.empty() ? item->Value : fallback;
}

// The folder of a file with a closing slash, so /music/grips/My.glb gives /music/grips/.
// absolutePath leaves the slash off; adding it matches the form of PianoFolderDefault. A relative
// name is resolved against the current directory.
std::string GraphicsFolderOf(const std::string &file)
{
    const QFileInfo info(ToQString(file));
    return FromQString(info.absolutePath()) + "/";
}

std::string PianoFolderDefault()
{
    // DataFolder is joined without a separator here and before the library names, so it has to end
    // in a slash itself.
    return DataFolder + "PianoChords/";
}

}   // namespace

// Creates the widgets without captions or stored values; InitPage and LoadFromWork supply those.
// The widgets are children of their group box and the boxes are children of the page, so Qt
// deletes them with it and the raw pointers need no cleanup.
TOption_GlobalGrafik_Frame::TOption_GlobalGrafik_Frame(QWidget *parent, TOptionsWork &work)
    : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_GlobalGrafik_Frame"));
    // The object names repeat the member names, so findChild and style sheets can address the
    // widgets.
    const auto box = [this](const char *name) {
        auto *b = new QGroupBox(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    const auto label = [](QWidget *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto spin = [](QWidget *parent, const char *name) {
        auto *s = new QSpinBox(parent);
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    const auto button = [](QWidget *parent, const char *name) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        // A QToolButton takes focus by Tab alone unless told otherwise; StrongFocus adds the mouse
        // click.
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    const auto panel = [](QWidget *parent, const char *name) {
        auto *w = new QWidget(parent);
        w->setObjectName(QString::fromLatin1(name));
        w->setFixedSize(40, 18);
        // Without this a plain child widget does not fill itself with its Window colour, and
        // ShowGraphicsColour would have no visible effect.
        w->setAutoFillBackground(true);
        return w;
    };
    const auto path = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(260);
        return e;
    };

    GrafikGroupBox = box("GrafikGroupBox");
    auto *areas = new QGridLayout(GrafikGroupBox);
    HauptFarbeLabel = label(GrafikGroupBox, "HauptFarbeLabel");
    ersteFarbePanel = panel(GrafikGroupBox, "ersteFarbePanel");
    ersteFarbeBttn = button(GrafikGroupBox, "ersteFarbeBttn");
    FarbverlaufLabel = label(GrafikGroupBox, "FarbverlaufLabel");
    zweiteFarbePanel = panel(GrafikGroupBox, "zweiteFarbePanel");
    zweiteFarbeBttn = button(GrafikGroupBox, "zweiteFarbeBttn");
    Farbverlauf = new TWOXFarbverlauf(GrafikGroupBox);
    Farbverlauf->setObjectName(QStringLiteral("Farbverlauf"));
    Farbverlauf->OwnColors = true;
    Farbverlauf->setFixedHeight(18);
    RahmenCheckBox = new QCheckBox(GrafikGroupBox);
    RahmenCheckBox->setObjectName(QStringLiteral("RahmenCheckBox"));
    RahmenFarbePanel = panel(GrafikGroupBox, "RahmenFarbePanel");
    dritteFarbeBttn = button(GrafikGroupBox, "dritteFarbeBttn");
    RahmendickeLabel = label(GrafikGroupBox, "RahmendickeLabel");
    RahmenSpin = spin(GrafikGroupBox, "RahmenSpin");
    areas->addWidget(HauptFarbeLabel, 0, 0);
    areas->addWidget(ersteFarbePanel, 0, 1);
    areas->addWidget(ersteFarbeBttn, 0, 2);
    areas->addWidget(FarbverlaufLabel, 1, 0);
    areas->addWidget(zweiteFarbePanel, 1, 1);
    areas->addWidget(zweiteFarbeBttn, 1, 2);
    areas->addWidget(Farbverlauf, 2, 0, 1, 4);
    areas->addWidget(RahmenCheckBox, 3, 0);
    areas->addWidget(RahmenFarbePanel, 3, 1);
    areas->addWidget(dritteFarbeBttn, 3, 2);
    areas->addWidget(RahmendickeLabel, 4, 0);
    areas->addWidget(RahmenSpin, 4, 1);
    // The fourth column takes the spare width, which keeps panels and buttons next to their labels
    // while the gradient spans all four.
    areas->setColumnStretch(3, 1);

    GuitarBox = box("GuitarBox");
    auto *grips = new QGridLayout(GuitarBox);
    GuitarLabel = label(GuitarBox, "GuitarLabel");
    GuitarDir = path(GuitarBox, "GuitarDir");
    GuitarSpeedBttn = button(GuitarBox, "GuitarSpeedBttn");
    GuitarSizeLabel = label(GuitarBox, "GuitarSizeLabel");
    GuitarSizeSpin = spin(GuitarBox, "GuitarSizeSpin");
    GuitarLabel_2 = label(GuitarBox, "GuitarLabel_2");
    GuitarDir2 = path(GuitarBox, "GuitarDir2");
    GuitarSpeedBttn_2 = button(GuitarBox, "GuitarSpeedBttn_2");
    GuitarSizeLabel_2 = label(GuitarBox, "GuitarSizeLabel_2");
    GuitarSizeSpin_2 = spin(GuitarBox, "GuitarSizeSpin_2");
    grips->addWidget(GuitarLabel, 0, 0);
    grips->addWidget(GuitarDir, 0, 1);
    grips->addWidget(GuitarSpeedBttn, 0, 2);
    grips->addWidget(GuitarSizeLabel, 1, 0);
    grips->addWidget(GuitarSizeSpin, 1, 1, Qt::AlignLeft);
    grips->addWidget(GuitarLabel_2, 2, 0);
    grips->addWidget(GuitarDir2, 2, 1);
    grips->addWidget(GuitarSpeedBttn_2, 2, 2);
    grips->addWidget(GuitarSizeLabel_2, 3, 0);
    grips->addWidget(GuitarSizeSpin_2, 3, 1, Qt::AlignLeft);

    PianoBox = box("PianoBox");
    auto *piano = new QGridLayout(PianoBox);
    PianoLabel = label(PianoBox, "PianoLabel");
    PianoDir = path(PianoBox, "PianoDir");
    PianoSpeedBttn = button(PianoBox, "PianoSpeedBttn");
    PianoSizeLabel = label(PianoBox, "PianoSizeLabel");
    PianoSizeSpin = spin(PianoBox, "PianoSizeSpin");
    piano->addWidget(PianoLabel, 0, 0);
    piano->addWidget(PianoDir, 0, 1);
    piano->addWidget(PianoSpeedBttn, 0, 2);
    piano->addWidget(PianoSizeLabel, 1, 0);
    piano->addWidget(PianoSizeSpin, 1, 1, Qt::AlignLeft);

    JumpAndGridBox = box("JumpAndGridBox");
    auto *steps = new QGridLayout(JumpAndGridBox);
    JumpTrack = label(JumpAndGridBox, "JumpTrack");
    SnapTrack = label(JumpAndGridBox, "SnapTrack");
    JumpGlobal = label(JumpAndGridBox, "JumpGlobal");
    SnapGlobal = label(JumpAndGridBox, "SnapGlobal");
    JumpTrackSpin = spin(JumpAndGridBox, "JumpTrackSpin");
    SnapTrackSpin = spin(JumpAndGridBox, "SnapTrackSpin");
    JumpGlobalSpin = spin(JumpAndGridBox, "JumpGlobalSpin");
    SnapGlobalSpin = spin(JumpAndGridBox, "SnapGlobalSpin");
    steps->addWidget(JumpTrack, 0, 0);
    steps->addWidget(JumpTrackSpin, 0, 1);
    steps->addWidget(SnapTrack, 0, 2);
    steps->addWidget(SnapTrackSpin, 0, 3);
    steps->addWidget(JumpGlobal, 1, 0);
    steps->addWidget(JumpGlobalSpin, 1, 1);
    steps->addWidget(SnapGlobal, 1, 2);
    steps->addWidget(SnapGlobalSpin, 1, 3);

    // Ranges must be set before values arrive, because QSpinBox clamps setValue to its range. With
    // Qt's initial 0 to 99, the piano default of 100 would become 99.
    for (const TGraphicsNumber &n : GraphicsNumbers)
        (this->*n.Spin)->setRange(n.Minimum, n.Maximum);

    auto *outer = new QVBoxLayout(this);
    for (QGroupBox *b : {GrafikGroupBox, GuitarBox, PianoBox, JumpAndGridBox})
        outer->addWidget(b);
    outer->addStretch();

    // Just the buttons are wired. Spin boxes, the frame check and the path fields have no handler
    // and are read in SaveToWork.
    connect(GuitarSpeedBttn, &QToolButton::clicked, this, &TOption_GlobalGrafik_Frame::GuitarSpeedBttnClick);
    connect(GuitarSpeedBttn_2, &QToolButton::clicked, this, &TOption_GlobalGrafik_Frame::GuitarSpeedBttn_2Click);
    connect(PianoSpeedBttn, &QToolButton::clicked, this, &TOption_GlobalGrafik_Frame::PianoSpeedBttnClick);
    connect(ersteFarbeBttn, &QToolButton::clicked, this, &TOption_GlobalGrafik_Frame::ersteFarbeBttnClick);
    connect(zweiteFarbeBttn, &QToolButton::clicked, this, &TOption_GlobalGrafik_Frame::zweiteFarbeBttnClick);
    connect(dritteFarbeBttn, &QToolButton::clicked, this, &TOption_GlobalGrafik_Frame::dritteFarbeBttnClick);
}

// Texts 1916 and 1917 serve both libraries, told apart by the suffixes 1 and 2.
void TOption_GlobalGrafik_Frame::InitPage()
{
    GrafikGroupBox->setTitle(OptionText(1910));
    HauptFarbeLabel->setText(OptionText(1911, ":"));
    FarbverlaufLabel->setText(OptionText(1912, ":"));
    RahmenCheckBox->setText(OptionText(1913));
    RahmendickeLabel->setText(OptionText(1914, ":"));
    GuitarBox->setTitle(OptionText(1915));
    GuitarLabel->setText(OptionText(1916, " 1:"));
    GuitarSizeLabel->setText(OptionText(1917, " 1:"));
    GuitarLabel_2->setText(OptionText(1916, " 2:"));
    GuitarSizeLabel_2->setText(OptionText(1917, " 2:"));
    PianoBox->setTitle(OptionText(1918));
    PianoLabel->setText(OptionText(1919, ":"));
    PianoSizeLabel->setText(OptionText(1920, ":"));
    JumpAndGridBox->setTitle(OptionText(1921));
    JumpTrack->setText(OptionText(1922));
    SnapTrack->setText(OptionText(1923));
    JumpGlobal->setText(OptionText(1924));
    SnapGlobal->setText(OptionText(1925));
    // The buttons act only on a store the page was loaded with.
    store_ = nullptr;
}

// Keeps a plain pointer to the store that Work owns, so the page has to be loaded again if Work
// gets another one. With no store the widgets keep what they show and SaveToWork writes nothing.
void TOption_GlobalGrafik_Frame::LoadFromWork()
{
    store_ = Work.Store.get();
    if (!store_)
        return;
    TConfigFile &s = *store_;
    RahmenCheckBox->setChecked(StoreBoolean(s, idAreaFrame, false));
    // The spin box clamps a stored number outside the row's limits, and SaveToWork then writes the
    // clamped one: a piano size of 500 loads as 400 and is saved as 400.
    for (const TGraphicsNumber &n : GraphicsNumbers)
        (this->*n.Spin)->setValue(StoreInteger(s, n.Id, n.Default));
    // The fallbacks here have to match those in SaveToWork. An untouched field showing a default
    // is recognised there by that comparison and not stored.
    GuitarDir->setText(ToQString(GraphicsPath(s, idGuitarLib, DataFolder + "GitLib.glb")));
    GuitarDir2->setText(ToQString(GraphicsPath(s, idUkuleleLib, DataFolder + "Ukulele.glb")));
    PianoDir->setText(ToQString(GraphicsPath(s, idPianoFolder, PianoFolderDefault())));
    ShowColours();
}

// Writes the frame flag and the numbers whether or not they changed, but a path when its field
// holds something new. Colours are absent because EditColour has already stored them.
void TOption_GlobalGrafik_Frame::SaveToWork()
{
    if (!store_)
        return;
    store_->SetBoolean(idAreaFrame, RahmenCheckBox->isChecked());
    for (const TGraphicsNumber &n : GraphicsNumbers)
        store_->SetInteger(n.Id, (this->*n.Spin)->value());
    // A path typed into a field counts as one chosen with its button.
    TakeTypedLibrary(idGuitarLib, idGuitarFolder, GuitarDir, DataFolder + "GitLib.glb");
    TakeTypedLibrary(idUkuleleLib, idUkuleleFolder, GuitarDir2, DataFolder + "Ukulele.glb");
    // An emptied field leaves the stored folder in place, and so does one that still shows the
    // default.
    const std::string piano = FromQString(PianoDir->text());
    if (!piano.empty() && piano != GraphicsPath(*store_, idPianoFolder, PianoFolderDefault()))
        store_->SetString(idPianoFolder, piano);
}

void TOption_GlobalGrafik_Frame::TakeTypedLibrary(int32_t fileId, int32_t folderId, const QLineEdit *shown,
                                                  const std::string &fallback)
{
    const std::string file = FromQString(shown->text());
    // With nothing stored the field shows the fallback; without this comparison, leaving the page
    // would store that path and its folder although nobody had typed them.
    if (file.empty() || file == GraphicsPath(*store_, fileId, fallback))
        return;
    store_->SetString(fileId, file);
    // Keeps the start folder in step with the library, so the next ChooseLibrary opens where this
    // file lies.
    store_->SetString(folderId, GraphicsFolderOf(file));
}

// Needs store_, which its callers LoadFromWork and EditColour have checked. The first two colours
// also feed the gradient, so after a change to either the panel and Farbverlauf have to be set
// together.
void TOption_GlobalGrafik_Frame::ShowColours()
{
    TConfigFile &s = *store_;
    const auto first = uint32_t(StoreInteger(s, idAreaColour, 0));
    const auto second = uint32_t(StoreInteger(s, idAreaColour2, 0));
    ShowGraphicsColour(ersteFarbePanel, first);
    ShowGraphicsColour(zweiteFarbePanel, second);
    ShowGraphicsColour(RahmenFarbePanel, uint32_t(StoreInteger(s, idAreaFrameColour, 0)));
    Farbverlauf->SetColor(first);
    Farbverlauf->SetColor2(second);
}

std::string TOption_GlobalGrafik_Frame::PictureFilter()
{
    return "Pictures|*.bmp;*.png;*.jpg;*.jpeg;*.svg";
}

// Returns the chosen path, or an empty string for a cancelled dialog, which the callers take as no
// change.
std::string TOption_GlobalGrafik_Frame::OpenFile(const std::string &folder, const std::string &filter)
{
    if (PickFile)
        return PickFile(this, folder, filter);
    std::string file;
    int32_t filterIndex = 1;
    if (!ShowFileDialog(this, "", filter, folder, "", file, filterIndex, true, false, true, true))
        return {};
    return file;
}

// Common path of both library buttons: the dialog starts in the stored folder, then file and
// folder are stored at once and the field shows the new path. Field and store then agree, so
// TakeTypedLibrary finds nothing new on saving.
void TOption_GlobalGrafik_Frame::ChooseLibrary(int32_t fileId, int32_t folderId, QLineEdit *shown)
{
    if (!store_)
        return;
    const std::string file = OpenFile(GraphicsStartFolder(*store_, folderId, DataFolder), "Guitar-Library|*.glb");
    if (file.empty())
        return;
    store_->SetString(fileId, file);
    shown->setText(ToQString(file));
    store_->SetString(folderId, GraphicsFolderOf(file));
}

void TOption_GlobalGrafik_Frame::GuitarSpeedBttnClick()
{
    ChooseLibrary(idGuitarLib, idGuitarFolder, GuitarDir);
}

void TOption_GlobalGrafik_Frame::GuitarSpeedBttn_2Click()
{
    ChooseLibrary(idUkuleleLib, idUkuleleFolder, GuitarDir2);
}

void TOption_GlobalGrafik_Frame::PianoSpeedBttnClick()
{
    if (!store_)
        return;
    // The user picks a picture, but its folder is what gets stored: choosing /chords/C.png sets
    // /chords/.
    const std::string file = OpenFile(GraphicsStartFolder(*store_, idPianoFolder, PianoFolderDefault()), PictureFilter());
    if (file.empty())
        return;
    const std::string folder = GraphicsFolderOf(file);
    store_->SetString(idPianoFolder, folder);
    PianoDir->setText(ToQString(folder));
}

// Stores a picked colour at once under the given item and repaints the page from the store; the
// button serves as the dialog's anchor. The variable goes in with the present colour, 0 (black) if
// none is stored, and is used again after a true return.
void TOption_GlobalGrafik_Frame::EditColour(int32_t id, QToolButton *button)
{
    if (!store_ || !PickColour)
        return;
    uint32_t colour = uint32_t(StoreInteger(*store_, id, 0));
    if (!PickColour(button, colour))
        return;
    // The cast keeps the bits and reading casts back to unsigned, so the round trip changes no
    // colour.
    store_->SetInteger(id, int32_t(colour));
    ShowColours();
}

void TOption_GlobalGrafik_Frame::ersteFarbeBttnClick()
{
    EditColour(idAreaColour, ersteFarbeBttn);
}

void TOption_GlobalGrafik_Frame::zweiteFarbeBttnClick()
{
    EditColour(idAreaColour2, zweiteFarbeBttn);
}

void TOption_GlobalGrafik_Frame::dritteFarbeBttnClick()
{
    EditColour(idAreaFrameColour, dritteFarbeBttn);
}
