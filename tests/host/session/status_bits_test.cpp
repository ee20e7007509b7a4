// How the session reads the axis status word at the end of a move, and its box policies.

#include "session/boxes.h"
#include "session/status_bits.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace zmkhost;
namespace st = zmkhost::status;

// Braces fill each MoveEnd positionally: the status word, the word read by mot_GetErrorStatus,
// then three flags that the case names tie to a touch move, a point received and servos lost; an
// empty expectation means the move ended successfully.
TEST(MoveEnd, TheWordAtTheEndOfAMoveGivesSuccessOrTheErrorThatEndedIt) {
    // The word of a move that finished normally; each case adds its fault bits to it, except
    // "servos lost", which leaves out servosEngaged.
    const std::uint32_t ended = st::servosEngaged | st::stopped;
    const struct Case {
        const char* name;
        st::MoveEnd end;
        std::optional<ErrorKind> expected;
    } cases[] = {
        {"positioning move ended", {ended, 0, false, false, false}, std::nullopt},
        {"touch move with its point", {ended, 0, true, true, false}, std::nullopt},
        {"touch move without a point", {ended, 0, true, false, false}, ErrorKind::NoTouch},
        {"touch move without a point, NoDPError bit",
         {ended | st::noMeasuredPoint, 0, true, false, false},
         ErrorKind::NoTouch},
        {"deflection in a positioning move",
         {ended | st::probeDeflected, 0, false, false, false},
         ErrorKind::Collision},
        {"deflection read by mot_GetErrorStatus",
         {ended, st::probeDeflected, false, false, false},
         ErrorKind::Collision},
        {"end flag 0x04", {ended | st::endFlag04, 0, true, true, false}, ErrorKind::AbnormalMoveEnd},
        {"end flag 0x20", {ended | st::endFlag20, 0, false, false, false}, ErrorKind::AbnormalMoveEnd},
        {"emergency stop",
         {ended | st::fatalFault | st::emergencyStop, 0, true, true, false},
         ErrorKind::EmergencyStop},
        {"air pressure",
         {ended | st::fatalFault | st::airPressureLow, 0, false, false, false},
         ErrorKind::MachineFault},
        {"servos lost", {st::stopped, 0, false, false, true}, ErrorKind::MachineFault},
        {"emergency stop before deflection",
         {ended | st::fatalFault | st::emergencyStop | st::probeDeflected, 0, false, false, false},
         ErrorKind::EmergencyStop},
        {"collision before no touch",
         {ended | st::probeDeflected, 0, true, false, false},
         ErrorKind::Collision},
    };
    // The last two cases fix the precedence: an emergency stop outranks a deflection, and a
    // collision outranks a missing touch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = st::classifyMoveEnd(c.end);
        // ASSERT rather than EXPECT, because the lines below dereference both the result and the
        // expectation.
        ASSERT_EQ(error.has_value(), c.expected.has_value());
        if (error) {
            EXPECT_EQ(error->kind, *c.expected);
            // The error carries the OR of both words, so a deflection seen only by the error query
            // still shows in the reported word.
            EXPECT_EQ(error->statusWord, c.end.word | c.end.errorWord);
            EXPECT_FALSE(error->message.empty());
        }
    }
}

// faultIn gives nothing for a word without a fatal fault; with the fatal bit it names the detail
// bit, or crash switch or controller error when no detail bit is set.
TEST(MoveEnd, FaultTextsNameTheFault) {
    EXPECT_FALSE(st::faultIn(st::servosEngaged | st::stopped).has_value());
    EXPECT_EQ(st::faultIn(st::fatalFault | st::airPressureLow)->message,
              "The machine reports a fatal fault (air pressure low).");
    EXPECT_EQ(st::faultIn(st::fatalFault | st::scalesError)->message,
              "The machine reports a fatal fault (scales error).");
    EXPECT_EQ(st::faultIn(st::fatalFault)->message,
              "The machine reports a fatal fault (crash switch or controller error).");
    // hex pads to eight digits, and describe names each set bit of the word.
    EXPECT_EQ(st::hex(0x2006), "00002006");
    EXPECT_EQ(st::describe(0x2006), "servos engaged, motion stopped, emergency stop");
    // The free describe joins the kind, the message and the eight-digit status word.
    EXPECT_EQ(describe(Error{ErrorKind::NoTouch, "No touch.", 0x6}),
              "no touch: No touch. (status word 00000006)");
}

// answerSafely answers Ok to plain boxes and the refusing button otherwise; answerQuestionsWith
// changes only the Yes/No boxes.
TEST(BoxPolicies, AnswerAsDocumented) {
    const BoxRequest warning{"Nelm UCC Interface", "UCC initialized", BoxButtons::Ok};
    const BoxRequest question{"Nelm UCC Interface", "retry?", BoxButtons::YesNo};
    const BoxRequest okCancel{"c", "t", BoxButtons::OkCancel};
    EXPECT_EQ(answerSafely()(warning), BoxAnswer::Ok);
    EXPECT_EQ(answerSafely()(question), BoxAnswer::No);
    EXPECT_EQ(answerSafely()(okCancel), BoxAnswer::Cancel);
    EXPECT_EQ(answerQuestionsWith(BoxAnswer::Yes)(question), BoxAnswer::Yes);
    EXPECT_EQ(answerQuestionsWith(BoxAnswer::Yes)(warning), BoxAnswer::Ok);
    EXPECT_EQ(answerQuestionsWith(BoxAnswer::Yes)(okCancel), BoxAnswer::Cancel);
    // Scripted answers are handed out in order, then the safe answers take over.
    auto scripted = scriptedAnswers({BoxAnswer::Yes, BoxAnswer::Ok});
    EXPECT_EQ(scripted(question), BoxAnswer::Yes);
    EXPECT_EQ(scripted(warning), BoxAnswer::Ok);
    EXPECT_EQ(scripted(question), BoxAnswer::No); // then the safe answers
    // A style naming no known button set falls back to Ok.
    EXPECT_EQ(boxButtonsOfStyle(0x40034), BoxButtons::YesNo);
    EXPECT_EQ(boxButtonsOfStyle(0x40030), BoxButtons::Ok);
    EXPECT_EQ(boxButtonsOfStyle(0x9), BoxButtons::Ok); // no such button set
    EXPECT_FALSE(boxHasButton(BoxButtons::YesNo, BoxAnswer::Ok));
    EXPECT_TRUE(boxHasButton(BoxButtons::RetryCancel, BoxAnswer::Retry));
}

} // namespace
