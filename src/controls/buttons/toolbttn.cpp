/*
 * Draws strips of tool buttons from one icon bitmap and one bitmap of stacked face states, and
 * lets the user choose among them by mouse or keys. The base class keeps the grid, the face frame
 * of each button and the cell painting; setters run Layout for the cell size and then Refresh for
 * the faces. One subclass shows the whole grid at all times, while the other shows the chosen
 * button and unfolds the grid during a press, in place or in a popup window. Buttons are numbered
 * from 1, and -1 stands for none.
 */
#include "controls/buttons/toolbttn.h"

#include "controls/pictures/controlpictures.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <unordered_map>

namespace {

bool IsChoosingButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton;
}

// A picture at the scale, from its scale-1 original unless a doubled one is given.
QImage AtScale(const QImage &single, const QImage &doubled, int scale)
{
    // Any scale but 1 gives twice the size, so callers are to pass 1 or 2. A doubled picture is
    // used only at exactly twice the size, such as 48 x 144 for 24 x 72; otherwise each pixel is
    // repeated, which keeps edges hard.
    if (scale == 1 || single.isNull())
        return single;
    if (!doubled.isNull() && doubled.size() == single.size() * 2)
        return doubled;
    return single.scaled(single.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The black strokes of icons drawn for light faces in the text colour of a
// dark face; coloured parts keep their hue, lightened until they read on the
// normal and the down face.
QImage Inked(const QImage &icons, uint32_t ink, uint32_t face, uint32_t downFace)
{
    QImage inked = icons.convertToFormat(QImage::Format_ARGB32);
    const QColor colour = ColorFromWin(ink);
    std::unordered_map<QRgb, QRgb> lifted;
    for (int y = 0; y < inked.height(); ++y)
        for (int x = 0; x < inked.width(); ++x) {
            const QColor pixel = inked.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            // Saturation tells coloured parts from grey ones. A red of 255, 0, 0 is lifted and
            // keeps its hue; a grey of 40 falls through and becomes the ink; a grey of 200 is
            // above the limit of 120 and stays.
            if (pixel.hsvSaturation() > 60) {
                // The key leaves out alpha, so soft edges share the result of their solid colour
                // and take back their own alpha afterwards.
                const QRgb rgb = pixel.rgb();
                auto found = lifted.find(rgb);
                if (found == lifted.end()) {
                    uint32_t readable = WinFromColor(pixel);
                    // Adjusting for one face may spoil the contrast with the other, so the pair is
                    // repeated.
                    for (int pass = 0; pass < 3; ++pass)
                        readable = ReadableOn(ReadableOn(readable, face), downFace);
                    found = lifted.emplace(rgb, ColorFromWin(readable).rgb()).first;
                }
                QColor shown(found->second);
                shown.setAlpha(pixel.alpha());
                inked.setPixelColor(x, y, shown);
                continue;
            }
            if (pixel.value() > 120)
                continue;
            QColor shown = colour;
            shown.setAlpha(pixel.alpha());
            inked.setPixelColor(x, y, shown);
        }
    inked.setDevicePixelRatio(icons.devicePixelRatio());
    return inked;
}

}  // namespace

// ---- TC2_ToolBttnBase ----

TC2_ToolBttnBase::TC2_ToolBttnBase(QWidget *parent) : QWidget(parent), color_(clBtnFace)
{
    RegisterAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // Three states of 24 x 24 stacked: normal, under the mouse, down.
    bttnBitmap_ = QImage(24, 72, QImage::Format_RGB32);
    bttnBitmap_.fill(Qt::white);
    resize(24, 24);
    // Entry 0 is unused because buttons count from 1, so one button needs two entries.
    faces_.assign(2, 0);
}

void TC2_ToolBttnBase::SetToolBttnKind(TToolBttnKind kind)
{
    kind_ = kind;
    if (kind == bkPushBttn)
        allowAllUp_ = true;
}

void TC2_ToolBttnBase::SetAllowAllUp(bool allow)
{
    // For kinds other than bkCheckBttn the flag is held at true whatever is asked.
    allowAllUp_ = kind_ == bkCheckBttn ? allow : true;
}

void TC2_ToolBttnBase::SetnBttn(int count)
{
    nBttn_ = std::max(1, count);
    // There are never more columns than buttons, and rows round up: 7 buttons in 3 columns give (7
    // + 3 - 1) / 3 = 3 rows.
    nColl_ = std::min(nColl_, nBttn_);
    rows_ = (nBttn_ + nColl_ - 1) / nColl_;
    if (!bitmap_.isNull())
        Layout();
    Refresh();
}

void TC2_ToolBttnBase::SetnColl(int columns)
{
    nColl_ = std::clamp(columns, 1, nBttn_);
    rows_ = (nBttn_ + nColl_ - 1) / nColl_;
    if (!bitmap_.isNull())
        Layout();
    Refresh();
}

void TC2_ToolBttnBase::SetBitmap(const QImage &bitmap, const QImage &doubled)
{
    bitmap_ = WithTransparentColour(bitmap, transparentColor_);
    bitmap2_ = doubled.isNull() ? QImage() : WithTransparentColour(doubled, transparentColor_);
    if (!bitmap_.isNull())
        Layout();
    Refresh();
}

void TC2_ToolBttnBase::SetBttnBitmap(const QImage &bitmap)
{
    bttnBitmap_ = bitmap;
    // Marks the faces as the caller's own: Layout then applies the transparent colour to them, and
    // Cell scales this bitmap instead of asking for themed faces.
    bttnFromResource_ = false;
    if (!bitmap.isNull())
        Layout();
    Refresh();
}

void TC2_ToolBttnBase::SetTransparentColor(uint32_t colour)
{
    // Pictures already set are not touched here; they take the colour when Layout or Loaded next
    // treats them.
    transparentColor_ = colour;
    update();
}

void TC2_ToolBttnBase::SetColor(uint32_t colour)
{
    color_ = colour;
    update();
}

// The cell size follows the state bitmap, a third of its height for each state: 24 x 72 gives 24 x
// 24. Hit testing, grid size and painting all rest on it, so it must run after that bitmap
// changes.
void TC2_ToolBttnBase::Layout()
{
    if (bttnBitmap_.isNull()) {
        cellW_ = cellH_ = 24;
        return;
    }
    cellW_ = bttnBitmap_.width();
    cellH_ = bttnBitmap_.height() / 3;
    if (!bttnFromResource_)
        bttnBitmap_ = WithTransparentColour(bttnBitmap_, transparentColor_);
}

void TC2_ToolBttnBase::Loaded()
{
    // Measured before the themed faces replace the state bitmap below, so the cell size comes from
    // the bitmap held until now.
    Layout();
    if (!bitmap_.isNull()) {
        bitmap_ = WithTransparentColour(bitmap_, transparentColor_);
        if (!bitmap2_.isNull())
            bitmap2_ = WithTransparentColour(bitmap2_, transparentColor_);
    }
    bttnBitmap_ = ButtonFaceCells(ControlColors(this));
    bttnFromResource_ = true;
    // A check strip that may not be all up needs a choice from the start. It is made before
    // Refresh, which turns it into a face.
    if (kind_ == bkCheckBttn && !allowAllUp_)
        checked_ = 1;
    Refresh();
}

int TC2_ToolBttnBase::HitTest(int x, int y) const
{
    // A state bitmap under 3 pixels high gives cells without height.
    if (cellW_ <= 0 || cellH_ <= 0)
        return -1;
    // Points outside are pulled to the nearest edge cell, so the empty places of the last row give
    // -1 but a point beyond the strip may not. With 24-pixel cells, 3 columns and 7 buttons, (50,
    // 30) is column 2, row 1, button 6; (30, 60) would be button 8 and gives -1.
    const int column = std::min(std::max(0, x) / cellW_, nColl_ - 1);
    const int row = std::min(std::max(0, y) / cellH_, rows_ - 1);
    const int n = row * nColl_ + column + 1;
    return n > nBttn_ ? -1 : n;
}

int TC2_ToolBttnBase::FaceOf(int n) const
{
    return n >= 1 && n < int(faces_.size()) ? faces_[size_t(n)] : 0;
}

bool TC2_ToolBttnBase::Drawable() const
{
    return !bitmap_.isNull() && cellW_ > 5 && cellH_ > 5;
}

void TC2_ToolBttnBase::SetFace(int n, int frame)
{
    // Numbers out of range are ignored, so callers may pass a checked_ of -1.
    if (n >= 1 && n < int(faces_.size()))
        faces_[size_t(n)] = frame;
    update();
}

// Sizes the list anew, so it has to run whenever the number of buttons changes; until then SetFace
// ignores the added ones. Frame 0 is normal, 1 under the mouse, 2 down.
void TC2_ToolBttnBase::ResetFaces()
{
    faces_.assign(size_t(nBttn_) + 1, 0);
    if (kind_ == bkCheckBttn)
        SetFace(checked_, 2);
    update();
}

void TC2_ToolBttnBase::ShowHintOf(int n)
{
    if (!showHint_ || n == -1)
        return;
    QToolTip::hideText();
    // Hints count from 0 and buttons from 1. A button without a hint clears the tip, so its
    // neighbour's does not linger.
    setToolTip(n - 1 < int(hintList_.size()) ? ToQString(hintList_[size_t(n - 1)]) : QString());
}

void TC2_ToolBttnBase::SetBttnEnabled(int n, bool enabled)
{
    // Erased first in either case, so a number is never listed twice.
    std::erase(disabledBttns_, n);
    if (!enabled)
        disabledBttns_.push_back(n);
    update();
}

bool TC2_ToolBttnBase::BttnEnabled(int n) const
{
    return std::find(disabledBttns_.begin(), disabledBttns_.end(), n) == disabledBttns_.end();
}

QImage TC2_ToolBttnBase::Cell(int n, int frame, int scale) const
{
    const TControlColors colours = ControlColors(this);
    QImage cell(cellW_ * scale, cellH_ * scale, QImage::Format_ARGB32);
    cell.fill(ColorFromWin(ResolvedColor(color_, colours)));
    TBitmap_Canvas canvas(&cell);
    const QImage state = bttnFromResource_ ? ButtonFaceCells(colours, scale) : AtScale(bttnBitmap_, {}, scale);
    // The whole strip is drawn shifted up so that the wanted state falls into the cell and the
    // rest is clipped: frame 2 with 24-pixel cells at scale 2 starts at -96.
    const int stateTop = -frame * cellH_ * scale;
    canvas.StretchDraw(TRect{0, stateTop, state.width(), stateTop + state.height()}, state);
    const QImage icons = colours.Dark ? Inked(AtScale(bitmap_, bitmap2_, scale), colours.FaceText,
                                              ButtonFaceColour(colours, 0), ButtonFaceColour(colours, 50))
                                      : AtScale(bitmap_, bitmap2_, scale);
    // The same shift picks the icon: button 3 with 24-pixel cells starts at -48. iconTop_ moves
    // the bitmap up to the row of the current icon set.
    const int left = -(n - 1) * cellW_ * scale, top = -iconTop_ * scale;
    canvas.StretchDraw(TRect{left, top, left + icons.width(), top + icons.height()}, icons);
    // The canvas must be finished before the pixels below are read and changed.
    canvas.EndPaint();
    if (!isEnabled() || !BttnEnabled(n)) {
        // A disabled strip or button: the face and its picture two thirds towards the form.
        const QColor form = ColorFromWin(colours.Window);
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QColor c = cell.pixelColor(x, y);
                // One part cell and two parts form: 30 on a form of 240 gives (30 + 480) / 3 =
                // 170.
                cell.setPixelColor(x, y, QColor((c.red() + 2 * form.red()) / 3, (c.green() + 2 * form.green()) / 3,
                                                (c.blue() + 2 * form.blue()) / 3));
            }
    }
    return cell;
}

