/*
 * Walks the visible child widgets of a window and returns findings about them: lines of text for
 * what does not fit or reads wrongly to a screen reader, contrast figures for texts and marks.
 * What a widget shows, and how much room that has, is decided by chains of type tests in which the
 * first match wins. Contrast is mostly found by drawing a widget with and without its text and
 * comparing the two pictures, so widgets are changed for a moment and then put back. Item views
 * are instead judged row by row from a single picture. The fit check needs the window painted
 * first, since some controls learn only then whether their caption was shortened.
 */
#include "windowchecks.h"

#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "support/drawncontrast.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

namespace {

std::string RectText(const QRect &r)
{
    // Position, then size: a rectangle at 10, 20 that is 300 wide and 200 high gives "10,20
    // 300x200".
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

QString PlainCaption(QString text)
{
    // A doubled "&" stands for a visible one, so it is parked as \x01 before the single marks go.
    // "Save && E&xit" becomes "Save \x01 E&xit", then "Save \x01 Exit", and ends as "Save & Exit".
    // Without the parking both signs of the pair would be lost.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A rectangle in a widget's units as pixels of its grabbed picture (twice as
// many on a screen at 200 %).
QRect InPixels(const QRect &r, const QImage &picture)
{
    // At ratio 2 a rectangle at 10,4 of 20x8 becomes 20,8 of 40x16. Fractions are cut off, not
    // rounded: at 1.5 a left edge of 5 becomes 7.
    const qreal ratio = picture.devicePixelRatio();
    return QRect(QPoint(int(r.left() * ratio), int(r.top() * ratio)),
                 QSize(int(r.width() * ratio), int(r.height() * ratio)));
}

// Judged by the last characters alone, either the single ellipsis character or three dots.
bool Ellipsised(const QString &text)
{
    return text.endsWith(QChar(0x2026)) || text.endsWith(QLatin1String("..."));
}

// The widget as the sweep names it: its object name or class, and its text.
std::string NameOf(QWidget *w)
{
    std::string name = w->objectName().isEmpty() ? w->metaObject()->className() : FromQString(w->objectName());
    QString text;
    if (auto *label = qobject_cast<QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        text = button->text();
    else if (auto *box = qobject_cast<QGroupBox *>(w))
        text = box->title();
    else if (auto *control = dynamic_cast<TC2_BasicControl *>(w))
        text = ToQString(control->Caption());
    else if (auto *speed = qobject_cast<TC2_SpeedBttn *>(w))
        text = ToQString(speed->Caption());
    // The caption is stripped of its mnemonic marks before it is cut to 40 characters, so the
    // marks do not use up any of the length.
    if (!text.isEmpty())
        name += " \"" + FromQString(PlainCaption(text).left(40)) + "\"";
    return name;
}

// Parts Qt makes inside its own controls lay themselves out.
bool QtInternal(QWidget *w)
{
    // Qt gives many of its inner widgets names that start with "qt_", such as a scroll area's
    // viewport.
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    // Only ancestors are looked at: a combo box itself is still checked, while the line edit
    // inside it is passed over.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QComboBox *>(up) || qobject_cast<QAbstractSpinBox *>(up) || qobject_cast<QTabBar *>(up))
            return true;
    return false;
}

// The scroll area whose viewport holds the widget, if any.
QAbstractScrollArea *ScrollAreaOf(QWidget *w, QWidget *window)
{
    // Climbs from the inside out, so with nested areas the innermost wins. The viewport test
    // leaves out an area's own scroll bars, which are its children but do not scroll with the
    // contents.
    for (QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up))
            if (area->viewport()->isAncestorOf(w))
                return area;
    return nullptr;
}

bool IsButton(QWidget *w)
{
    // Lets FitTroubles pick the controls that must also lie on the screen. A basic control that is
    // a label as well does not count as a button.
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<TC2_SpeedBttn *>(w) ||
           (dynamic_cast<TC2_BasicControl *>(w) && !qobject_cast<QLabel *>(w));
}

// The room a control gives its text and the text, when it shows one.
struct TTextRoom {
    QString Text;
    // In the same unit as each other, but not always a width: a height for wrapped labels, a plain
    // 1 or 0 for controls that report their own shortening. The text is cut when Need is larger
    // than Room.
    int Need = 0, Room = 0;
    bool Shortened = false;   // the control shortened it with an ellipsis itself
};

// Works out need and room by the kind of widget. An empty Text in the result means there is
// nothing to judge, which is also the answer for kinds not named here.
TTextRoom TextRoom(QWidget *w)
{
    TTextRoom t;
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || (label->pixmap().isNull() == false))
            return t;
        t.Text = label->text();
        // A wrapped label fits its width by breaking lines, so what can run short is the height
        // those lines take at the present width.
        if (label->wordWrap()) {
            t.Need = label->heightForWidth(label->width());
            t.Room = label->height();
        } else {
            t.Need = label->sizeHint().width();
            t.Room = label->width();
            // Too little height takes the place of the width figures. A hint of 80x20 in a label
            // of 100x15 gives Need 20 and Room 15 and is reported, though the width would do; one
            // pixel short is let pass.
            if (label->sizeHint().height() > label->height() + 1) {
                t.Need = label->sizeHint().height();
                t.Room = label->height();
            }
        }
        t.Shortened = Ellipsised(t.Text);
    } else if (auto *speed = qobject_cast<TC2_SpeedBttn *>(w)) {
        t.Text = PlainCaption(ToQString(speed->Caption()));
        t.Need = QFontMetrics(ControlFont(w->font())).horizontalAdvance(t.Text);
        // One pixel goes on each side, and the focus mark's width as well when the button can be
        // reached with Tab. An 80 wide button outside the Tab order has 78 left.
        t.Room = w->width() - ((w->focusPolicy() & Qt::TabFocus) ? 2 * (1 + FocusMarkWidth) : 2);
    } else if (auto *bit = qobject_cast<TC2_BitBttn *>(w)) {
        t.Text = PlainCaption(ToQString(bit->Caption()));
        t.Need = QFontMetrics(ControlFont(w->font())).horizontalAdvance(t.Text);
        t.Room = w->width() - 2 * (2 + FocusMarkWidth);
        // An icon 16 wide takes 18 from the room, its gap of 2 included.
        if (!bit->icon().isNull())
            t.Room -= bit->iconSize().width() + 2;
    } else if (auto *control = dynamic_cast<TC2_BasicControl *>(w)) {
        t.Text = PlainCaption(ToQString(control->Caption()));
        // The control knows from its last painting whether it shortened the caption. 1 against a
        // Room of 0 is reported and 0 against 0 is not, so the numbers are a flag rather than
        // pixels.
        t.Need = control->CaptionElided() ? 1 : 0;
    } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        t.Text = PlainCaption(static_cast<QAbstractButton *>(w)->text());
        // The size hint covers the indicator and its gap besides the text, so it is held against
        // the full width of the widget.
        t.Need = w->sizeHint().width();
        t.Room = w->width();
    } else if (auto *push = qobject_cast<QPushButton *>(w)) {
        // The room the style leaves for the label inside the button's frame.
        QStyleOptionButton option;
        // initFrom fills in only what any widget has, such as state, rectangle and font metrics;
        // the button's text and icon have to be added by hand.
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        t.Text = PlainCaption(push->text());
        t.Need = push->fontMetrics().horizontalAdvance(t.Text) +
                 (push->icon().isNull() ? 0 : push->iconSize().width() + 4);
        t.Room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
        // Such a button draws its icon alone, so its text cannot be cut.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return t;
        t.Text = PlainCaption(tool->text());
        t.Need = tool->fontMetrics().horizontalAdvance(t.Text) + 4;
        t.Room = tool->width();
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        t.Text = PlainCaption(box->title());
        t.Need = box->fontMetrics().horizontalAdvance(t.Text) + 8;
        t.Room = box->width();
    }
    // Drops the figures along with a text of mere spaces, which the caller's test for an empty
    // text would let through.
    if (t.Text.trimmed().isEmpty())
        t = TTextRoom();
    return t;
}

} // namespace

