/*
 * Maps a driver message-box style to its button set, checks whether an answer is one of a box's
 * buttons, and builds BoxPolicy callables that pick an answer for each box. Every policy here
 * falls back to safeAnswer, so a box is never given a consenting answer unless one was asked for
 * explicitly.
 */
#include "session/boxes.h"

#include <deque>

namespace zmkhost {

BoxButtons boxButtonsOfStyle(std::uint32_t style) {
    // Only the low nibble counts and values above 5 become Ok: style 0x34 gives 4 (YesNo), 0x36
    // gives 6 and so Ok.
    const std::uint32_t buttons = style & 0xFu;
    return buttons <= 5 ? static_cast<BoxButtons>(buttons) : BoxButtons::Ok;
}

bool boxHasButton(BoxButtons buttons, BoxAnswer answer) {
    switch (buttons) {
    case BoxButtons::Ok:
        return answer == BoxAnswer::Ok;
    case BoxButtons::OkCancel:
        return answer == BoxAnswer::Ok || answer == BoxAnswer::Cancel;
    case BoxButtons::AbortRetryIgnore:
        return answer == BoxAnswer::Abort || answer == BoxAnswer::Retry || answer == BoxAnswer::Ignore;
    case BoxButtons::YesNoCancel:
        return answer == BoxAnswer::Yes || answer == BoxAnswer::No || answer == BoxAnswer::Cancel;
    case BoxButtons::YesNo:
        return answer == BoxAnswer::Yes || answer == BoxAnswer::No;
    case BoxButtons::RetryCancel:
        return answer == BoxAnswer::Retry || answer == BoxAnswer::Cancel;
    }
    // Reached only for a BoxButtons value outside the six enumerators, which a cast can produce.
    return false;
}

BoxAnswer safeAnswer(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::Ok:
        return BoxAnswer::Ok;
    case BoxButtons::YesNo:
        return BoxAnswer::No;
    case BoxButtons::AbortRetryIgnore:
        return BoxAnswer::Abort;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
    case BoxButtons::RetryCancel:
        return BoxAnswer::Cancel;
    }
    // Reached only for an out-of-range BoxButtons value.
    return BoxAnswer::Ok;
}

const char* answerName(BoxAnswer answer) {
    switch (answer) {
    case BoxAnswer::Ok:
        return "OK";
    case BoxAnswer::Cancel:
        return "Cancel";
    case BoxAnswer::Abort:
        return "Abort";
    case BoxAnswer::Retry:
        return "Retry";
    case BoxAnswer::Ignore:
        return "Ignore";
    case BoxAnswer::Yes:
        return "Yes";
    case BoxAnswer::No:
        return "No";
    }
    return "?";
}

BoxPolicy answerSafely() {
    return [](const BoxRequest& request) { return safeAnswer(request.buttons); };
}

BoxPolicy answerQuestionsWith(BoxAnswer answer) {
    return [answer](const BoxRequest& request) {
        // For example, with Yes on a YesNoCancel box the answer is Yes, but on an Ok box it is Ok.
        return boxHasButton(request.buttons, answer) ? answer : safeAnswer(request.buttons);
    };
}

BoxPolicy scriptedAnswers(std::vector<BoxAnswer> answers, BoxPolicy then) {
    // The deque sits behind a shared_ptr so that every copy of the returned std::function consumes
    // the same queue, and an answer is never replayed by a copy.
    auto queue = std::make_shared<std::deque<BoxAnswer>>(answers.begin(), answers.end());
    return [queue, then = std::move(then)](const BoxRequest& request) {
        // Scripted answers are handed back without checking them against the box's buttons.
        if (!queue->empty()) {
            const BoxAnswer answer = queue->front();
            queue->pop_front();
            return answer;
        }
        // An empty `then` falls back to the safe answer.
        return then ? then(request) : safeAnswer(request.buttons);
    };
}

} // namespace zmkhost