void TC2_ToolBttnBase::PaintButton(TWOX_Canvas &canvas, int n, int frame, int x, int y, int scale) const
{
    if (!Drawable() || n < 1)
        return;
    // The target stays one logical cell at any scale, so a doubled cell adds detail and not size.
    canvas.StretchDraw(TRect{x, y, x + cellW_, y + cellH_}, Cell(n, frame, scale));
    if (n == KeyButton() && hasFocus())
        DrawFocusMark(canvas, TRect{x + 2, y + 2, x + cellW_ - 2, y + cellH_ - 2}, ControlColors(this).Highlight);
}

QString TC2_ToolBttnBase::AccessibleValue() const
{
    if (checked_ < 1)
        return {};
    if (checked_ - 1 < int(hintList_.size()) && !hintList_[size_t(checked_ - 1)].empty())
        return ToQString(hintList_[size_t(checked_ - 1)]);
    return QString::number(checked_);
}

// The button the keys work from: the one the arrows moved to, else the chosen one, else the first.
// Checking the range here lets either number go stale when the count shrinks.
int TC2_ToolBttnBase::KeyButton() const
{
    return keyButton_ >= 1 && keyButton_ <= nBttn_ ? keyButton_ : checked_ >= 1 && checked_ <= nBttn_ ? checked_ : 1;
}

