#include "accessible_item_fixes.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <memory>

namespace velkin {

namespace {

// Qt's own interface for an item, with the state and the role mended.
class MendedQuickItem : public QAccessibleQuickItem {
  public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

    // Qt asks a control for its type's role and never reads `Accessible.role`. The attached
    // role holds the control's own role unless the QML changed it.
    QAccessible::Role role() const override {
        const auto* attached = QQuickAccessibleAttached::attachedProperties(item());
        if (attached && attached->role() != QAccessible::NoRole) {
            return attached->role();
        }
        return QAccessibleQuickItem::role();
    }
};

// Qt asks each factory for every class of an object, from the most derived one up, so
// answering at the object's own class comes before Qt Quick's factory (which answers at
// "QQuickItem") whatever order the factories were installed in. Pages keep the interface
// the controls give them.
QAccessibleInterface* mendedFactory(const QString& className, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || className != QLatin1String(object->metaObject()->className()) ||
        object->inherits("QQuickPage")) {
        return nullptr;
    }
    auto accessible = std::make_unique<MendedQuickItem>(item);
    // Items that are not exposed (no Accessible properties, or ignored) stay out of the tree,
    // as with Qt's own factory.
    return accessible->isAccessible() ? accessible.release() : nullptr;
}

} // namespace

void installAccessibleItemFixes() {
    static const bool installed = [] {
        QAccessible::installFactory(mendedFactory);
        return true;
    }();
    (void)installed;
}

} // namespace velkin
