/*
 * Each call asks Qt afresh for the item's accessible interface and works through its text, action
 * or value side, so nothing is kept between calls. A null item, or one without the interface
 * needed, gives an empty result or false.
 */
#include "accessibility_probe.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>

namespace velkin {

namespace {

QAccessibleInterface* accessibleOf(QQuickItem* item) {
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

} // namespace

QString AccessibilityProbe::name(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QStringList AccessibilityProbe::actions(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

bool AccessibilityProbe::press(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    const QString press = QAccessibleActionInterface::pressAction();
    // doAction() returns nothing, so the offered names are checked first; that check is what the
    // result reports.
    if (!actions || !actions->actionNames().contains(press)) {
        return false;
    }
    actions->doAction(press);
    return true;
}

bool AccessibilityProbe::setValue(QQuickItem* item, double value) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleValueInterface* values = accessible ? accessible->valueInterface() : nullptr;
    if (!values) {
        return false;
    }
    // setCurrentValue() reports nothing back, so true means only that a value interface was there.
    // Read value() afterwards to see what the item took.
    values->setCurrentValue(value);
    return true;
}

QVariant AccessibilityProbe::value(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleValueInterface* values = accessible ? accessible->valueInterface() : nullptr;
    return values ? values->currentValue() : QVariant();
}

} // namespace velkin