// Left and Right run on through the rows and stop at the ends; Up and Down stay put where there is
// no button. With 7 buttons in 3 columns, Right from 3 gives 4, while Down from 5 would be 8 and
// stays at 5. Other keys give -1, which tells the caller to pass them on.
int TC2_ToolBttnBase::KeyTarget(int key) const
{
    const int n = KeyButton();
    switch (key) {
    case Qt::Key_Left: return std::max(1, n - 1);
    case Qt::Key_Right: return std::min(nBttn_, n + 1);
    case Qt::Key_Up: return n - nColl_ >= 1 ? n - nColl_ : n;
    case Qt::Key_Down: return n + nColl_ <= nBttn_ ? n + nColl_ : n;
    case Qt::Key_Home: return 1;
    case Qt::Key_End: return nBttn_;
    default: return -1;
    }
}

void TC2_ToolBttnBase::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Coming back by Tab starts again from the chosen button, not from where the arrows last
    // stood.
    keyButton_ = -1;
    update();
}

void TC2_ToolBttnBase::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TC2_ToolBttnBase::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

// ---- TC2_MultiToolBttn ----

TC2_MultiToolBttn::TC2_MultiToolBttn(QWidget *parent) : TC2_ToolBttnBase(parent) {}

void TC2_MultiToolBttn::FitGrid()
{
    resize(cellW_ * nColl(), cellH_ * Rows());
}

