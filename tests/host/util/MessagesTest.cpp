/*
 * Tests the message functions, which pass errors, warnings, logs, questions, progress reports and
 * cursor, progress and cancel scopes to whichever Sink is installed. A RecordingSink installed
 * through ScopedSink records each call by kind and text, can script answers and cancels, and
 * checks that pushes and pops pair up. ScopedSink puts the previous sink back when it goes.
 * AdaptiveProgressScope and AdaptiveProgressCounter sit on top, turning a step count into one
 * report per percent.
 */
#include "host/util/AdaptiveProgressScope.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "host/util/Str.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Kinds = std::vector<std::string>;

namespace {

void longOperationThatThrows() {
    // The three scopes push in construction order; the throw unwinds them in reverse, which the
    // recorded kinds confirm.
    ms::CursorScope cursor(ms::WAIT);
    ms::ProgressScope progress;
    ms::CancelScope cancel;
    ms::progress(1, 2);
    throw std::runtime_error("failed half way");
}

}  // namespace

TEST(Messages, ScopesCloseInReverseOrderWhenAnExceptionLeaves) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    EXPECT_THROW(longOperationThatThrows(), std::runtime_error);
    EXPECT_EQ(sink.kinds(),
              (Kinds{"pushCursor", "pushProgress", "pushCancel", "progress", "popCancel", "popProgress", "popCursor"}));
    EXPECT_EQ(sink.texts("pushCursor"), (Kinds{"4"}));
    EXPECT_TRUE(sink.isBalanced());
}

TEST(Messages, FailureMessagesReturnFalseAndLogsReturnTrue) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    bool dontShow = false;
    // Error and warning calls return false whether or not a don't-show flag pointer is given, so a
    // caller can return their result as its failure; the log calls return true.
    EXPECT_FALSE(ms::error("bad cell", false));
    EXPECT_FALSE(ms::warning("w1", false));
    EXPECT_FALSE(ms::warning("w2", nullptr));
    EXPECT_FALSE(ms::warning("w3", &dontShow));
    EXPECT_FALSE(ms::outOfMemory());
    EXPECT_TRUE(ms::messageLog("m"));
    EXPECT_TRUE(ms::errorLog("e"));
    EXPECT_TRUE(ms::warningLog("wl"));
    ms::print("p");
    ms::flushErrorBuffer();
    EXPECT_EQ(sink.lines(), (Kinds{"error: bad cell", "warning: w1", "warning: w2", "warning: w3", "outOfMemory",
                                   "messageLog: m", "errorLog: e", "warningLog: wl", "print: p", "flushErrorBuffer"}));
}

TEST(Messages, ScopedSinkRestoresThePreviousSink) {
    ms::RecordingSink outer;
    ms::RecordingSink inner;
    ms::ScopedSink installOuter(outer);
    {
        ms::ScopedSink installInner(inner);
        ms::messageLog("to inner");
    }
    ms::messageLog("to outer");
    EXPECT_EQ(inner.lines(), (Kinds{"messageLog: to inner"}));
    EXPECT_EQ(outer.lines(), (Kinds{"messageLog: to outer"}));
}

TEST(Messages, QuestionsTakeScriptedAnswersThenTheDefault) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    // Scripted answers are used up one per question, in the order the questions come.
    sink.scriptYes(true);
    sink.scriptAnswer(2);
    sink.scriptAnswer(7);  // no such button: the question's default counts
    EXPECT_TRUE(ms::isYes("Keep the previous facies?"));
    EXPECT_EQ(ms::question("Overwrite?", "&Yes", "Yes to &All", "&No", 0), 2);
    // 7 names no button, so the question's default index 1 is returned.
    EXPECT_EQ(ms::questionWithInfo("Errors found", "details", "Ignore &all", "&OK", 1), 1);
    // Script used up: the question's default button; isYes defaults to "no".
    EXPECT_FALSE(ms::isYes("Again?"));
    EXPECT_EQ(ms::questionWithInfo("Errors", "text", "Ignore &All", "&Ignore", "&Cancel", 2), 2);
    // With the sink's default answer set to 0, isYes now reads yes.
    sink.setDefaultAnswer(0);
    EXPECT_TRUE(ms::isYes("Now?"));
    // All six questions reached the sink, the isYes ones included.
    EXPECT_EQ(sink.count("question"), 6);
}

TEST(Messages, DefaultSinkAnswersWithTheDefaultButtonAndNeverCancels) {
    // setSink returns the sink it replaced; with nullptr installed, the built-in default behaviour
    // answers.
    ms::Sink* previous = ms::setSink(nullptr);
    EXPECT_FALSE(ms::isYes("Continue?"));
    EXPECT_EQ(ms::question("q", "a", "b", "c", 1), 1);
    EXPECT_TRUE(ms::progress(1, 2));
    EXPECT_FALSE(ms::isCancelRequested());
    ms::setSink(previous);
}

