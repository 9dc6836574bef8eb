#pragma once

#include "platform/preferences_store.h"

#include <QString>

namespace velkin {

// What the window says about a trouble of the preferences store, such as "Changes can't be
// saved: the disk is full"; empty for none.
QString storeTroubleText(const StoreTrouble& trouble);

} // namespace velkin