std::vector<std::string> ReaderTroubles(QWidget &window)
{
    std::vector<std::string> found;
    // The search goes down through every level, not just the direct children. Visibility is asked
    // relative to the window, so the check also works while the window itself is not shown.
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || w->isWindow() || QtInternal(w))
            continue;
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(w);
        if (!reader)
            continue;
        // Doubled signs are taken out before the search: "Save && Exit" passes, "E&xit" is
        // reported.
        const QString name = reader->text(QAccessible::Name);
        // A single "&" is a mnemonic mark a reader would speak.
        if (QString(name).replace(QLatin1String("&&"), QString()).contains(QLatin1Char('&')))
            found.push_back(NameOf(w) + " is read as \"" + name.toStdString() + "\"");
        // A table's header is read with its table.
        if (qobject_cast<QAbstractItemView *>(w) && !qobject_cast<QHeaderView *>(w) && name.trimmed().isEmpty())
            found.push_back(NameOf(w) + " is a list without a name");
    }
    return found;
}

std::vector<std::string> FitTroubles(QWidget &window, const QRect &screen)
{
    std::vector<std::string> found;
    // Painting first: the drawn controls note whether they shortened their captions.
    (void)window.grab();
    // The frame includes the title bar and borders the platform adds, and is in screen coordinates
    // like the rectangle it is compared with.
    const QRect frame = window.frameGeometry();
    // A maximised window is as large as the platform makes it.
    if (!window.isMaximized() && !screen.contains(frame))
        found.push_back("the window at " + RectText(frame) + " reaches beyond the screen " + RectText(screen));
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || w->isWindow() || w->width() <= 0 || w->height() <= 0 || QtInternal(w))
            continue;
        const std::string name = NameOf(w);
        // In the window's coordinates, so that it can be cut against the window and against
        // ancestors at any depth.
        const QRect box(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (QAbstractScrollArea *area = ScrollAreaOf(w, &window)) {
            // Inside a scrolled pane: within the pane, which the bars reach whole.
            QWidget *pane = w;
            // Climbs to the viewport's direct child, the pane that moves when scrolling. The loop
            // ends because ScrollAreaOf has found the viewport among the ancestors.
            while (pane->parentWidget() != area->viewport())
                pane = pane->parentWidget();
            if (pane != w) {
                const QRect inPane(w->mapTo(pane, QPoint(0, 0)), w->size());
                if (!pane->rect().contains(inPane))
                    found.push_back(name + " reaches out of its scrolled pane");
            } else if (qobject_cast<QScrollArea *>(area)) {
                // The reach is the viewport plus the furthest scroll position. A viewport 300 high
                // with a maximum of 200 reaches 500; a pane of 501 still passes and one of 502 is
                // reported.
                const QScrollBar *across = area->horizontalScrollBar(), *down = area->verticalScrollBar();
                if (w->height() > area->viewport()->height() + down->maximum() + 1 ||
                    w->width() > area->viewport()->width() + across->maximum() + 1)
                    found.push_back(name + " is larger than its scroll bars reach");
            }
        } else {
            // Starts from the window's own area and is narrowed by each ancestor in turn. A box at
            // 10,10 of 100x20 inside a parent that ends at x = 90 is left with 80x20.
            QRect visible = box & window.rect();
            for (QWidget *up = w->parentWidget(); up && up != &window; up = up->parentWidget())
                visible &= QRect(up->mapTo(&window, QPoint(0, 0)), up->size());
            if (visible != box)
                found.push_back(name + " at " + RectText(box) + " is cut to " + RectText(visible));
            // A button can be whole within its window and still be out of reach when the window
            // hangs over the screen's edge, hence the second test in screen coordinates.
            if (IsButton(w)) {
                const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
                if (!screen.contains(global))
                    found.push_back(name + " lies off the screen at " + RectText(global));
            }
        }
        // Independent of the checks on position above, so one widget can give several lines.
        const TTextRoom text = TextRoom(w);
        if (!text.Text.isEmpty() && !text.Shortened && text.Need > text.Room)
            found.push_back(name + " cuts its text (" + std::to_string(text.Need) + " in " +
                            std::to_string(text.Room) + ")");
    }
    return found;
}

