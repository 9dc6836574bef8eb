#include "theme.h"

#ifdef VELKIN_HAVE_COLOUR
#include "colour_scheme.h"
#endif

namespace velkin {

namespace {
constexpr std::uint32_t seedColour = 0xFF5D4037;
} // namespace

#ifdef VELKIN_HAVE_COLOUR
Theme::Roles Theme::darkRoles() {
    const ColourScheme s = darkTonalSpotScheme(seedColour);
    Roles r;
    r.primary = QColor::fromRgba(s.primary);
    r.onPrimary = QColor::fromRgba(s.onPrimary);
    r.primaryContainer = QColor::fromRgba(s.primaryContainer);
    r.onPrimaryContainer = QColor::fromRgba(s.onPrimaryContainer);
    r.inversePrimary = QColor::fromRgba(s.inversePrimary);
    r.secondary = QColor::fromRgba(s.secondary);
    r.onSecondary = QColor::fromRgba(s.onSecondary);
    r.secondaryContainer = QColor::fromRgba(s.secondaryContainer);
    r.onSecondaryContainer = QColor::fromRgba(s.onSecondaryContainer);
    r.tertiary = QColor::fromRgba(s.tertiary);
    r.onTertiary = QColor::fromRgba(s.onTertiary);
    r.tertiaryContainer = QColor::fromRgba(s.tertiaryContainer);
    r.onTertiaryContainer = QColor::fromRgba(s.onTertiaryContainer);
    r.error = QColor::fromRgba(s.error);
    r.onError = QColor::fromRgba(s.onError);
    r.errorContainer = QColor::fromRgba(s.errorContainer);
    r.onErrorContainer = QColor::fromRgba(s.onErrorContainer);
    r.background = QColor::fromRgba(s.background);
    r.onBackground = QColor::fromRgba(s.onBackground);
    r.surface = QColor::fromRgba(s.surface);
    r.onSurface = QColor::fromRgba(s.onSurface);
    r.surfaceVariant = QColor::fromRgba(s.surfaceVariant);
    r.onSurfaceVariant = QColor::fromRgba(s.onSurfaceVariant);
    r.surfaceDim = QColor::fromRgba(s.surfaceDim);
    r.surfaceBright = QColor::fromRgba(s.surfaceBright);
    r.surfaceContainerLowest = QColor::fromRgba(s.surfaceContainerLowest);
    r.surfaceContainerLow = QColor::fromRgba(s.surfaceContainerLow);
    r.surfaceContainer = QColor::fromRgba(s.surfaceContainer);
    r.surfaceContainerHigh = QColor::fromRgba(s.surfaceContainerHigh);
    r.surfaceContainerHighest = QColor::fromRgba(s.surfaceContainerHighest);
    r.inverseSurface = QColor::fromRgba(s.inverseSurface);
    r.inverseOnSurface = QColor::fromRgba(s.inverseOnSurface);
    r.outline = QColor::fromRgba(s.outline);
    r.outlineVariant = QColor::fromRgba(s.outlineVariant);
    r.shadow = QColor::fromRgba(s.shadow);
    r.scrim = QColor::fromRgba(s.scrim);
    r.surfaceTint = QColor::fromRgba(s.surfaceTint);
    return r;
}
#else
// TODO(colour): until the colour library is built, fixed values close to the dark
// tonal-spot scheme of the seed.
Theme::Roles Theme::darkRoles() {
    static_cast<void>(seedColour);
    Roles r;
    r.primary = QColor::fromRgba(0xFFE7BDB2);
    r.onPrimary = QColor::fromRgba(0xFF442A22);
    r.primaryContainer = QColor::fromRgba(0xFF5D4037);
    r.onPrimaryContainer = QColor::fromRgba(0xFFFFDBD1);
    r.inversePrimary = QColor::fromRgba(0xFF775750);
    r.secondary = QColor::fromRgba(0xFFE7BDB2);
    r.onSecondary = QColor::fromRgba(0xFF442A22);
    r.secondaryContainer = QColor::fromRgba(0xFF5D4037);
    r.onSecondaryContainer = QColor::fromRgba(0xFFFFDBD1);
    r.tertiary = QColor::fromRgba(0xFFD8C58D);
    r.onTertiary = QColor::fromRgba(0xFF3B2F05);
    r.tertiaryContainer = QColor::fromRgba(0xFF534619);
    r.onTertiaryContainer = QColor::fromRgba(0xFFF5E1A7);
    r.error = QColor::fromRgba(0xFFFFB4AB);
    r.onError = QColor::fromRgba(0xFF690005);
    r.errorContainer = QColor::fromRgba(0xFF93000A);
    r.onErrorContainer = QColor::fromRgba(0xFFFFDAD6);
    r.background = QColor::fromRgba(0xFF1A110F);
    r.onBackground = QColor::fromRgba(0xFFF1DFDA);
    r.surface = QColor::fromRgba(0xFF1A110F);
    r.onSurface = QColor::fromRgba(0xFFF1DFDA);
    r.surfaceVariant = QColor::fromRgba(0xFF534341);
    r.onSurfaceVariant = QColor::fromRgba(0xFFD8C2BE);
    r.surfaceDim = QColor::fromRgba(0xFF1A110F);
    r.surfaceBright = QColor::fromRgba(0xFF423734);
    r.surfaceContainerLowest = QColor::fromRgba(0xFF140C0A);
    r.surfaceContainerLow = QColor::fromRgba(0xFF231917);
    r.surfaceContainer = QColor::fromRgba(0xFF271D1B);
    r.surfaceContainerHigh = QColor::fromRgba(0xFF322826);
    r.surfaceContainerHighest = QColor::fromRgba(0xFF3D3230);
    r.inverseSurface = QColor::fromRgba(0xFFF1DFDA);
    r.inverseOnSurface = QColor::fromRgba(0xFF392E2C);
    r.outline = QColor::fromRgba(0xFFA08C89);
    r.outlineVariant = QColor::fromRgba(0xFF534341);
    r.shadow = QColor::fromRgba(0xFF000000);
    r.scrim = QColor::fromRgba(0xFF000000);
    r.surfaceTint = QColor::fromRgba(0xFFE7BDB2);
    return r;
}
#endif

} // namespace velkin
