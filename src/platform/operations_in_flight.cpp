/*
 * Keeps running operations in a map under rising numbers, so two with the same name stay apart and
 * names come out oldest first.
 */
#include "platform/operations_in_flight.h"

namespace velkin {

OperationsInFlight& OperationsInFlight::instance() {
    static OperationsInFlight registry;
    return registry;
}

std::vector<std::string> OperationsInFlight::names() const {
    std::vector<std::string> names;
    for (const auto& [number, name] : running_) {
        names.push_back(name);
    }
    return names;
}

OperationsInFlight::Ticket::Ticket(OperationsInFlight& registry, std::string name)
    : registry_(registry), number_(registry.nextNumber_++) {
    registry_.running_.emplace(number_, std::move(name));
}

OperationsInFlight::Ticket::~Ticket() {
    // Erased before the signal, so a slot on drained() already finds empty() true.
    registry_.running_.erase(number_);
    if (registry_.running_.empty()) {
        emit registry_.drained();
    }
}

} // namespace velkin