TContrast MeasureDrawn(const QImage &with, const QImage &without, const std::string &item, bool mark)
{
    const drawncontrast::TInkOnGround m = drawncontrast::Measure(with, without);
    return {item, m.Ratio, m.Ink.name(), m.Ground.name(), mark};
}

namespace {

// A text the widget shows, and how to take it away and put it back.
struct TTextSwitch {
    // Called with true it puts the text back, with false it takes it away. It is empty when the
    // widget has no text to measure. It holds a bare pointer to the widget, so it must not outlive
    // it.
    std::function<void(bool)> Show;
    // In the widget's own units; they go through InPixels before they are applied to a picture.
    std::vector<QRect> Parts;   // measured apart (rows of a list); empty: the whole widget
};

// Each switch keeps a copy of the text as it was when the switch was made. Callers have to finish
// with Show(true), or the widget stays blank.
TTextSwitch TextSwitch(QWidget *w)
{
    TTextSwitch s;
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (!label->text().trimmed().isEmpty() && label->pixmap().isNull())
            s.Show = [label, text = label->text()](bool on) { label->setText(on ? text : QString()); };
    } else if (auto *speed = qobject_cast<TC2_SpeedBttn *>(w)) {
        if (!speed->Caption().empty())
            s.Show = [speed, text = speed->Caption()](bool on) { speed->SetCaption(on ? text : ""); };
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (!group->title().isEmpty())
            s.Show = [group, text = group->title()](bool on) { group->setTitle(on ? text : QString()); };
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (!button->text().trimmed().isEmpty())
            s.Show = [button, text = button->text()](bool on) { button->setText(on ? text : QString()); };
    } else if (auto *control = dynamic_cast<TC2_BasicControl *>(w)) {
        if (!control->Caption().empty())
            s.Show = [control, text = control->Caption()](bool on) { control->SetCaption(on ? text : ""); };
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // Measured without its selection, which is drawn in the desktop's highlight.
        if (!edit->text().isEmpty())
            s.Show = [edit, text = edit->text(), place = edit->placeholderText()](bool on) {
                // Keeps whatever listens to the field from taking the blanking for an edit by the
                // user.
                const QSignalBlocker quiet(edit);
                // The placeholder goes too: a field emptied of its text would otherwise show it,
                // and the picture without text would not be blank.
                edit->setPlaceholderText(on ? place : QString());
                edit->setText(on ? text : QString());
                edit->deselect();
            };
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (!combo->isEditable() && combo->currentIndex() >= 0 && !combo->currentText().isEmpty())
            s.Show = [combo, index = combo->currentIndex(), text = combo->currentText()](bool on) {
                const QSignalBlocker quiet(combo);
                // Blanks the item and leaves the selection alone, so the current index stays the
                // same. The blocker silences the combo box only, not its model.
                combo->setItemText(index, on ? text : QString());
            };
    } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i) {
            texts.push_back(tabs->tabText(i));
            // Taken while the texts are still there, as the width of a tab depends on its text.
            s.Parts.push_back(tabs->tabRect(i));
        }
        if (!texts.isEmpty())
            s.Show = [tabs, texts](bool on) {
                // Both bounds are tested, so a bar that has gained or lost tabs since is not read
                // past the stored texts.
                for (int i = 0; i < tabs->count() && i < texts.size(); ++i)
                    tabs->setTabText(i, on ? texts[i] : QString());
            };
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        if (!plain->toPlainText().trimmed().isEmpty())
            s.Show = [plain, text = plain->toPlainText()](bool on) {
                const QSignalBlocker quiet(plain);
                plain->setPlainText(on ? text : QString());
            };
    } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
        if (!rich->toPlainText().trimmed().isEmpty())
            s.Show = [rich, html = rich->toHtml()](bool on) {
                // The text is kept as HTML because plain text would come back without its colours
                // and formats, and those are what is measured.
                const QSignalBlocker quiet(rich);
                if (on)
                    rich->setHtml(html);
                else
                    rich->clear();
            };
    }
    return s;
}

} // namespace

