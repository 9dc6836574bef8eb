#pragma once

#include "catalog/catalog_query.h"
#include "catalog/sound_catalog.h"

#include <QString>

namespace velkin {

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
