#pragma once

// The Material 3 colour roles, once: X(role) for each, in a fixed order. The colour scheme's
// members and their names, the role definitions, the program's QML Theme and the tests are
// all made from this list, so a role added here is everywhere or the build says where not.
// clang-format off
#define VELKIN_COLOUR_ROLES(X)                                                                     \
    X(primary)                                                                                     \
    X(onPrimary)                                                                                   \
    X(primaryContainer)                                                                            \
    X(onPrimaryContainer)                                                                          \
    X(inversePrimary)                                                                              \
    X(secondary)                                                                                   \
    X(onSecondary)                                                                                 \
    X(secondaryContainer)                                                                          \
    X(onSecondaryContainer)                                                                        \
    X(tertiary)                                                                                    \
    X(onTertiary)                                                                                  \
    X(tertiaryContainer)                                                                           \
    X(onTertiaryContainer)                                                                         \
    X(error)                                                                                       \
    X(onError)                                                                                     \
    X(errorContainer)                                                                              \
    X(onErrorContainer)                                                                            \
    X(background)                                                                                  \
    X(onBackground)                                                                                \
    X(surface)                                                                                     \
    X(onSurface)                                                                                   \
    X(surfaceVariant)                                                                              \
    X(onSurfaceVariant)                                                                            \
    X(surfaceDim)                                                                                  \
    X(surfaceBright)                                                                               \
    X(surfaceContainerLowest)                                                                      \
    X(surfaceContainerLow)                                                                         \
    X(surfaceContainer)                                                                            \
    X(surfaceContainerHigh)                                                                        \
    X(surfaceContainerHighest)                                                                     \
    X(inverseSurface)                                                                              \
    X(inverseOnSurface)                                                                            \
    X(outline)                                                                                     \
    X(outlineVariant)                                                                              \
    X(shadow)                                                                                      \
    X(scrim)                                                                                       \
    X(surfaceTint)
// clang-format on
