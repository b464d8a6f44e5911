#pragma once
// Internal faults: a broken invariant, or a value that must exist and does not.
// Engine code throws `Fault`; the binding layer turns it into the panic exception.
#include <source_location>
#include <stdexcept>
#include <string>

namespace vuzad {

class Fault : public std::runtime_error {
public:
    Fault(const std::string& message, std::source_location where) : std::runtime_error(message), where_(where) {}
    const std::source_location& where() const noexcept { return where_; }

private:
    std::source_location where_;
};

[[noreturn]] inline void fault(std::string message, std::source_location where = std::source_location::current()) {
    throw Fault(std::move(message), where);
}

}  // namespace vuzad
