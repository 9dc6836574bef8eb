#pragma once

#include "sound_catalog.h"

#include <QString>
#include <string_view>

namespace velkin {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// How a glyph's style is named to QML's Glyph item.
inline QString glyphStyleName(GlyphStyle style) {
    switch (style) {
    case GlyphStyle::Outlined:
        return QStringLiteral("outlined");
    case GlyphStyle::Vector:
        return QStringLiteral("vector");
    case GlyphStyle::Filled:
        break;
    }
    return QStringLiteral("filled");
}

} // namespace velkin