void TC2_MultiToolBttn::Layout()
{
    TC2_ToolBttnBase::Layout();
    // The icon bitmap may hold several sets in rows one cell high: 72 pixels with 24-pixel cells
    // make 3 sets.
    iconSets_ = cellH_ > 0 ? Bitmap().height() / cellH_ : 0;
}

void TC2_MultiToolBttn::Refresh()
{
    if (!Bitmap().isNull())
        FitGrid();
    ResetFaces();
}

void TC2_MultiToolBttn::Loaded()
{
    TC2_ToolBttnBase::Loaded();
    iconSets_ = cellH_ > 0 ? Bitmap().height() / cellH_ : 0;
}

void TC2_MultiToolBttn::SetActualToolNr(int tool)
{
    // A set the bitmap does not have is ignored and the current one stays. Set 2 with 24-pixel
    // cells starts at 24.
    if (tool > 0 && tool <= iconSets_) {
        actualToolNr_ = tool;
        SetIconTop((tool - 1) * cellH_);
    }
    update();
}

// Choosing from the program emits no OnBttnChecked. A number of -1 leaves no button down.
void TC2_MultiToolBttn::SetCheckedBttn(int n)
{
    keyButton_ = -1;
    if (ToolBttnKind() == bkCheckBttn && checked_ != -1)
        SetFace(checked_, 0);
    checked_ = n;
    SetFace(n, 2);
}

void TC2_MultiToolBttn::Setup(int tool, int count, int checked)
{
    SetActualToolNr(tool);
    // The count comes before the choice because SetnBttn rebuilds the faces: a frame set earlier
    // would be lost, or ignored if the button did not exist yet.
    SetnBttn(count);
    SetCheckedBttn(checked);
}

