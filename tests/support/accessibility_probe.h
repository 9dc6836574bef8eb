#pragma once

#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>

namespace velkin {

// Drives an item the way an assistive technology does, through Qt's accessibility
// interfaces (the ones AT-SPI reaches), not through the item's own properties.
class AccessibilityProbe : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // Whether the item is in the accessibility tree at all.
    Q_INVOKABLE bool exposed(QQuickItem* item) const;
    Q_INVOKABLE QString name(QQuickItem* item) const;
    Q_INVOKABLE QString description(QQuickItem* item) const;
    // The role's name in QAccessible::Role ("StaticText", "Button", "CheckBox", ...).
    Q_INVOKABLE QString role(QQuickItem* item) const;
    // The states an assistive technology reads ("disabled", "checked", "focused", ...).
    Q_INVOKABLE QStringList states(QQuickItem* item) const;
    Q_INVOKABLE QStringList actions(QQuickItem* item) const;
    // Runs the "Press" action; false when the item offers none.
    Q_INVOKABLE bool press(QQuickItem* item) const;
    // Runs the named action ("Toggle", "SetFocus", ...); false when the item offers none.
    Q_INVOKABLE bool act(QQuickItem* item, const QString& action) const;
    // Sets the value through the value interface; false when the item has none.
    Q_INVOKABLE bool setValue(QQuickItem* item, double value) const;
    Q_INVOKABLE QVariant value(QQuickItem* item) const;
};

} // namespace velkin
