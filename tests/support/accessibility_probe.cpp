/*
 * Looks up an item's accessibility interface through Qt on each call and answers from that object,
 * so nothing is cached between calls and a result reflects the item as it is then. Queries read
 * from the base interface, while actions and values go through two optional sub-interfaces that an
 * item may lack. A null item or a missing interface gives an empty result or false, so a test can
 * probe without checking first.
 */
#include "accessibility_probe.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QMetaEnum>
#include <utility>

namespace velkin {

namespace {

// Item and interface can both be missing, and callers see one null pointer for either case.
QAccessibleInterface* accessibleOf(QQuickItem* item) {
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

} // namespace

bool AccessibilityProbe::exposed(QQuickItem* item) const {
    return accessibleOf(item) != nullptr;
}

QString AccessibilityProbe::name(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString AccessibilityProbe::description(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    return accessible ? accessible->text(QAccessible::Description) : QString();
}

QString AccessibilityProbe::role(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    if (!accessible) {
        return {};
    }
    // The meta-enum turns the number into its enumerator's name; a value with no registered key
    // yields an empty string.
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    return QString::fromLatin1(roles.valueToKey(accessible->role()));
}

QStringList AccessibilityProbe::states(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    if (!accessible) {
        return {};
    }
    const QAccessible::State state = accessible->state();
    QStringList names;
    // The table fixes the order of the result, whatever order the states were set in: an item both
    // checked and disabled gives "disabled", "checked". A state outside this table is not
    // reported.
    const std::pair<bool, const char*> flags[] = {
        {state.disabled, "disabled"},   {state.checked, "checked"},
        {state.focusable, "focusable"}, {state.focused, "focused"},
        {state.invisible, "invisible"}, {state.checkable, "checkable"},
    };
    for (const auto& [set, flag] : flags) {
        if (set) {
            names << QString::fromLatin1(flag);
        }
    }
    return names;
}

QStringList AccessibilityProbe::actions(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

bool AccessibilityProbe::press(QQuickItem* item) const {
    return act(item, QAccessibleActionInterface::pressAction());
}

bool AccessibilityProbe::act(QQuickItem* item, const QString& action) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    // The offer is checked first because doAction returns nothing; true therefore means the action
    // was offered and requested, not that it had an effect.
    if (!actions || !actions->actionNames().contains(action)) {
        return false;
    }
    actions->doAction(action);
    return true;
}

bool AccessibilityProbe::setValue(QQuickItem* item, double value) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleValueInterface* values = accessible ? accessible->valueInterface() : nullptr;
    if (!values) {
        return false;
    }
    // True tells only that a value interface was there. Read the result back with value() to learn
    // whether the item took, clamped or refused the number.
    values->setCurrentValue(value);
    return true;
}

QVariant AccessibilityProbe::value(QQuickItem* item) const {
    QAccessibleInterface* accessible = accessibleOf(item);
    QAccessibleValueInterface* values = accessible ? accessible->valueInterface() : nullptr;
    return values ? values->currentValue() : QVariant();
}

} // namespace velkin