void TC2_MultiToolBttn::Paint(TWOX_Canvas &canvas, int scale)
{
    if (!Drawable())
        return;
    for (int n = 1; n <= nBttn(); ++n) {
        const int column = (n - 1) % nColl(), row = (n - 1) / nColl();
        PaintButton(canvas, n, FaceOf(n), column * cellW_, row * cellH_, scale);
    }
}

// One path for hovering, dragging and releasing, told apart by mouseDown_ and release. Hovering
// changes only the face, dragging with a button held moves the choice along silently, and the
// release settles it and emits OnBttnChecked.
void TC2_MultiToolBttn::Track(QPoint p, bool release)
{
    const int n = HitTest(p.x(), p.y());
    if (n != hovered_) {
        // The button being left gets its resting face back: down if it is the choice of a check
        // strip, else normal.
        if (hovered_ != -1)
            SetFace(hovered_, hovered_ == checked_ && ToolBttnKind() == bkCheckBttn ? 2 : 0);
        ShowHintOf(n);
    }
    if (n == -1)
        return;
    if (!BttnEnabled(n)) {
        hovered_ = -1;
        return;
    }
    if (mouseDown_) {
        if (checked_ != -1 && checked_ != n)
            SetFace(checked_, 0);
        checked_ = n;
        SetFace(n, 2);
    } else if (release) {
        if (checked_ != -1 && checked_ != n)
            SetFace(checked_, 0);
        checked_ = n;
        // A push strip remembers its choice in checked_ but does not keep the button down.
        SetFace(n, ToolBttnKind() == bkCheckBttn ? 2 : 0);
        emit OnBttnChecked(checked_);
    } else {
        SetFace(n, 1);
        hovered_ = n;
    }
}

void TC2_MultiToolBttn::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier) || !isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (event->isAutoRepeat())
            return;
        // As a click on the button under the keyboard's cursor: chosen, then told.
        const int n = KeyButton();
        if (!BttnEnabled(n))
            return;
        if (checked_ != -1 && checked_ != n)
            SetFace(checked_, 0);
        checked_ = n;
        SetFace(n, ToolBttnKind() == bkCheckBttn ? 2 : 0);
        emit OnBttnChecked(checked_);
        return;
    }
    const int target = KeyTarget(key);
    if (target == -1) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The arrows move only the focus mark here; nothing is chosen until space or Enter.
    keyButton_ = target;
    update();
}

void TC2_MultiToolBttn::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Track(event->position().toPoint(), false);
}

void TC2_MultiToolBttn::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (hovered_ != -1)
        SetFace(hovered_, hovered_ == checked_ && ToolBttnKind() == bkCheckBttn ? 2 : 0);
    hovered_ = -1;
}

void TC2_MultiToolBttn::mousePressEvent(QMouseEvent *event)
{
    if (!IsChoosingButton(event->button()))
        return;
    // Set before Track, so the press already chooses the button under the pointer.
    mouseDown_ = true;
    Track(event->position().toPoint(), false);
}

void TC2_MultiToolBttn::mouseMoveEvent(QMouseEvent *event)
{
    Track(event->position().toPoint(), false);
}

void TC2_MultiToolBttn::mouseReleaseEvent(QMouseEvent *event)
{
    if (!mouseDown_)
        return;
    // Cleared before Track, which would otherwise take the release for more dragging and emit
    // nothing.
    mouseDown_ = false;
    if (IsChoosingButton(event->button()))
        Track(event->position().toPoint(), true);
}

// ---- TC2_SingleToolBttn ----

