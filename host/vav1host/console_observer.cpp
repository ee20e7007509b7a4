/*
 * Writes each interpreter message to the given stream with a prefix chosen by its kind. It flushes
 * after every line so the console keeps pace with the run, and it counts error messages for
 * errors().
 */
#include "console_observer.h"

namespace vav1host {

void ConsoleObserver::message(dmis::MessageKind kind, const std::string& text) {
    const char* prefix = "";
    switch (kind) {
    case dmis::MessageKind::Progress:
        prefix = "  ";
        break;
    case dmis::MessageKind::Operator:
        prefix = "  OPERATOR: ";
        break;
    case dmis::MessageKind::Output:
        prefix = "    | ";
        break;
    case dmis::MessageKind::Warning:
        prefix = "  warning: ";
        break;
    case dmis::MessageKind::Error:
        prefix = "  ERROR: ";
        ++errors_;
        break;
    }
    std::fprintf(out_, "%s%s\n", prefix, text.c_str());
    std::fflush(out_);
}

} // namespace vav1host
