#pragma once
// The driver's message boxes as the session sees them, and the policies that answer them. The driver
// shows warnings (an OK button) and asks questions (Yes/No, e.g. whether to retry the start-up); a host
// running unattended must answer each one, and must be able to say afterwards what was shown and how it
// was answered.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zmkhost {

// The buttons of a box (the low four bits of a Win32 MessageBox style).
enum class BoxButtons : std::uint32_t {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
};

// The button pressed (the Win32 button ids).
enum class BoxAnswer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct BoxRequest {
    std::string caption;
    std::string text;
    BoxButtons buttons = BoxButtons::Ok;
};

struct BoxRecord {
    BoxRequest request;
    BoxAnswer answer = BoxAnswer::Ok;
};

// Decides the answer to one box. Called inside the driver call that shows the box, on the session's
// thread: it must not call the driver or the session. An answer that is not a button of the box, or an
// exception, counts as the box's safe button.
using BoxPolicy = std::function<BoxAnswer(const BoxRequest&)>;

BoxButtons boxButtonsOfStyle(std::uint32_t style);
bool boxHasButton(BoxButtons buttons, BoxAnswer answer);
// The answer that consents to nothing: OK for a plain warning, otherwise No, Cancel or Abort.
BoxAnswer safeAnswer(BoxButtons buttons);
const char* answerName(BoxAnswer answer);

// OK to warnings, the safe answer (No) to every question: an unattended host never agrees to anything.
BoxPolicy answerSafely();
// OK to warnings, `answer` to every question that offers it (the safe answer to others).
BoxPolicy answerQuestionsWith(BoxAnswer answer);
// The answers in order, one per box (whatever it is); after them `then` decides.
BoxPolicy scriptedAnswers(std::vector<BoxAnswer> answers, BoxPolicy then = answerSafely());

} // namespace zmkhost