// The popup window of the unfolded grid: the strip paints it and hears its
// pointer.
class TToolGridPopup : public QWidget {
public:
    explicit TToolGridPopup(TC2_SingleToolBttn *owner) : QWidget(owner, Qt::Popup), owner_(owner)
    {
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        TVcl_Canvas canvas(this);
        owner_->PaintGrid(canvas, PictureScaleFor(devicePixelRatioF()));
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (owner_->expanded_)
            owner_->Track(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (owner_->expanded_)
            owner_->GridRelease(event->position().toPoint(), event->button());
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            hide();
        else
            QWidget::keyPressEvent(event);
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        // Collapse clears inPopup_ before hiding, so a flag still set means that the popup was
        // closed in some other way, such as by Escape, and the choice is to be undone.
        if (owner_->inPopup_)
            owner_->GridCancelled();
    }

private:
    TC2_SingleToolBttn *owner_;
};

TC2_SingleToolBttn::TC2_SingleToolBttn(QWidget *parent)
    : TC2_ToolBttnBase(parent), movesPointer_(!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
}

TC2_SingleToolBttn::~TC2_SingleToolBttn()
{
    // The popup is a child and goes with the base class; with the flag cleared, its hideEvent does
    // not call back into a strip that is being destroyed.
    inPopup_ = false;
}

QWidget *TC2_SingleToolBttn::GridPopup() const
{
    return popup_;
}

void TC2_SingleToolBttn::Layout()
{
    TC2_ToolBttnBase::Layout();
    expandedW_ = cellW_ * nColl();
    expandedH_ = cellH_ * Rows();
    // Folded, the strip takes one cell, and it stays so while the grid is shown in the popup.
    if (!expanded_ || inPopup_)
        resize(cellW_, cellH_);
}

void TC2_SingleToolBttn::Refresh()
{
    expandedW_ = cellW_ * nColl();
    expandedH_ = cellH_ * Rows();
    // Unfolded, each button has its own face; folded, faceFrame_ alone serves the one shown. An
    // unfolded grid needs a choice, so none becomes button 1.
    if (expanded_) {
        if (checked_ == -1)
            checked_ = 1;
        ResetFaces();
        if (inPopup_)
            popup_->update();
        return;
    }
    faceFrame_ = ToolBttnKind() == bkCheckBttn || checked_ != -1 ? 2 : 0;
    update();
}

void TC2_SingleToolBttn::SetCheckedBttn(int n)
{
    keyButton_ = -1;
    checked_ = n;
    if (expanded_) {
        ResetFaces();
        SetFace(n, 2);
        if (inPopup_)
            popup_->update();
    } else {
        faceFrame_ = 2;
        update();
    }
}

void TC2_SingleToolBttn::PaintGrid(TWOX_Canvas &canvas, int scale)
{
    if (!Drawable())
        return;
    for (int n = 1; n <= nBttn(); ++n) {
        const int column = (n - 1) % nColl(), row = (n - 1) / nColl();
        PaintButton(canvas, n, FaceOf(n), column * cellW_, row * cellH_, scale);
    }
}

void TC2_SingleToolBttn::Paint(TWOX_Canvas &canvas, int scale)
{
    if (!Drawable())
        return;
    if (expanded_ && !inPopup_) {
        PaintGrid(canvas, scale);
        return;
    }
    // A push strip without a choice shows button 1 but leaves checked_ alone. A check strip passes
    // -1 on, and PaintButton draws nothing.
    const int n = checked_ == -1 && ToolBttnKind() == bkPushBttn ? 1 : checked_;
    PaintButton(canvas, n, faceFrame_, 0, 0, scale);
}

void TC2_SingleToolBttn::ShowCheckedHovered()
{
    if (checked_ == -1)
        checked_ = 1;
    faceFrame_ = 1;
    update();
}

void TC2_SingleToolBttn::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!expanded_)
        ShowCheckedHovered();
}

void TC2_SingleToolBttn::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!expanded_) {
        if (checked_ == -1)
            checked_ = 1;
        faceFrame_ = ToolBttnKind() == bkCheckBttn ? 1 : 0;
        update();
    }
    hovered_ = -1;
}

