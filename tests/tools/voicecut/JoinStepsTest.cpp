#include "JoinSteps.h"

#include <gtest/gtest.h>

// Three files: 0 (the word for now) before 1 and 2 (two hours), 1 and 2 before
// 3 (the word for hours). Each case is a fault the levels would carry into
// every announcement.
TEST(JoinStepsTest, EdgesMoveWhereTheyStrayFromTheirLevelAndTheSteps)
{
    const std::vector<JoinSteps::Change> none(4);

    // Every step as in the sentences and every edge at its level: nothing moves.
    const std::vector<JoinSteps::Join> fine = {{0, 1, 2, 2}, {0, 2, -1, -1}, {1, 3, 0, 0}, {2, 3, 3, 3}};
    for (const JoinSteps::Change& c : JoinSteps::Solve(fine, none, 6)) {
        EXPECT_EQ(c.start, 0);
        EXPECT_EQ(c.end, 0);
    }

    // File 0 ends 4 dB too loud against both hours, and its own level in the
    // sentences says so: its end comes down, the hours' starts stay.
    const std::vector<JoinSteps::Join> loudEnd = {{0, 1, -2, 2}, {0, 2, -5, -1}, {1, 3, 0, 0}, {2, 3, 3, 3}};
    std::vector<JoinSteps::Change> anchors(4);
    anchors[0].end = -4;
    const std::vector<JoinSteps::Change> mended = JoinSteps::Solve(loudEnd, anchors, 6);
    EXPECT_NEAR(mended[0].end, -4, 0.2);
    EXPECT_NEAR(mended[1].start, 0, 0.2);
    EXPECT_NEAR(mended[2].start, 0, 0.2);
    EXPECT_NEAR(JoinSteps::MeanMiss(loudEnd, mended), 0, 0.2);
    EXPECT_NEAR(JoinSteps::MeanMiss(loudEnd, none), 2, 1e-9);

    // With no level to go by, a step is mended from both sides, within the bound.
    const std::vector<JoinSteps::Join> farApart = {{0, 1, -30, 0}};
    const std::vector<JoinSteps::Change> bounded = JoinSteps::Solve(farApart, std::vector<JoinSteps::Change>(2), 6);
    EXPECT_GT(bounded[1].start, 0);
    EXPECT_LT(bounded[0].end, 0);
    EXPECT_LE(bounded[1].start, 6);
    EXPECT_GE(bounded[0].end, -6);
}
