#include "ui/controls/icon_button_accessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace velkin {

namespace {

// The class of a QML type's objects is named after the type, then this, then a number.
const QLatin1String iconButtonClass("M3IconButton_QMLTYPE_");

// A push button named and described by M3IconButton's own properties, disabled while the
// button is, and pressed through its activate(). Only what a button needs: it has no
// accessible children (its glyph and ring are drawing, its tooltip lives in the overlay).
class IconButtonAccessible : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    explicit IconButtonAccessible(QQuickItem* button) : QAccessibleObject(button) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QWindow* window() const override { return button()->window(); }

    // The nearest exposed item above, as Qt's items find theirs, so that the parent's
    // children and the child's parent agree.
    QAccessibleInterface* parent() const override {
        QQuickWindow* window = button()->window();
        for (QQuickItem* up = button()->parentItem(); up; up = up->parentItem()) {
            if (window && up == window->contentItem()) {
                return QAccessible::queryAccessibleInterface(window);
            }
            if (QAccessibleInterface* exposed = QAccessible::queryAccessibleInterface(up)) {
                return exposed;
            }
        }
        return nullptr;
    }

    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QRect rect() const override {
        QQuickWindow* window = button()->window();
        if (!window || !button()->isVisible()) {
            return {};
        }
        const QPoint topLeft = window->mapToGlobal(button()->mapToScene({0, 0}).toPoint());
        return {topLeft, QSize(int(button()->width()), int(button()->height()))};
    }

    QString text(QAccessible::Text which) const override {
        switch (which) {
        case QAccessible::Name:
            return button()->property("accessibleName").toString();
        case QAccessible::Description:
            return button()->property("accessibleDescription").toString();
        default:
            return {};
        }
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override {
        QAccessible::State state;
        const QQuickWindow* window = button()->window();
        state.invisible = !window || !window->isVisible() || !button()->isVisible() ||
                          qFuzzyIsNull(button()->opacity());
        state.offscreen =
            !state.invisible &&
            !QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersects(rect());
        state.disabled = !button()->isEnabled();
        state.focusable = !state.disabled && button()->activeFocusOnTab();
        state.focused = button()->hasActiveFocus();
        return state;
    }

    // As a disabled widget button: nothing to do until it is enabled again.
    QStringList actionNames() const override {
        if (!button()->isEnabled()) {
            return {};
        }
        return {pressAction(), setFocusAction()};
    }

    void doAction(const QString& action) override {
        if (!button()->isEnabled()) {
            return;
        }
        if (action == pressAction()) {
            QMetaObject::invokeMethod(button(), "activate");
        } else if (action == setFocusAction()) {
            button()->forceActiveFocus(Qt::OtherFocusReason);
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QQuickItem* button() const { return static_cast<QQuickItem*>(object()); }
};

// Qt asks each factory for every class of an object, from the most derived one up, so an
// icon button is answered here before Qt Quick's factory (which answers at "QQuickItem").
QAccessibleInterface* iconButtonFactory(const QString& className, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !className.startsWith(iconButtonClass)) {
        return nullptr;
    }
    return new IconButtonAccessible(item);
}

} // namespace

void installIconButtonAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(iconButtonFactory);
        return true;
    }();
    (void)installed;
}

} // namespace velkin
