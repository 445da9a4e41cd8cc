/*
 * Shows a list of styles or favourite songs as a tree and edits a working copy, which reaches the
 * caller only on OK. RunStyleManager sets mode, list and song before the dialog opens; captions,
 * layout and tree follow at show time. Buttons, keys and drops change the TStyleManagerList, which
 * answers with a node, and BuildTree then makes the tree anew. Nodes are therefore passed around
 * as entry and file numbers, since item pointers do not survive a rebuild. The tree widget asks
 * two callbacks what may be dragged or dropped and reports the result by signal.
 */
#include "styles/windows/stylemanagerdlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>

#include <array>
#include <cstdlib>

namespace {

// Texts of the manager and its name dialog.
constexpr int32_t txSmNewFavouriteFolder = 7650, txSmNewFavourite = 7651, txSmDeleteFavourite = 7652,
                  txSmEditFavourite = 7653, txSmFavouritesCaption = 7654, txSmAddFavouriteCaption = 7655,
                  txSmFavouriteNameLabel = 7656, txSmDefaultFavouriteName = 7657, txSmPathLabel = 7658,
                  txSmNewStyleFolder = 7660, txSmNewStyle = 7661, txSmDeleteStyle = 7662, txSmEditStyle = 7663,
                  txSmStylesCaption = 7664, txSmDefaultStyleName = 7665, txSmDefaultFolderName = 7666,
                  txSmStyleNameLabel = 7667, txSmFolderNameLabel = 7668, txSmFirstFolderStays = 7669,
                  txSmMessageCaption = 12150, txSmNameNotStorable = 15450, txSmTreeName = 15451, txSmSongName = 15452;

// Sizes and positions are for the unscaled form; ScaleForm adapts them once the controls are
// placed.
constexpr int SmManagerWidth = 535, SmManagerHeight = 410;
constexpr int SmNameDlgWidth = 312, SmNameDlgHeight = 208;
constexpr int SmTreeLeft = 10, SmTreeTop = 20, SmTreeWidth = 400, SmTreeHeight = 380;
constexpr int SmButtonLeft = 420, SmButtonWidth = 105, SmButtonHeight = 25;
// The shrink equals SmAddModeTop minus SmTreeTop, 50 - 20 = 30, which keeps the tree's lower edge
// in place; change the three together.
constexpr int SmSongRowTop = 20, SmAddModeTop = 50, SmAddModeShrink = 30;

constexpr const char *SmManagerHelp = "?1.7.9_0,a1,a1.7";
constexpr const char *SmAddFavouriteHelp = "?1.7.2,a1,a1.7";
constexpr const char *SmSongsFilter = "Songs (*.TSN ,*.BSN ,*.MID)|*.TSN;*.BSN;*.MID";
constexpr const char *SmStylesFilter = "Styles (*.STL ,*.STY)|*.STL;*.STY";

// Each tree item carries its node in these two data roles, written by SetNode and read by NodeOf.
constexpr int StyleEntryRole = Qt::UserRole;
constexpr int StyleFileRole = Qt::UserRole + 1;

// Draws the picture twice, at 16 and at 32 pixels, so that the icon has a sharp version for
// screens with a pixel ratio of 2.
QIcon StyleTreeIcon(int picture, const QPalette &colours)
{
    QIcon icon;
    for (const int ratio : {1, 2}) {
        QImage image(16 * ratio, 16 * ratio, QImage::Format_ARGB32_Premultiplied);
        // With a ratio of 2 the 32 pixel image still counts as 16 units wide. The fill after it is
        // needed because a new QImage holds undefined pixels.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            TBitmap_Canvas canvas(&image);
            PaintStyleTreePicture(canvas, picture, colours);
            canvas.EndPaint();
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The button belongs to its parent, which deletes it; callers keep the pointer only for use.
TC2_TextBttn *NewManagerButton(QWidget *parent, const char *name, int x, int y, int width)
{
    auto *button = new TC2_TextBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, width, SmButtonHeight);
    return button;
}

void RefuseUnstorableName(QWidget *owner)
{
    ShowMessageBoxById(owner, txSmMessageCaption, txSmNameNotStorable, 0);
}

} // namespace

// ---- Pictures ----

void PaintStyleTreePicture(TWOX_Canvas &canvas, int picture, const QPalette &colours)
{
    const uint32_t ink = WinFromColor(colours.color(QPalette::Text));
    const uint32_t paper = WinFromColor(colours.color(QPalette::Base));
    switch (picture) {
    case stpFolder: {
        // A folder with its tab, in the desktops' folder yellow.
        canvas.SetPen(1, 0, 0x1E78A8);
        // Colours here are in the order blue, green, red: 0x4CC8F0 has red F0, green C8 and blue
        // 4C, which gives the yellow.
        canvas.SetBrush(0, 0x4CC8F0);
        const std::array<TPoint, 7> shape{TPoint{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}, {1, 3}};
        canvas.Polygon(shape);
        canvas.DrawLine(1, 7, 14, 7, 0x1E78A8);
        break;
    }
    case stpFavourite: {
        // A song: an eighth note.
        canvas.SetPen(1, 0, ink);
        canvas.SetBrush(0, ink);
        canvas.Ellipse(3, 10, 9, 15);
        canvas.DrawLineWidth(8, 12, 8, 1, ink, 2);
        canvas.DrawLineWidth(8, 2, 12, 6, ink, 2);
        break;
    }
    default: {
        // A style: a bar of beats, the accented ones filled.
        canvas.SetPen(1, 0, ink);
        canvas.SetBrush(0, paper);
        canvas.Rectangle(1, 3, 15, 13);
        // Each beat is 2 wide and 3 apart, so beats 0 to 3 start at x = 3, 6, 9 and 12. The
        // accented beats 0 and 2 start at y = 6, the others lower at 8; all end at 11.
        canvas.SetBrush(0, 0xD07830);
        for (const int beat : {0, 2})
            canvas.Rectangle(3 + beat * 3, 6, 5 + beat * 3, 11);
        canvas.SetBrush(0, ink);
        for (const int beat : {1, 3})
            canvas.Rectangle(3 + beat * 3, 8, 5 + beat * 3, 11);
        break;
    }
    }
}

// ---- Tree ----

TStyleTreeView::TStyleTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("StyleTreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(Indent);
    setIconSize(QSize(16, 16));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setFocusPolicy(Qt::StrongFocus);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

// No item gives the default node, which is not valid. Callers can thus pass the result of itemAt
// or a missing neighbour without a check of their own.
TStyleNodePos TStyleTreeView::NodeOf(const QTreeWidgetItem *item)
{
    if (!item)
        return {};
    return {item->data(0, StyleEntryRole).toInt(), item->data(0, StyleFileRole).toInt()};
}

void TStyleTreeView::SetNode(QTreeWidgetItem *item, TStyleNodePos node)
{
    item->setData(0, StyleEntryRole, node.Entry);
    item->setData(0, StyleFileRole, node.File);
}

// Reads the selection, not the current item, since Qt can have a current item that is not
// selected.
TStyleNodePos TStyleTreeView::SelectedNode() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? TStyleNodePos{} : NodeOf(selected.first());
}

void TStyleTreeView::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, because it selects the pressed node and SelectedNode supplies the
    // node to drag later.
    QTreeWidget::mousePressEvent(event);
    const QPoint position = event->position().toPoint();
    // Only arms a drag. The leftmost strip is left out, as the expanders of the top nodes sit
    // there. CanDrag is tested here for being set; the node itself is asked about once the mouse
    // has moved far enough.
    if (event->button() == Qt::LeftButton && position.x() > Indent && CanDrag)
        dragStart_ = position;
}

