#pragma once
// What a run tells the operator, on the console: one progress line per measured feature, operator
// texts, echoed outputs, warnings and the reason a run stopped.

#include "dmis/machine.h"

#include <cstdio>

namespace vav1host {

class ConsoleObserver final : public dmis::Observer {
public:
    explicit ConsoleObserver(std::FILE* out) : out_(out) {}
    void message(dmis::MessageKind kind, const std::string& text) override;
    int errors() const { return errors_; }

private:
    std::FILE* out_;
    int errors_ = 0;
};

} // namespace vav1host
