/*
 * Solves the palette's fixed hue and chroma afresh at each requested tone.
 */
#include "colour/tonal_palette.h"

#include "colour/hct_solver.h"

namespace velkin::colour {

Argb TonalPalette::tone(double tone) const {
    return solveHct(hue, chroma, tone);
}

} // namespace velkin::colour
