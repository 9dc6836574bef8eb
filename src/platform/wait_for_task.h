#pragma once

#include <QCoroTask>

namespace velkin {

// Runs the GUI event loop until `task` has finished, then rethrows its failure if it had
// one. (QCoro::waitFor loses a failure and then never returns.)
void waitForTask(QCoro::Task<> task);

} // namespace velkin
