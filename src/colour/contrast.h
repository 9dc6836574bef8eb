#pragma once

// WCAG contrast ratios expressed in tones (L*), and the tones that reach a given ratio.
namespace velkin::colour::contrast {

double ratioOfTones(double toneA, double toneB);

// The tone that is lighter (darker) than `tone` by `ratio`, or -1 when none exists.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);

// As above, but white (black) when the ratio cannot be reached.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

} // namespace velkin::colour::contrast
