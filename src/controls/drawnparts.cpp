/*
 * Presents regions that a widget paints itself to assistive technology as child elements, through
 * an accessibility factory registered with Qt. The factory wraps an object that is both a QWidget
 * and a TDrawnParts, and that wrapper hands out one interface per painted region after the real
 * child widgets. A part's interface stores an index and asks the window for a fresh list at each
 * query, so name, state and place follow the window without notification. An action goes the other
 * way, from the part's interface to the window by the part's Id.
 */
#include "controls/drawnparts.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <optional>

TDrawnParts::~TDrawnParts() = default;

namespace {

// One drawn part, found again by its index among the window's parts each
// time it is asked (the parts follow the window's scrolling).
class TDrawnPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TDrawnPartAccessible(QWidget *window, TDrawnParts *parts, int index)
        : window_(window), parts_(parts), index_(index)
    {
    }

    // Validity is worked out anew on each call: a part turns invalid when the list shrinks to its
    // index or below, and valid again when the list grows back.
    bool isValid() const override { return Part().has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return window_ ? window_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        const std::optional<TDrawnPart> part = Part();
        return part && kind == QAccessible::Name ? part->Name : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const std::optional<TDrawnPart> part = Part();
        if (!part || !window_)
            return {};
        // Area is relative to the widget, so its corner is mapped to the screen and the size is
        // taken over as it is.
        return QRect(window_->mapToGlobal(part->Area.topLeft()), part->Area.size());
    }
    QAccessible::Role role() const override
    {
        const std::optional<TDrawnPart> part = Part();
        return part ? part->Role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const std::optional<TDrawnPart> part = Part();
        if (!part) {
            state.invalid = true;
            return state;
        }
        state.checkable = part->Checkable;
        state.checked = part->Checked;
        state.invisible = !window_ || !window_->isVisible();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result travels as void*: the action base lies at another
        // address than the first base, and a plain "this" would be read as the wrong type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        const std::optional<TDrawnPart> part = Part();
        if (!part)
            return {};
        return {part->Checkable ? toggleAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        const std::optional<TDrawnPart> part = Part();
        // The name must be the one offered now, so "press" sent to a checkable part is ignored.
        // The window gets the part's Id, which need not equal its index.
        if (part && actionNames().contains(name))
            parts_->PressDrawnPart(part->Id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    std::optional<TDrawnPart> Part() const
    {
        // parts_ is a plain pointer to the same object as window_, so the QPointer must be tested
        // before parts_ is used; it turns null when the widget is destroyed.
        if (!window_)
            return std::nullopt;
        std::vector<TDrawnPart> parts = parts_->DrawnParts();
        if (index_ < 0 || index_ >= int(parts.size()))
            return std::nullopt;
        return parts[size_t(index_)];
    }

    QPointer<QWidget> window_;
    TDrawnParts *parts_;
    int index_;
};

// The window: its widget children first, then its drawn parts.
class TDrawnPartsAccessible : public QAccessibleWidget {
public:
    TDrawnPartsAccessible(QWidget *widget, TDrawnParts *parts) : QAccessibleWidget(widget), parts_(parts) {}
    ~TDrawnPartsAccessible() override
    {
        // Registration handed the part interfaces to Qt's registry, which keeps them until they
        // are deleted by id; without this loop they would outlive the window's interface.
        for (const QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return OwnCount() + int(parts_->DrawnParts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int own = OwnCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        index -= own;
        if (index < 0 || index >= int(parts_->DrawnParts().size()))
            return nullptr;
        // Interfaces are made on demand and without gaps, so ids_[n] belongs to part n. With two
        // child widgets, child(5) means part 3, and a first request registers parts 0 to 3.
        // Entries stay when the list shrinks and serve again when it grows.
        while (int(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new TDrawnPartAccessible(widget(), parts_, int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The search covers the interfaces handed out so far. One whose part has left the list
        // gives -1, although its id is still held.
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i) < int(parts_->DrawnParts().size()) ? OwnCount() + int(i) : -1;
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const std::vector<TDrawnPart> parts = parts_->DrawnParts();
        // Drawn parts are tried before child widgets, and where areas overlap the earlier part in
        // the list wins.
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i].Area.contains(local))
                return child(OwnCount() + int(i));
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // The qualified call counts the real child widgets alone; the virtual childCount() would call
    // back into this method without end.
    int OwnCount() const { return QAccessibleWidget::childCount(); }

    TDrawnParts *parts_;
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface *MakeDrawnPartsAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // TDrawnParts is no QObject, so this needs a dynamic_cast across the two bases. Null for other
    // objects lets Qt go on to its other factories.
    auto *parts = dynamic_cast<TDrawnParts *>(object);
    return widget && parts ? new TDrawnPartsAccessible(widget, parts) : nullptr;
}

}  // namespace

void RegisterDrawnParts()
{
    // The initialiser of a local static runs once, so every window may call this from its
    // constructor without installing the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(MakeDrawnPartsAccessible);
        return true;
    }();
    (void)installed;
}
