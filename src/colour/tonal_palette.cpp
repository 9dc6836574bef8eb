#include "tonal_palette.h"

#include "hct_solver.h"

namespace velkin::colour {

Argb TonalPalette::tone(double tone) const {
    return solveHct(hue, chroma, tone);
}

} // namespace velkin::colour