namespace {

// The rows a view shows that are not selected: those in the desktop's
// highlight are the desktop's pair of colours.
std::vector<QRect> UnselectedRows(QAbstractItemView &view)
{
    std::vector<QRect> rows;
    QAbstractItemModel *model = view.model();
    // No rows make RowContrast answer with a ratio of 0, which the caller takes as nothing
    // measured.
    if (!model)
        return rows;
    // Row rectangles count from the viewport, while the picture is of the whole view. Below a
    // header 24 high, a row at y = 0 has to be looked up at y = 24.
    const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));
    // A std::function, because the walk calls itself for the children of tree rows.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            // Rows inside closed branches have no valid rectangle and drop out here. The first
            // column stands for its row: it decides on text and selection, and the kept rectangle
            // is widened to the whole viewport. The current row is left out even when it is not
            // selected.
            const QRect rect = view.visualRect(index);
            // A row without text (a cell of pictures) has no text to read.
            if (rect.isValid() && rect.intersects(view.viewport()->rect()) && !view.selectionModel()->isSelected(index) &&
                !index.data(Qt::DisplayRole).toString().isEmpty() &&
                index != view.currentIndex())
                rows.push_back(QRect(0, rect.y(), view.viewport()->width(), rect.height())
                                   .intersected(view.viewport()->rect())
                                   .translated(offset));
            if (model->hasChildren(index))
                walk(index);
        }
    };
    walk(QModelIndex());
    return rows;
}

} // namespace

