#pragma once

#include <QCoroTask>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velkin {

// A platform facility failed: the message says what and why (e.g. the file and the reason).
class PlatformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program's one handler for failures that nobody waits for: it writes the operation
// and the reason to standard error and lets the program go on.
void reportUnhandledFailure(std::string_view operation, std::exception_ptr failure);

// Starts a task that nobody waits for; its failure goes to reportUnhandledFailure. Until it
// finishes it counts as in flight (OperationsInFlight), so the program's end waits for it.
void startReported(std::string operation, QCoro::Task<> task);

// The text of a failure, for messages.
std::string describeFailure(std::exception_ptr failure);

} // namespace velkin
