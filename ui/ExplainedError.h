#pragma once

#include <stdexcept>
#include <string>

// A failure whose error box adds below its message the system's reason and likely cause.
class ExplainedError : public std::runtime_error {
public:
    ExplainedError(const std::string& what, std::string reason)
        : std::runtime_error(what), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};