void TStyleTreeView::mouseMoveEvent(QMouseEvent *event)
{
    // A negative x means that no drag is armed. While one is armed the base class gets no moves,
    // so the selection stays on the pressed node.
    if (dragStart_.x() < 0 || !(event->buttons() & Qt::LeftButton)) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint position = event->position().toPoint();
    if (!dragging_) {
        // The drag waits while both distances are within the limit; exceeding it in one direction
        // is enough to start.
        if (std::abs(position.x() - dragStart_.x()) <= DragDistance &&
            std::abs(position.y() - dragStart_.y()) <= DragDistance)
            return;
        const TStyleNodePos selected = SelectedNode();
        // A node that may not be dragged disarms the drag, so the question is not repeated with
        // each further move.
        if (!selected.Valid() || !CanDrag(selected)) {
            dragStart_ = {-1, -1};
            return;
        }
        dragging_ = true;
        dragged_ = selected;
    }
    DragOver(position);
}

// Finds the node under the mouse, or scrolls by one step at the edges. With a viewport 200 high, y
// = 196 scrolls down and 195 does not; upwards the mouse must leave the viewport. While scrolling,
// target_ stays empty.
void TStyleTreeView::DragOver(QPoint position)
{
    target_ = {};
    if (position.y() > viewport()->height() - 5)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    else if (position.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else
        target_ = NodeOf(itemAt(position));
    // An empty target is passed on as well, since the list decides whether a drop on no node is
    // allowed. The repaint moves or removes the frame drawn in paintEvent.
    accepted_ = CanDrop && CanDrop(dragged_, target_);
    viewport()->setCursor(accepted_ ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    viewport()->update();
}

// Also disarms a press that never became a drag. Cursor and frame are reset only if there was one.
void TStyleTreeView::EndDrag()
{
    dragStart_ = {-1, -1};
    if (!dragging_)
        return;
    dragging_ = false;
    accepted_ = false;
    target_ = dragged_ = {};
    viewport()->unsetCursor();
    viewport()->update();
}

void TStyleTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging_) {
        dragStart_ = {-1, -1};
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    // Copies are taken because EndDrag clears these fields. The signal comes last, with the drag
    // fully over, as its receiver rebuilds the tree.
    const TStyleNodePos dragged = dragged_, target = target_;
    const bool accepted = accepted_;
    EndDrag();
    if (accepted)
        Q_EMIT Dropped(dragged, target);
}

void TStyleTreeView::keyPressEvent(QKeyEvent *event)
{
    // The key is used up here, so Escape ends the drag and does not close the dialog. As the start
    // point is cleared too, further moves with the button held do not resume it.
    if (dragging_ && event->key() == Qt::Key_Escape) {
        EndDrag();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Ctrl may come with other modifiers, whereas Delete and F2 below work only without any. These
    // keys are not handed to the base class, which would move the current item on the arrows.
    if (ctrl && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        Q_EMIT MoveKey(event->key() == Qt::Key_Up);
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        Q_EMIT DeleteKey();
        return;
    }
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        Q_EMIT EditKey();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The frame is drawn after the items so that it lies on top. An accepted drop on no node matches
// no item and gets no frame.
void TStyleTreeView::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    if (!dragging_ || !accepted_)
        return;
    // The node that takes the drop, framed.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (NodeOf(*it) == target_) {
            const QRect r = visualItemRect(*it);
            TVcl_Canvas canvas(viewport());
            canvas.FrameRectColor(r.left(), r.top(), r.width(), r.height(),
                                  WinFromColor(palette().color(QPalette::Highlight)));
            return;
        }
}

// ---- Name dialog ----

TStVerwChngNameDlg::TStVerwChngNameDlg(QWidget *parent) : QDialog(parent)
{
    // Builds the controls in unscaled coordinates. The caller sets labels, texts and the filter
    // afterwards, and decides whether a path is asked for at all.
    setObjectName(QStringLiteral("TStVerwChngNameDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ApplyDialogColours(*this);
    setFixedSize(SmNameDlgWidth, SmNameDlgHeight);
    LabelName = new QLabel(this);
    LabelName->setGeometry(12, 14, 288, 16);
    StyName = new QLineEdit(this);
    StyName->setObjectName(QStringLiteral("StyName"));
    StyName->setGeometry(12, 32, 288, 22);
    LabelName->setBuddy(StyName);
    LabelPfad = new QLabel(this);
    LabelPfad->setGeometry(12, 66, 288, 16);
    StyPfad = new QLineEdit(this);
    StyPfad->setObjectName(QStringLiteral("StyPfad"));
    StyPfad->setGeometry(12, 84, 258, 22);
    LabelPfad->setBuddy(StyPfad);
    LoadBmp = NewManagerButton(this, "LoadBmp", 274, 83, 26);
    LoadBmp->SetCaption("...");
    OKBtn = NewManagerButton(this, "OKBtn", 56, 168, 75);
    CancelBtn = NewManagerButton(this, "CancelBtn", 140, 168, 75);
    Help = NewManagerButton(this, "Help", 224, 168, 75);
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    Help->SetCaption(TranslateE(7106));
    OKBtn->SetDefault(true);
    // OK starts disabled and is enabled by typing or browsing a path, not by typing a name.
    // Callers whose initial texts are already enough enable it themselves.
    OKBtn->setEnabled(false);
    OKBtn->SetModalResult(QDialog::Accepted);
    CancelBtn->SetCancel(true);
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(Help, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage(SmManagerHelp); });
    connect(LoadBmp, &TC2_TextBttn::OnClick, this, &TStVerwChngNameDlg::LoadBmpClick);
    // textEdited fires only for input by the user, not for setText, so filling in a path from code
    // leaves OK as it was.
    connect(StyPfad, &QLineEdit::textEdited, this, [this] { OKBtn->setEnabled(true); });
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    // Comes after setFont, because the scale is taken from the final font, and after the controls
    // have been placed, because it works on their positions.
    ScaleForm(this, FontScale(font()));
    QWidget *const order[] = {StyName, StyPfad, LoadBmp, OKBtn, CancelBtn, Help};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Clearing pathShown_ matters as much as hiding the controls: done() would otherwise check a path
// that the user cannot see or fill in.
void TStVerwChngNameDlg::HidePath()
{
    pathShown_ = false;
    LabelPfad->hide();
    StyPfad->hide();
    LoadBmp->hide();
}

std::string TStVerwChngNameDlg::Name() const
{
    return FromQString(StyName->text());
}

std::string TStVerwChngNameDlg::Path() const
{
    return FromQString(StyPfad->text());
}

// The parts are joined without a separator, so SongsFolder and DataFolder have to end with one.
std::string TStVerwChngNameDlg::BrowseFolder() const
{
    return SongsFilter ? SongsFolder + "Songs" : DataFolder + "Styles";
}

void TStVerwChngNameDlg::LoadBmpClick()
{
    std::string fileName;
    int32_t filterIndex = 1;
    // Cancelling the file dialog keeps the path that was there. After a choice OK has to be
    // enabled by hand, since setText does not raise textEdited.
    if (!ShowFileDialog(this, "", SongsFilter ? SmSongsFilter : SmStylesFilter, BrowseFolder(), "", fileName,
                        filterIndex, true, false, true, true))
        return;
    // File names on Linux depend on case: the path stays as chosen.
    StyPfad->setText(ToQString(fileName));
    OKBtn->setEnabled(true);
}

// OK with an unstorable name or path keeps the dialog open, so a caller that sees Accepted gets
// entries which passed both checks. Cancelling is never held up.
void TStVerwChngNameDlg::done(int result)
{
    if (result == QDialog::Accepted && (!StorableEntryName(Name()) || (pathShown_ && !StorablePath(Path())))) {
        RefuseUnstorableName(this);
        StyName->setFocus();
        return;
    }
    QDialog::done(result);
}

void TStVerwChngNameDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return;
    }
    // Enter says OK only while OK may be pressed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !OKBtn->isEnabled())
        return;
    QDialog::keyPressEvent(event);
}

// ---- Manager ----

TStyleVerwaltungDlg::TStyleVerwaltungDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TStyleVerwaltungDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ApplyDialogColours(*this);
    setFixedSize(SmManagerWidth, SmManagerHeight);
    // An empty list is made at once so that work_ is never null. Mode is usually set after
    // construction; SetStyleList or PlaceControls then makes a list with the right mode.
    work_ = std::make_unique<TStyleManagerList>(TStyleDirList(), Mode);

    Favorit_Text = new QLineEdit(this);
    Favorit_Text->setObjectName(QStringLiteral("Favorit_Text"));
    Favorit_Text->setGeometry(SmTreeLeft, SmSongRowTop, SmTreeWidth, 22);
    Favorit_Text->hide();
    StyleTreeView = new TStyleTreeView(this);
    StyleTreeView->setGeometry(SmTreeLeft, SmTreeTop, SmTreeWidth, SmTreeHeight);

    MakeOrdner = NewManagerButton(this, "MakeOrdner", SmButtonLeft, SmTreeTop, SmButtonWidth);
    InsertStyle = NewManagerButton(this, "InsertStyle", SmButtonLeft, SmTreeTop + 32, SmButtonWidth);
    DelSelected = NewManagerButton(this, "DelSelected", SmButtonLeft, SmTreeTop + 64, SmButtonWidth);
    ChangeSel = NewManagerButton(this, "ChangeSel", SmButtonLeft, SmTreeTop + 96, SmButtonWidth);
    OkBtn = NewManagerButton(this, "OkBtn", SmButtonLeft, 311, SmButtonWidth);
    CancelBtn = NewManagerButton(this, "CancelBtn", SmButtonLeft, 343, SmButtonWidth);
    HelpBtn = NewManagerButton(this, "HelpBtn", SmButtonLeft, 375, SmButtonWidth);
    for (TC2_TextBttn *button : {InsertStyle, DelSelected, ChangeSel})
        button->setEnabled(false);
    OkBtn->SetDefault(true);
    OkBtn->SetModalResult(QDialog::Accepted);
    CancelBtn->SetCancel(true);

    connect(MakeOrdner, &TC2_TextBttn::OnClick, this, &TStyleVerwaltungDlg::MakeOrdnerClick);
    connect(InsertStyle, &TC2_TextBttn::OnClick, this, &TStyleVerwaltungDlg::InsertStyleClick);
    connect(DelSelected, &TC2_TextBttn::OnClick, this, &TStyleVerwaltungDlg::DelSelectedClick);
    connect(ChangeSel, &TC2_TextBttn::OnClick, this, &TStyleVerwaltungDlg::ChangeSelClick);
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, &TStyleVerwaltungDlg::HelpBtnClick);
    connect(StyleTreeView, &QTreeWidget::itemSelectionChanged, this, &TStyleVerwaltungDlg::SelectionChanged);
    connect(StyleTreeView, &TStyleTreeView::Dropped, this, &TStyleVerwaltungDlg::DropNode);
    connect(StyleTreeView, &TStyleTreeView::MoveKey, this, &TStyleVerwaltungDlg::MoveByKey);
    // The tree sends its key signals without knowing the mode, so the button's state decides. In
    // the mode that adds a song the buttons are hidden and the keys do nothing.
    connect(StyleTreeView, &TStyleTreeView::DeleteKey, this, [this] {
        if (DelSelected->isVisible() && DelSelected->isEnabled())
            DelSelectedClick();
    });
    connect(StyleTreeView, &TStyleTreeView::EditKey, this, [this] {
        if (ChangeSel->isVisible() && ChangeSel->isEnabled())
            ChangeSelClick();
    });
    // The callbacks look up work_ at each call and therefore follow when SetStyleList puts another
    // list in its place.
    StyleTreeView->CanDrag = [this](TStyleNodePos node) { return work_->Draggable(node); };
    StyleTreeView->CanDrop = [this](TStyleNodePos dragged, TStyleNodePos target) {
        return work_->CanDrop(dragged, target);
    };
    QWidget *const order[] = {Favorit_Text, StyleTreeView, MakeOrdner, InsertStyle, DelSelected,
                              ChangeSel,    OkBtn,         CancelBtn,  HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

TStyleVerwaltungDlg::~TStyleVerwaltungDlg() = default;

void TStyleVerwaltungDlg::SetSong(const std::string &path)
{
    songPath_ = path;
}

// Works on a copy; the caller's list stays as it is until GetStyleList writes to it. The list
// takes over the present Mode, so Mode should be set first.
void TStyleVerwaltungDlg::SetStyleList(const TStyleDirList &list)
{
    work_ = std::make_unique<TStyleManagerList>(list, Mode);
}

void TStyleVerwaltungDlg::GetStyleList(TStyleDirList &list) const
{
    list = work_->List();
}

// Runs at show time because the texts depend on Mode, which is not yet known in the constructor.
void TStyleVerwaltungDlg::SetCaptions()
{
    const bool styles = Mode == smStyleList;
    setWindowTitle(ToQString(TranslateE(styles ? txSmStylesCaption
                                               : Mode == smFavourites ? txSmFavouritesCaption : txSmAddFavouriteCaption)));
    MakeOrdner->SetCaption(TranslateE(styles ? txSmNewStyleFolder : txSmNewFavouriteFolder));
    InsertStyle->SetCaption(TranslateE(styles ? txSmNewStyle : txSmNewFavourite));
    DelSelected->SetCaption(TranslateE(styles ? txSmDeleteStyle : txSmDeleteFavourite));
    ChangeSel->SetCaption(TranslateE(styles ? txSmEditStyle : txSmEditFavourite));
    OkBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    StyleTreeView->setAccessibleName(ToQString(TranslateE(txSmTreeName)));
    Favorit_Text->setAccessibleName(ToQString(TranslateE(txSmSongName)));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

// Runs only once, at the first show: a second pass would scale the controls again.
void TStyleVerwaltungDlg::PlaceControls()
{
    if (placed_)
        return;
    placed_ = true;
    // The list keeps the mode it was made in; a mode set later takes it over.
    if (work_->Mode() != Mode)
        work_ = std::make_unique<TStyleManagerList>(work_->List(), Mode);
    if (Mode == smAddFavourite) {
        for (TC2_TextBttn *button : {InsertStyle, DelSelected, ChangeSel})
            button->hide();
        // The tree moves down to make room for the song name: 50 + 350 ends at 400, just like 20 +
        // 380 in the other modes.
        StyleTreeView->setGeometry(SmTreeLeft, SmAddModeTop, SmTreeWidth, SmTreeHeight - SmAddModeShrink);
        MakeOrdner->move(MakeOrdner->x(), SmAddModeTop);
        Favorit_Text->show();
        // For My.Song.mid the name offered is My.Song; a file without an extension gives its full
        // name.
        const QFileInfo song(ToQString(songPath_));
        // The name without the extension; dots inside the name stay.
        Favorit_Text->setText(song.suffix().isEmpty() ? song.fileName() : song.completeBaseName());
    }
    // Scaling comes after the moves above, which use unscaled positions, and after SetCaptions has
    // chosen the font.
    scale_ = FontScale(font());
    ScaleForm(this, scale_);
}

// The order counts: SetCaptions sets the font from which PlaceControls takes its scale, and the
// tree is filled once the list has its final mode. No node is selected at first.
void TStyleVerwaltungDlg::showEvent(QShowEvent *event)
{
    SetCaptions();
    PlaceControls();
    BuildTree({});
    if (Mode == smAddFavourite)
        Favorit_Text->setFocus();
    else
        StyleTreeView->setFocus();
    QDialog::showEvent(event);
}

// Makes all items anew from the list, so earlier item pointers are dead afterwards. A node that is
// not valid or has no item leaves the tree without a selection.
void TStyleVerwaltungDlg::BuildTree(TStyleNodePos select)
{
    // Clearing the tree loses the scroll position, so it is kept here and set again once the items
    // are back and expanded.
    const int scrolled = StyleTreeView->verticalScrollBar()->value();
    // Without this, clearing and selecting would call SelectionChanged on a half-built tree. It
    // lasts to the end of the method, which is why SelectionChanged is called directly there.
    const QSignalBlocker quiet(StyleTreeView);
    StyleTreeView->clear();
    const QPalette colours = StyleTreeView->palette();
    const QIcon folder = StyleTreeIcon(stpFolder, colours);
    const QIcon file = StyleTreeIcon(Mode == smStyleList ? stpStyle : stpFavourite, colours);
    const TStyleDirList &list = work_->List();
    for (int row = 0; row < int(list.size()); ++row) {
        // Rows on screen and entries in the list may be ordered differently. The node stores the
        // entry number; ItemOf goes the other way with RowOfEntry.
        const int entry = work_->EntryOfRow(row);
        const TStyleNodePos node{entry, -1};
        auto *item = new QTreeWidgetItem(StyleTreeView, {ToQString(work_->NodeText(node))});
        TStyleTreeView::SetNode(item, node);
        item->setIcon(0, work_->IsFolder(node) ? folder : file);
        for (int f = 0; f < int(list[size_t(entry)].Files.size()); ++f) {
            auto *child = new QTreeWidgetItem(item, {ToQString(work_->NodeText({entry, f}))});
            TStyleTreeView::SetNode(child, {entry, f});
            child->setIcon(0, file);
        }
    }
    StyleTreeView->expandAll();
    StyleTreeView->verticalScrollBar()->setValue(scrolled);
    if (QTreeWidgetItem *item = ItemOf(select)) {
        StyleTreeView->setCurrentItem(item);
        // Comes after the scroll position is restored and moves it only if the selected node would
        // be out of sight.
        StyleTreeView->scrollToItem(item);
    }
    SelectionChanged();
}

// A negative File means the top node itself. Qt returns null for an index out of range, so a node
// that no longer exists gives null.
QTreeWidgetItem *TStyleVerwaltungDlg::ItemOf(TStyleNodePos node) const
{
    if (!node.Valid())
        return nullptr;
    QTreeWidgetItem *top = StyleTreeView->topLevelItem(work_->RowOfEntry(node.Entry));
    if (!top || node.File < 0)
        return top;
    return top->child(node.File);
}

void TStyleVerwaltungDlg::SelectNode(TStyleNodePos node)
{
    if (QTreeWidgetItem *item = ItemOf(node))
        StyleTreeView->setCurrentItem(item);
}

// Inserting, deleting and editing refer to the selected node and need one; a new folder does not,
// so its button is left alone. The mode that adds a song hides these three.
void TStyleVerwaltungDlg::SelectionChanged()
{
    if (Mode == smAddFavourite)
        return;
    const bool selected = SelectedNode().Valid();
    for (TC2_TextBttn *button : {InsertStyle, DelSelected, ChangeSel})
        button->setEnabled(selected);
}

// The button's caption serves as the title, without the & that marks its accelerator key.
bool TStyleVerwaltungDlg::AskName(TStVerwChngNameDlg &dialog, TC2_TextBttn *button)
{
    dialog.setWindowTitle(button->text().remove(QLatin1Char('&')));
    return dialog.exec() == QDialog::Accepted;
}

// Works without a selection. The default name is usable as it stands, so OK is enabled at once;
// cancelling changes nothing.
void TStyleVerwaltungDlg::MakeOrdnerClick()
{
    TStVerwChngNameDlg dialog(this);
    dialog.HidePath();
    dialog.LabelName->setText(ToQString(TranslateE(txSmFolderNameLabel)));
    dialog.StyName->setText(ToQString(TranslateE(txSmDefaultFolderName)));
    dialog.OKBtn->setEnabled(true);
    if (!AskName(dialog, MakeOrdner))
        return;
    BuildTree(work_->NewFolder(dialog.Name()));
    StyleTreeView->setFocus();
}

namespace {

// The name dialog of a style (a favourite song where not styles): its labels
// and the file filter of its path's browse button.
void LabelFileNameDialog(TStVerwChngNameDlg &dialog, bool styles)
{
    dialog.SongsFilter = !styles;
    dialog.LabelName->setText(ToQString(TranslateE(styles ? txSmStyleNameLabel : txSmFavouriteNameLabel)));
    dialog.LabelPfad->setText(ToQString(TranslateE(txSmPathLabel)));
}

}  // namespace

void TStyleVerwaltungDlg::InsertStyleClick()
{
    const TStyleNodePos selected = SelectedNode();
    if (!selected.Valid() || Mode == smAddFavourite)
        return;
    const bool styles = Mode == smStyleList;
    TStVerwChngNameDlg dialog(this);
    LabelFileNameDialog(dialog, styles);
    dialog.StyName->setText(ToQString(TranslateE(styles ? txSmDefaultStyleName : txSmDefaultFavouriteName)));
    // OK was left disabled when the dialog opened, as a new entry needs a path. The result of
    // InsertFile is the node to select after the rebuild.
    if (AskName(dialog, InsertStyle))
        BuildTree(work_->InsertFile(selected, TStyleFile{dialog.Name(), dialog.Path()}));
    StyleTreeView->setFocus();
}

void TStyleVerwaltungDlg::ChangeSelClick()
{
    const TStyleNodePos selected = SelectedNode();
    if (!selected.Valid() || Mode == smAddFavourite)
        return;
    const bool styles = Mode == smStyleList;
    TStVerwChngNameDlg dialog(this);
    LabelFileNameDialog(dialog, styles);
    dialog.OKBtn->setEnabled(true);
    // Three kinds of node are told apart: a folder has only a name, a file inside a folder is
    // found through File, and what remains is a single file at the top level, whose name and path
    // are in the entry itself. For a folder the path field stays empty, and Edit gets an empty
    // path.
    if (work_->IsFolder(selected)) {
        dialog.HidePath();
        dialog.StyName->setText(ToQString(work_->Entry(selected)->Name));
    } else if (const TStyleFile *file = work_->File(selected)) {
        dialog.StyName->setText(ToQString(file->Name));
        dialog.StyPfad->setText(ToQString(file->FileName));
    } else {
        dialog.StyName->setText(ToQString(work_->Entry(selected)->Name));
        dialog.StyPfad->setText(ToQString(work_->Entry(selected)->Path));
    }
    if (AskName(dialog, ChangeSel))
        BuildTree(work_->Edit(selected, dialog.Name(), dialog.Path()));
    StyleTreeView->setFocus();
}

void TStyleVerwaltungDlg::DelSelectedClick()
{
    const TStyleNodePos selected = SelectedNode();
    if (!selected.Valid() || Mode == smAddFavourite)
        return;
    // A node the list will not give up is refused with a message before any item is looked up.
    if (!work_->Deletable(selected)) {
        ShowMessageBoxById(this, txSmMessageCaption, txSmFirstFolderStays, 0);
        StyleTreeView->setFocus();
        return;
    }
    // The next node outside the deleted one is selected then, else the one before.
    QTreeWidgetItem *item = ItemOf(selected);
    // Deleting a folder takes its files along, so they cannot be selected next. For a folder with
    // three files the loop steps over these three and stops at the node after them.
    QTreeWidgetItem *next = StyleTreeView->itemBelow(item);
    while (next && next->parent() == item)
        next = StyleTreeView->itemBelow(next);
    if (!next)
        next = StyleTreeView->itemAbove(item);
    // The neighbour is turned into a node before the deletion, in the old numbering, because the
    // items vanish with the rebuild. If there is no neighbour, NodeOf gives an empty node.
    BuildTree(work_->Delete(selected, TStyleTreeView::NodeOf(next)));
    StyleTreeView->setFocus();
}

// Serves the mouse and the keys. If the list answers with an invalid node, the tree stays as it
// is.
void TStyleVerwaltungDlg::DropNode(TStyleNodePos dragged, TStyleNodePos target)
{
    const TStyleNodePos dropped = work_->Drop(dragged, target);
    if (dropped.Valid())
        BuildTree(dropped);
}

// Moves the selected node by one place, using the same Drop as the mouse. Since a drop puts a node
// before its target, up and down need different approaches.
void TStyleVerwaltungDlg::MoveByKey(bool up)
{
    const TStyleNodePos selected = SelectedNode();
    QTreeWidgetItem *item = ItemOf(selected);
    if (!item || !work_->Draggable(selected))
        return;
    QTreeWidgetItem *parent = item->parent();
    // Past either end Qt returns null for the index, for example child(-1) above a first file; the
    // code below takes that as the border.
    auto sibling = [&](int offset) -> QTreeWidgetItem * {
        const int index = parent ? parent->indexOfChild(item) : StyleTreeView->indexOfTopLevelItem(item);
        return parent ? parent->child(index + offset) : StyleTreeView->topLevelItem(index + offset);
    };
    // 0 is a file in a folder, 1 a folder and 2 a single file at the top level.
    auto kind = [this](TStyleNodePos node) { return node.File >= 0 ? 0 : work_->IsFolder(node) ? 1 : 2; };
    const int parentRow = parent ? StyleTreeView->indexOfTopLevelItem(parent) : -1;
    if (up) {
        // Onto the node above: before it, or into the folder above.
        TStyleNodePos target;
        // A folder's first file has no sibling above, so the top node before its folder becomes
        // the target: from a folder in row 2 that is row 1. In the first folder the target stays
        // invalid and nothing moves.
        if (QTreeWidgetItem *above = sibling(-1))
            target = TStyleTreeView::NodeOf(above);
        else if (parent && parentRow > 0)
            target = TStyleTreeView::NodeOf(StyleTreeView->topLevelItem(parentRow - 1));
        if (!target.Valid() || !work_->CanDrop(selected, target))
            return;
        DropNode(selected, target);
        return;
    }
    // Down: the node below, of the same kind, goes before this one.
    if (QTreeWidgetItem *below = sibling(1)) {
        const TStyleNodePos node = TStyleTreeView::NodeOf(below);
        if (kind(node) != kind(selected) || !work_->CanDrop(node, selected))
            return;
        // Dropping this node onto the one below would leave it where it is, so the neighbour is
        // dropped onto this node instead. With A in place 1 and B in place 2, B goes before A, and
        // A ends up in place 2.
        const TStyleNodePos moved = work_->Drop(node, selected);
        // Drop reports the neighbour's new place, not that of the node being moved. The tree is
        // therefore built without a selection, and the item just after the neighbour is selected.
        // This happens outside BuildTree's signal block, so the buttons are enabled again.
        BuildTree({});
        if (QTreeWidgetItem *movedItem = ItemOf(moved)) {
            QTreeWidgetItem *owner = movedItem->parent();
            const int index = owner ? owner->indexOfChild(movedItem) : StyleTreeView->indexOfTopLevelItem(movedItem);
            StyleTreeView->setCurrentItem(owner ? owner->child(index + 1) : StyleTreeView->topLevelItem(index + 1));
        }
        return;
    }
    // The last top node cannot go any lower.
    if (!parent)
        return;
    // A folder's last file: to the top of the next folder, before the next
    // single file, or below all nodes.
    TStyleNodePos target;
    // A folder with files is entered before its first file, while an empty folder or a single file
    // is itself the target. With no next node the target stays empty, and CanDrop is asked about
    // that as well.
    if (QTreeWidgetItem *next = StyleTreeView->topLevelItem(parentRow + 1))
        target = TStyleTreeView::NodeOf(next->childCount() > 0 ? next->child(0) : next);
    if (work_->CanDrop(selected, target))
        DropNode(selected, target);
}

// Adds the song to the working list only; false means that the name or the path was refused. The
// selection tells AddSong where to put it and may be empty.
bool TStyleVerwaltungDlg::AddSongToFavourites()
{
    const std::string name = FromQString(Favorit_Text->text());
    if (!StorableEntryName(name) || !StorablePath(songPath_)) {
        RefuseUnstorableName(this);
        Favorit_Text->setFocus();
        return false;
    }
    BuildTree(work_->AddSong(SelectedNode(), name, songPath_));
    return true;
}

// The song must be in the working list before the dialog closes, since RunStyleManager fetches the
// list right after. A refused name keeps the dialog open; cancelling skips the step.
void TStyleVerwaltungDlg::done(int result)
{
    if (result == QDialog::Accepted && Mode == smAddFavourite && !AddSongToFavourites())
        return;
    QDialog::done(result);
}

void TStyleVerwaltungDlg::HelpBtnClick()
{
    ShowHelpPage(Mode == smAddFavourite ? SmAddFavouriteHelp : SmManagerHelp);
}

void TStyleVerwaltungDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns true and replaces list only after OK; otherwise list is untouched. songPath matters only
// in the mode that adds a song.
bool RunStyleManager(QWidget *parent, int mode, TStyleDirList &list, const std::string &songPath)
{
    TStyleVerwaltungDlg dialog(parent);
    // Mode comes before SetStyleList, which builds the working list for that mode.
    dialog.Mode = uint8_t(mode);
    dialog.SetStyleList(list);
    dialog.SetSong(songPath);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.GetStyleList(list);
    return true;
}
