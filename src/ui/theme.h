/*
 * Gives QML one object to read the program's colours and fonts from, so that items bind to a role
 * instead of holding a colour of their own. The static darkRoles() works out a whole Roles value
 * from the seed colour, roles_ holds such a value, and each colour property reads one field of it
 * through its inline getter. The font properties read strings kept beside it. The properties are
 * CONSTANT and have no change signal, so the values must be in place before QML first reads them
 * and must then stay as they are.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkin {

// The dark Material 3 colour roles of the whole program (seed 0xFF5D4037, tonal spot) and
// its fonts. The board themes are background images and never touch these.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer CONSTANT)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer CONSTANT)
    Q_PROPERTY(QColor tertiary READ tertiary CONSTANT)
    Q_PROPERTY(QColor onTertiary READ onTertiary CONSTANT)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer CONSTANT)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor errorContainer READ errorContainer CONSTANT)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor onBackground READ onBackground CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim CONSTANT)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright CONSTANT)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest CONSTANT)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow CONSTANT)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest CONSTANT)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface CONSTANT)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint CONSTANT)

    Q_PROPERTY(QString textFont READ textFont CONSTANT)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(QString iconOutlinedFont READ iconOutlinedFont CONSTANT)

  public:
    // One field for each colour property, under the same name. A new role needs a property, a
    // field and a getter here, and an assignment in darkRoles(). Without the assignment the code
    // still compiles, but the field stays a default-built QColor, which is invalid and whose
    // components read as black.
    struct Roles {
        QColor primary;
        // An "on" role colours the text and icons placed over the role it is named after:
        // onPrimary goes over primary, onPrimaryContainer over primaryContainer. Over a different
        // fill the contrast of the pair is no longer assured.
        QColor onPrimary;
        QColor primaryContainer;
        QColor onPrimaryContainer;
        // The accent for use over inverseSurface, where primary, chosen to show on a dark surface,
        // would stand out too little.
        QColor inversePrimary;
        QColor secondary;
        QColor onSecondary;
        QColor secondaryContainer;
        QColor onSecondaryContainer;
        QColor tertiary;
        QColor onTertiary;
        QColor tertiaryContainer;
        QColor onTertiaryContainer;
        QColor error;
        QColor onError;
        QColor errorContainer;
        QColor onErrorContainer;
        QColor background;
        QColor onBackground;
        QColor surface;
        QColor onSurface;
        QColor surfaceVariant;
        QColor onSurfaceVariant;
        QColor surfaceDim;
        QColor surfaceBright;
        // From here to surfaceContainerHighest the fills of a dark scheme run from darkest to
        // lightest, so a nested or raised area takes a later one than the area around it.
        QColor surfaceContainerLowest;
        QColor surfaceContainerLow;
        QColor surfaceContainer;
        QColor surfaceContainerHigh;
        QColor surfaceContainerHighest;
        QColor inverseSurface;
        QColor inverseOnSurface;
        // The stronger line, for edges that must be seen such as the border of a text field;
        // outlineVariant is the fainter one, for dividers.
        QColor outline;
        QColor outlineVariant;
        QColor shadow;
        QColor scrim;
        QColor surfaceTint;
    };

    // The default argument matters: it makes the class default-constructible, which lets the QML
    // engine create the singleton itself. An engine makes its own instance, so two engines would
    // not share one Theme.
    explicit Theme(QObject* parent = nullptr);

    // Adds the program's fonts and makes its text font the default of every text. Before the
    // first window: each font added afterwards makes every window lay its text out again.
    static void loadFonts();

    // The roles for the program's seed colour.
    static Roles darkRoles();

    // The getters return copies, so a caller can't alter roles_ through them. Their names must
    // match the READ entries of the properties above, since moc generates calls to them by those
    // names.
    QColor primary() const { return roles_.primary; }
    QColor onPrimary() const { return roles_.onPrimary; }
    QColor primaryContainer() const { return roles_.primaryContainer; }
    QColor onPrimaryContainer() const { return roles_.onPrimaryContainer; }
    QColor inversePrimary() const { return roles_.inversePrimary; }
    QColor secondary() const { return roles_.secondary; }
    QColor onSecondary() const { return roles_.onSecondary; }
    QColor secondaryContainer() const { return roles_.secondaryContainer; }
    QColor onSecondaryContainer() const { return roles_.onSecondaryContainer; }
    QColor tertiary() const { return roles_.tertiary; }
    QColor onTertiary() const { return roles_.onTertiary; }
    QColor tertiaryContainer() const { return roles_.tertiaryContainer; }
    QColor onTertiaryContainer() const { return roles_.onTertiaryContainer; }
    QColor error() const { return roles_.error; }
    QColor onError() const { return roles_.onError; }
    QColor errorContainer() const { return roles_.errorContainer; }
    QColor onErrorContainer() const { return roles_.onErrorContainer; }
    QColor background() const { return roles_.background; }
    QColor onBackground() const { return roles_.onBackground; }
    QColor surface() const { return roles_.surface; }
    QColor onSurface() const { return roles_.onSurface; }
    QColor surfaceVariant() const { return roles_.surfaceVariant; }
    QColor onSurfaceVariant() const { return roles_.onSurfaceVariant; }
    QColor surfaceDim() const { return roles_.surfaceDim; }
    QColor surfaceBright() const { return roles_.surfaceBright; }
    QColor surfaceContainerLowest() const { return roles_.surfaceContainerLowest; }
    QColor surfaceContainerLow() const { return roles_.surfaceContainerLow; }
    QColor surfaceContainer() const { return roles_.surfaceContainer; }
    QColor surfaceContainerHigh() const { return roles_.surfaceContainerHigh; }
    QColor surfaceContainerHighest() const { return roles_.surfaceContainerHighest; }
    QColor inverseSurface() const { return roles_.inverseSurface; }
    QColor inverseOnSurface() const { return roles_.inverseOnSurface; }
    QColor outline() const { return roles_.outline; }
    QColor outlineVariant() const { return roles_.outlineVariant; }
    QColor shadow() const { return roles_.shadow; }
    QColor scrim() const { return roles_.scrim; }
    QColor surfaceTint() const { return roles_.surfaceTint; }

    // Constant to QML like the colours: a string changed after the first read would not reach the
    // bindings that already used it.
    QString textFont() const { return textFont_; }
    QString iconFont() const { return iconFont_; }
    QString iconOutlinedFont() const { return iconOutlinedFont_; }

  private:
    // Has no setter. Writing to it later would leave existing QML bindings on the old colours,
    // because a CONSTANT property can't announce a change.
    Roles roles_;
    // The fonts are kept apart from Roles because darkRoles() derives colours only. They belong to
    // the instance, so the static loadFonts() can't fill them in by itself.
    QString textFont_;
    QString iconFont_;
    QString iconOutlinedFont_;
};

} // namespace velkin
