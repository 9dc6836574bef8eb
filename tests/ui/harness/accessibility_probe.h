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

    Q_INVOKABLE QString name(QQuickItem* item) const;
    Q_INVOKABLE QStringList actions(QQuickItem* item) const;
    // Runs the "Press" action; false when the item offers none.
    Q_INVOKABLE bool press(QQuickItem* item) const;
    // Sets the value through the value interface; false when the item has none.
    Q_INVOKABLE bool setValue(QQuickItem* item, double value) const;
    Q_INVOKABLE QVariant value(QQuickItem* item) const;
};

} // namespace velkin