std::vector<TContrast> WindowContrasts(QWidget &window)
{
    std::vector<TContrast> found;
    (void)window.grab();
    // The widget as the window draws it there, its parents' grounds included.
    const auto drawn = [&window](QWidget *w) {
        return window.grab(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())).toImage();
    };
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || !w->isEnabled() || w->isWindow() || w->width() <= 0 || w->height() <= 0 ||
            QtInternal(w))
            continue;
        const std::string name = NameOf(w);
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            // Views are judged from one picture by their rows and give at most one entry, the
            // worst row; no text is switched off in them.
            const TContrast rows = RowContrast(*view, UnselectedRows(*view), name);
            if (rows.Ratio > 0)
                found.push_back(rows);
            continue;
        }
        const TTextSwitch text = TextSwitch(w);
        if (text.Show) {
            // Shown as the switch shows it: a field's selection left aside.
            text.Show(true);
            const QImage with = drawn(w);
            text.Show(false);
            const QImage without = drawn(w);
            // Restores the text before the check mark is measured, so that both pictures there
            // carry it.
            text.Show(true);
            if (text.Parts.empty()) {
                found.push_back(MeasureDrawn(with, without, name, false));
            } else {
                for (const QRect &part : text.Parts) {
                    // Each part is compared within its own rectangle, so a weak tab is not hidden
                    // by a stronger one beside it.
                    const drawncontrast::TInkOnGround m =
                        drawncontrast::Measure(with, without, InPixels(part, with));
                    if (m.Ratio > 0)
                        found.push_back({name + " row at " + std::to_string(part.y()), m.Ratio, m.Ink.name(),
                                         m.Ground.name(), false});
                }
            }
        }
        // Comes in addition to the text above: a check box with a caption can give two entries,
        // one for the text and one for the mark.
        if (auto *check = qobject_cast<TC2_CheckBox *>(w)) {
            const bool was = check->Checked();
            // Declared before the first change and alive until the old state is back, so no
            // listener hears of the three changes.
            const QSignalBlocker quiet(check);
            check->SetChecked(true);
            const QImage with = drawn(w);
            check->SetChecked(false);
            const QImage without = drawn(w);
            check->SetChecked(was);
            found.push_back(MeasureDrawn(with, without, name + " check mark", true));
        } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
            // The full state and not just checked or unchecked, so a partly checked box gets its
            // third state back.
            const Qt::CheckState was = box->checkState();
            const QSignalBlocker quiet(box);
            box->setCheckState(Qt::Checked);
            const QImage with = drawn(w);
            box->setCheckState(Qt::Unchecked);
            const QImage without = drawn(w);
            box->setCheckState(was);
            found.push_back(MeasureDrawn(with, without, name + " check mark", true));
        }
    }
    // What changed no pixel is not shown.
    found.erase(std::remove_if(found.begin(), found.end(), [](const TContrast &c) { return c.Ratio == 0; }),
                found.end());
    return found;
}

