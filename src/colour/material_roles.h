#pragma once

#include "dynamic_colour.h"

// The Material 3 colour roles, each defined by palette, tone, background and contrast.
namespace velkin::colour::roles {

extern const DynamicColour background;
extern const DynamicColour onBackground;
extern const DynamicColour surface;
extern const DynamicColour surfaceDim;
extern const DynamicColour surfaceBright;
extern const DynamicColour surfaceContainerLowest;
extern const DynamicColour surfaceContainerLow;
extern const DynamicColour surfaceContainer;
extern const DynamicColour surfaceContainerHigh;
extern const DynamicColour surfaceContainerHighest;
extern const DynamicColour onSurface;
extern const DynamicColour surfaceVariant;
extern const DynamicColour onSurfaceVariant;
extern const DynamicColour inverseSurface;
extern const DynamicColour inverseOnSurface;
extern const DynamicColour outline;
extern const DynamicColour outlineVariant;
extern const DynamicColour shadow;
extern const DynamicColour scrim;
extern const DynamicColour surfaceTint;
extern const DynamicColour primary;
extern const DynamicColour onPrimary;
extern const DynamicColour primaryContainer;
extern const DynamicColour onPrimaryContainer;
extern const DynamicColour inversePrimary;
extern const DynamicColour secondary;
extern const DynamicColour onSecondary;
extern const DynamicColour secondaryContainer;
extern const DynamicColour onSecondaryContainer;
extern const DynamicColour tertiary;
extern const DynamicColour onTertiary;
extern const DynamicColour tertiaryContainer;
extern const DynamicColour onTertiaryContainer;
extern const DynamicColour error;
extern const DynamicColour onError;
extern const DynamicColour errorContainer;
extern const DynamicColour onErrorContainer;

} // namespace velkin::colour::roles
