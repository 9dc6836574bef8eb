#pragma once

#include <QString>

namespace velkin {

// Writes a short loop for every catalog sound under `baseDir`, at the catalog's asset path
// and in the format its name says, so that every decoder the assets need still runs while
// each load costs a fraction of a real asset's. Rates and channel counts vary, so some
// loads resample. Throws naming the file that could not be opened for writing, or the
// extension that has no format.
void writeFixtureAssets(const QString& baseDir);

} // namespace velkin