TEST(Messages, CancelAfterNProgressReports) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    // The cancel turns on at the second report. That report still returns true; later ones return
    // false until clearCancel.
    sink.cancelAfter(2);
    EXPECT_TRUE(ms::progress(1, 10));
    EXPECT_FALSE(ms::isCancelRequested());
    EXPECT_TRUE(ms::progress("half"));
    EXPECT_TRUE(ms::isCancelRequested());
    EXPECT_FALSE(ms::progressWorking());
    EXPECT_FALSE(ms::progress(3, 10));
    sink.clearCancel();
    EXPECT_TRUE(ms::progress(4, 10));
}

TEST(Messages, UnmatchedPopIsReportedAsUnbalanced) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    ms::pushProgress();
    // One push still open makes the record unbalanced, and so does a pop with nothing open.
    EXPECT_FALSE(sink.isBalanced());
    ms::popProgress();
    EXPECT_TRUE(sink.isBalanced());
    ms::popCancel();
    EXPECT_FALSE(sink.isBalanced());
}

TEST(AdaptiveProgressScope, OpensProgressThenCancelAndReportsEachPercentOnce) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    {
        // 1000 steps at one report per percent gives a report every 10 steps. With the fourth
        // argument true, a cancel scope is pushed after the progress scope. The undefined text
        // adds no progressText entry.
        AdaptiveProgressScope scope(1000, 0.1, 0.0, true, str::undef(), false, false);
        // The scope is not started before its first step.
        EXPECT_FALSE(scope.isStarted());
        for (int i = 0; i < 1000; ++i) EXPECT_TRUE(scope.progress());
        EXPECT_TRUE(scope.isStarted());
        EXPECT_EQ(scope.done(), 1000);
    }
    std::vector<std::string> kinds = sink.kinds();
    ASSERT_EQ(kinds.size(), 104u);  // push, push, 100 reports, pop, pop; the undefined text is not shown
    EXPECT_EQ(kinds.front(), "pushProgress");
    EXPECT_EQ(kinds[1], "pushCancel");
    EXPECT_EQ(kinds[102], "popCancel");
    EXPECT_EQ(kinds.back(), "popProgress");
    std::vector<std::string> reports = sink.texts("progress");
    // The first report comes at 10 of 1000, the first full percent.
    EXPECT_EQ(reports.front(), "10/1000");
    EXPECT_EQ(reports.back(), "1000/1000");
}

// The counter hands its steps over per stride: reports still come at every percent, in order, the steps of an
// unfinished stride reach the count when the counter goes, and a cancel is seen within one stride.
TEST(AdaptiveProgressScope, CounterReportsEveryPercentKeepsItsLastStepsAndSeesACancelWithinAStride) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    constexpr int total = 100037;  // no multiple of the stride or the batch
    {
        AdaptiveProgressScope scope(total, 0.1, 0.0, true, str::undef(), false, false);
        {
            AdaptiveProgressCounter counter(scope);
            // ASSERT stops the loop at the first step that returns false and reports its index.
            for (int i = 0; i < total; ++i) ASSERT_TRUE(counter.progress()) << i;
        }
        // Steps still held in the counter's unfinished stride reach the scope when the counter is
        // destroyed at the end of the inner block, so done equals total.
        EXPECT_EQ(scope.done(), total);
    }
    std::vector<std::string> reports = sink.texts("progress");
    ASSERT_EQ(reports.size(), 100u);
    for (size_t p = 0; p + 1 < reports.size(); ++p)
        EXPECT_EQ(std::stoi(reports[p]) * 100 / total, int(p) + 1) << reports[p];
    EXPECT_EQ(reports.back(), std::to_string(total) + "/" + std::to_string(total));

    AdaptiveProgressScope scope(total, 0.1, 0.0, true, str::undef(), false, false);
    AdaptiveProgressCounter counter(scope);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(counter.progress());
    sink.requestCancel();
    int more = 0;
    while (counter.progress()) ++more;
    // After the cancel, the counter must notice within fewer than STRIDE further steps.
    EXPECT_LT(more, AdaptiveProgressCounter::STRIDE);
    EXPECT_FALSE(counter.progress());  // a cancel once seen stays
}

TEST(AdaptiveProgressScope, ShowsItsTextAndStopsAtACancel) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    // With the fourth argument false, no cancel scope is pushed; the text is shown as soon as the
    // scope is built.
    AdaptiveProgressScope scope(10, 1.0, 0.0, false, "Computing cell heights");
    EXPECT_EQ(sink.texts("progressText"), (Kinds{"Computing cell heights"}));
    EXPECT_EQ(sink.count("pushCancel"), 0);
    EXPECT_TRUE(scope.progress(3));
    sink.requestCancel();
    // The step after requestCancel returns false, and the scope keeps the cancel even after the
    // sink clears it.
    EXPECT_FALSE(scope.progress());
    EXPECT_TRUE(scope.isCancelRequested());
    sink.clearCancel();
    EXPECT_FALSE(scope.progress());  // a cancel once seen stays
}
