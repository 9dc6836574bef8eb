/*
 * Turns the single seed colour into the full set of dark roles that QML reads through Theme. The
 * scheme function yields packed integer colours, and darkRoles() copies them field by field into
 * QColors of the same names.
 */
#include "colour_scheme.h"
#include "theme.h"

namespace velkin {

namespace {
// Packed as 0xAARRGGBB: alpha is FF, and red, green and blue are 93, 64 and 55. The comment on
// Theme quotes this value, so change both together.
constexpr std::uint32_t seedColour = 0xFF5D4037;
} // namespace

Theme::Roles Theme::darkRoles() {
    // The scheme is computed anew at each call, so a caller that needs several roles should keep
    // the returned value.
    const ColourScheme s = darkTonalSpotScheme(seedColour);
    Roles r;
    // fromRgba keeps the alpha byte, while the QColor constructor taking a QRgb would ignore it
    // and make the colour opaque. A scheme value of 0x005D4037 would therefore come out fully
    // transparent here. All fields share one type, so the compiler can't notice two swapped names.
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

} // namespace velkin
