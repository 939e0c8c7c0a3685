/*
 * Checks the sequencer's data model: pattern names from an index, the defaults of a new sequence,
 * how a track's length is clamped when played, and a step's fixed-size list of parameter locks.
 */
#include <gtest/gtest.h>

#include "sequencer/Pattern.h"

using namespace tavi;

TEST (Pattern, NamesRunFromA01ToH16AndClampOutsideThat)
{
    // Sixteen patterns a letter: index 16 is B01 and 127, the last of eight letters × 16, is H16;
    // -5 and 300 clamp to the two ends.
    const std::pair<int, const char*> cases[] = { { 0, "A01" }, { 15, "A16" }, { 16, "B01" }, { 127, "H16" }, { -5, "A01" }, { 300, "H16" } };
    for (const auto& [index, name] : cases)
        EXPECT_EQ (patternName (index), juce::String (name)) << index;
}

TEST (Pattern, ANewSequenceHoldsEightSixteenStepTracksOfEmptyMiddleCSteps)
{
    const SeqData seq;
    for (const auto& track : seq.tracks)
    {
        EXPECT_EQ (track.length, 16);
        EXPECT_EQ (track.scale, 1);
        EXPECT_EQ (track.on, 1);
        for (const auto& step : track.steps)
        {
            EXPECT_TRUE (step.isEmpty());
            EXPECT_EQ (step.notes[0], 60);
            EXPECT_EQ (step.notes[1], -1);
            EXPECT_EQ (step.velocity, 100);
            EXPECT_EQ (step.chance, 100);
            EXPECT_FLOAT_EQ (step.length, 1.0f);
            EXPECT_EQ (step.lockCount, 0);
        }
    }
}

TEST (Pattern, TrackLengthsOutsideTheRangePlayAsOneOrAHundredAndTwentyEightSteps)
{
    Track track;
    // Lengths below 1 play as one step and above 128 as 128; 12 lies inside the range and plays
    // unchanged.
    const std::pair<int, int> cases[] = { { 0, 1 }, { -3, 1 }, { 12, 12 }, { 500, 128 } };
    for (const auto& [length, played] : cases)
    {
        track.length = length;
        EXPECT_EQ (track.playedLength(), played) << length;
    }
}

TEST (Pattern, LocksAreReplacedInPlaceAppendedUpToFortyEightAndRemovedInOrder)
{
    Step step;
    // Fills every one of the kMaxLocks slots, parameter p landing in slot p.
    for (int p = 0; p < kMaxLocks; ++p)
        ASSERT_TRUE (step.setLock (p, (float) p));

    EXPECT_FALSE (step.setLock (100, 1.0f)); // a 49th parameter is dropped
    EXPECT_EQ (step.lockCount, kMaxLocks);
    EXPECT_EQ (step.findLock (100), -1);

    EXPECT_TRUE (step.setLock (7, 70.0f)); // an existing one only changes its value
    EXPECT_EQ (step.lockCount, kMaxLocks);
    // Parameter 7 sits in slot 7, and replacing its value keeps it there.
    EXPECT_EQ (step.findLock (7), 7);
    EXPECT_FLOAT_EQ (step.lockValue[7], 70.0f);

    Step three;
    three.setLock (10, 1.0f);
    three.setLock (20, 2.0f);
    three.setLock (30, 3.0f);
    // Removing parameter 10 shifts 20 and 30 down one slot, in order and with their values; a
    // second removal finds nothing and returns false.
    EXPECT_TRUE (three.removeLock (10));
    EXPECT_FALSE (three.removeLock (10));
    ASSERT_EQ (three.lockCount, 2);
    EXPECT_EQ (three.lockParam[0], 20);
    EXPECT_EQ (three.lockParam[1], 30);
    EXPECT_FLOAT_EQ (three.lockValue[0], 2.0f);
    EXPECT_FLOAT_EQ (three.lockValue[1], 3.0f);
}