void TC2_SingleToolBttn::mousePressEvent(QMouseEvent *event)
{
    if (!IsChoosingButton(event->button()) || expanded_)
        return;
    // Kept before Refresh, which turns a choice of -1 into 1; GridRelease compares with it and
    // GridCancelled goes back to it.
    checkedAtPress_ = checked_;
    expanded_ = true;
    inPopup_ = !movesPointer_;
    if (inPopup_ && !popup_)
        popup_ = new TToolGridPopup(this);
    Refresh();
    // How far the chosen cell lies from the grid's corner: button 5 in 3 columns of 24-pixel cells
    // gives (24, 24). The popup is shifted back by it, so that cell covers the strip; in place,
    // the corner stays and the pointer moves by it instead.
    const QPoint offset(((checked_ - 1) % nColl()) * cellW_, ((checked_ - 1) / nColl()) * cellH_);
    if (inPopup_) {
        popup_->setGeometry(QRect(mapToGlobal(QPoint(0, 0)) - offset, QSize(expandedW_, expandedH_)));
        popup_->show();
        return;
    }
    // The place is kept for Collapse to restore, and raising the strip puts the unfolded grid
    // above its siblings.
    foldedPos_ = pos();
    resize(expandedW_, expandedH_);
    raise();
    if (checked_ != 1)
        QCursor::setPos(QCursor::pos() + offset);
}

QPoint TC2_SingleToolBttn::ToGrid(QPoint p) const
{
    // Pointer events may still reach the strip while the popup shows the grid, so they are mapped
    // to the popup: with an offset of (24, 24), the strip's (5, 5) is the grid's (29, 29).
    return inPopup_ ? popup_->mapFromGlobal(mapToGlobal(p)) : p;
}

void TC2_SingleToolBttn::Track(QPoint p)
{
    const int n = HitTest(p.x(), p.y());
    if (n != hovered_)
        ShowHintOf(n);
    if (n == -1)
        return;
    if (checked_ != -1 && checked_ != n)
        SetFace(checked_, 0);
    // The choice follows the pointer at once, without a signal; GridRelease decides whether to
    // tell of it.
    checked_ = n;
    SetFace(n, 2);
    if (inPopup_)
        popup_->update();
}

void TC2_SingleToolBttn::keyPressEvent(QKeyEvent *event)
{
    // Keys are not taken while the grid is unfolded. Folded, an arrow chooses straight away, since
    // the strip shows no other button for a cursor to stand on.
    const int target = expanded_ || event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier) || !isEnabled()
                           ? -1
                           : KeyTarget(event->key());
    if (target == -1) {
        QWidget::keyPressEvent(event);
        return;
    }
    keyButton_ = -1;
    if (target == checked_)
        return;
    // As a release over another button of the unfolded grid: chosen, then told.
    SetCheckedBttn(target);
    emit OnClick();
}

void TC2_SingleToolBttn::mouseMoveEvent(QMouseEvent *event)
{
    if (expanded_)
        Track(ToGrid(event->position().toPoint()));
    else if (rect().contains(event->position().toPoint()))
        ShowCheckedHovered();
}

void TC2_SingleToolBttn::Collapse()
{
    expanded_ = false;
    if (inPopup_) {
        // Cleared before hiding, or the popup's hideEvent would take this for a cancel and undo
        // the choice.
        inPopup_ = false;
        popup_->hide();
    } else {
        move(foldedPos_);
        resize(cellW_, cellH_);
    }
    Refresh();
}

void TC2_SingleToolBttn::GridRelease(QPoint p, Qt::MouseButton button)
{
    const bool inside = QRect(0, 0, expandedW_, expandedH_).contains(p);
    // The last position counts before folding. Any other mouse button folds the grid too, but
    // leaves the choice where the dragging put it.
    if (IsChoosingButton(button))
        Track(p);
    Collapse();
    // The form hears of every release that changes the choice, not only of
    // a left release inside the grid.
    if ((button == Qt::LeftButton && inside) || checked_ != checkedAtPress_)
        emit OnClick();
}

// Reached when the popup closes without a release in the grid: the choice from before the press
// returns and no signal is emitted.
void TC2_SingleToolBttn::GridCancelled()
{
    inPopup_ = false;
    expanded_ = false;
    checked_ = checkedAtPress_;
    Refresh();
}

void TC2_SingleToolBttn::mouseReleaseEvent(QMouseEvent *event)
{
    if (expanded_)
        GridRelease(ToGrid(event->position().toPoint()), event->button());
}