TContrast RowContrast(QWidget &view, const std::vector<QRect> &rows, const std::string &item)
{
    // In this format each pixel is one QRgb with full alpha, so scan lines can be read directly
    // and equal colours compare as equal.
    const QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A ratio of 0 means that no row has been taken yet, and is what comes back when none can be
    // measured.
    TContrast worst{item, 0, {}, {}, false};
    for (const QRect &row : rows) {
        // Clipping to the picture keeps the scan line reads below within its bounds.
        const QRect r = InPixels(row, picture) & picture.rect();
        if (r.isEmpty())
            continue;
        // Counted by colour, the colours then in order as a map keeps them.
        std::unordered_map<QRgb, int> counted;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                ++counted[row[x]];
        }
        std::vector<std::pair<QRgb, int>> counts(counted.begin(), counted.end());
        // The hash map has no set order. Sorted by colour, a tie for the most common colour goes
        // to the lowest value on each run.
        std::sort(counts.begin(), counts.end());
        // With 900 white, 60 grey and 40 black pixels, white is the ground and black becomes the
        // ink. The row is not empty here, so there is an element to point at.
        const QRgb ground =
            std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })
                ->first;
        // The ground is compared with itself as well and gives 1, so a row of a single colour ends
        // at 1 and is dropped by the test for more than 1 below.
        double best = 0;
        QRgb ink = ground;
        for (const auto &[colour, count] : counts) {
            const double ratio = ContrastRatio(WinFromColor(QColor(colour)), WinFromColor(QColor(ground)));
            if (ratio > best) {
                best = ratio;
                ink = colour;
            }
        }
        // Keeps the weakest row: of 7.2, 4.1 and 9.0 the result is 4.1.
        if (best > 1 && (worst.Ratio == 0 || best < worst.Ratio))
            worst = {item + " row at " + std::to_string(row.y()), best, QColor(ink).name(), QColor(ground).name(),
                     false};
    }
    return worst;
}

namespace {

// What a reader meets in the window: its title and each element's name and value.
void CollectTexts(QAccessibleInterface *element, QStringList &texts, int depth)
{
    // An invisible element takes its whole subtree with it, and the depth limit ends the descent
    // in a very deep or circular tree. The null test also covers children that are not handed out.
    if (!element || depth > 40 || element->state().invisible)
        return;
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value}) {
        // A text met again is not repeated: two buttons both read as "OK" give one line, at the
        // place of the first.
        const QString text = element->text(kind).trimmed();
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
    }
    for (int i = 0; i < element->childCount(); ++i)
        CollectTexts(element->child(i), texts, depth + 1);
}

} // namespace

void SaveWindowGrabs(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The title comes first, and is not repeated when the window's own accessible name is the
    // same.
    QStringList texts{window.windowTitle()};
    CollectTexts(QAccessible::queryAccessibleInterface(&window), texts, 0);
    QFile list(QStringLiteral("%1/%2.txt").arg(folder, name));
    // When the list cannot be opened the pictures are still attempted.
    if (list.open(QIODevice::WriteOnly))
        list.write(texts.join(QLatin1Char('\n')).toUtf8() + '\n');
    for (int ratio : {1, 2}) {
        // Sized in pixels: a window of 400x300 gets 800x600 at ratio 2. The ratio is set before
        // rendering, so the window paints in its own units and fills the larger picture with finer
        // detail.
        QPixmap picture(window.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, so it is cleared for places the window does not
        // paint.
        picture.fill(Qt::transparent);
        window.render(&picture);
        picture.save(QStringLiteral("%1/%2-x%3.png").arg(folder, name).arg(ratio));
    }
}
