#pragma once

#include "colour/colour_roles.h"
#include "colour/colour_scheme.h"
#include "ui/controls/theme_tokens.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Each role and token as a constant property of its own name, for QML.
#define VELKIN_THEME_ROLE_PROPERTY(role) Q_PROPERTY(QColor role READ role CONSTANT)
#define VELKIN_THEME_COLOUR_PROPERTY(name, colour) Q_PROPERTY(QColor name READ name CONSTANT)
#define VELKIN_THEME_SIZE_PROPERTY(name, pixels) Q_PROPERTY(int name READ name CONSTANT)

namespace velkin {

// The dark Material 3 colour roles of the whole program (tonal spot, from the seed colour),
// the program's own colour, type and spacing tokens, and its fonts. The board themes are
// background images and never touch these.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    VELKIN_COLOUR_ROLES(VELKIN_THEME_ROLE_PROPERTY)
    VELKIN_COLOUR_TOKENS(VELKIN_THEME_COLOUR_PROPERTY)
    VELKIN_TYPE_TOKENS(VELKIN_THEME_SIZE_PROPERTY)
    VELKIN_SPACING_TOKENS(VELKIN_THEME_SIZE_PROPERTY)

    Q_PROPERTY(QString textFont READ textFont CONSTANT)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(QString iconOutlinedFont READ iconOutlinedFont CONSTANT)

  public:
    explicit Theme(QObject* parent = nullptr);

    // Adds the program's fonts and makes its text font the default of every text. Before the
    // first window: each font added afterwards makes every window lay its text out again.
    static void loadFonts();

    QString textFont() const { return textFont_; }
    QString iconFont() const { return iconFont_; }
    QString iconOutlinedFont() const { return iconOutlinedFont_; }

    // clang-format off
#define VELKIN_THEME_ROLE_GETTER(role) \
    QColor role() const { return QColor::fromRgba(scheme_.role); }
    VELKIN_COLOUR_ROLES(VELKIN_THEME_ROLE_GETTER)
#undef VELKIN_THEME_ROLE_GETTER

#define VELKIN_THEME_COLOUR_GETTER(name, colour) \
    static QColor name() { using namespace tokens; return colour; }
    VELKIN_COLOUR_TOKENS(VELKIN_THEME_COLOUR_GETTER)
#undef VELKIN_THEME_COLOUR_GETTER

#define VELKIN_THEME_SIZE_GETTER(name, pixels) \
    static int name() { return pixels; }
    VELKIN_TYPE_TOKENS(VELKIN_THEME_SIZE_GETTER)
    VELKIN_SPACING_TOKENS(VELKIN_THEME_SIZE_GETTER)
#undef VELKIN_THEME_SIZE_GETTER
    // clang-format on

  private:
    ColourScheme scheme_;
    QString textFont_;
    QString iconFont_;
    QString iconOutlinedFont_;
};

} // namespace velkin
