#pragma once

#include "colour/colour_roles.h"
#include "colour/dynamic_colour.h"

// The Material 3 colour roles, each defined by palette, tone, background and contrast.
namespace velkin::colour::roles {

#define VELKIN_ROLE_DECLARATION(role) extern const DynamicColour role;
VELKIN_COLOUR_ROLES(VELKIN_ROLE_DECLARATION)
#undef VELKIN_ROLE_DECLARATION

} // namespace velkin::colour::roles
