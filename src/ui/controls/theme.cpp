#include "ui/controls/theme.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace velkin {

namespace {

// Adds a font packed into the module and gives its family; the fallback keeps text visible
// (as plain letters) should a font ever fail to load.
QString loadFamily(const QString& resource, const QString& fallback) {
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qWarning("Cannot load the font %s", qPrintable(resource));
        return fallback;
    }
    return families.front();
}

struct Fonts {
    QString text;
    QString icons;
    QString iconsOutlined;
};

const Fonts& fonts() {
    static const Fonts loaded = [] {
        Fonts f;
        f.text = loadFamily(QStringLiteral(":/Velkin/fonts/Roboto-Regular.ttf"),
                            QStringLiteral("Roboto"));
        loadFamily(QStringLiteral(":/Velkin/fonts/Roboto-Medium.ttf"), f.text);
        f.icons = loadFamily(QStringLiteral(":/Velkin/fonts/VelkinIcons.ttf"),
                             QStringLiteral("Velkin Icons"));
        f.iconsOutlined = loadFamily(QStringLiteral(":/Velkin/fonts/VelkinIconsOutlined.ttf"),
                                     QStringLiteral("Velkin Icons Outlined"));
        return f;
    }();
    return loaded;
}

} // namespace

void Theme::loadFonts() {
    // Text that names no family would otherwise load the system's default font as well.
    QGuiApplication::setFont(QFont(fonts().text));
}

Theme::Theme(QObject* parent) : QObject(parent), scheme_(darkTonalSpotScheme(tokens::kSeedColour)) {
    const Fonts& f = fonts();
    textFont_ = f.text;
    iconFont_ = f.icons;
    iconOutlinedFont_ = f.iconsOutlined;
}

} // namespace velkin
