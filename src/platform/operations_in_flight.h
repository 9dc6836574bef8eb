#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velkin {

// The operations started through startReported that have not finished yet, so that the
// program's end can let them finish first. GUI thread only.
class OperationsInFlight : public QObject {
    Q_OBJECT

  public:
    static OperationsInFlight& instance();

    bool empty() const { return running_.empty(); }
    // What each one was started as, oldest first.
    std::vector<std::string> names() const;

    // Held by an operation while it runs.
    class Ticket {
      public:
        Ticket(OperationsInFlight& registry, std::string name);
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

      private:
        OperationsInFlight& registry_;
        std::uint64_t number_;
    };

  signals:
    // The last operation in flight has finished.
    void drained();

  private:
    std::map<std::uint64_t, std::string> running_;
    std::uint64_t nextNumber_ = 0;
};

} // namespace velkin
