/*
 * Pairs CAM16 hue and chroma with L* as tone; colours built by from are measured again after
 * solving.
 */
#include "colour/hct.h"

#include "colour/cam16.h"
#include "colour/hct_solver.h"

namespace velkin::colour {

Hct Hct::fromArgb(Argb argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    return {cam.hue, cam.chroma, lstarFromArgb(argb), argb};
}

Hct Hct::from(double hue, double chroma, double tone) {
    return fromArgb(solveHct(hue, chroma, tone));
}

} // namespace velkin::colour
