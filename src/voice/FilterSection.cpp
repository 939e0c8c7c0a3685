/*
 * Runs one voice's two stereo ladder pairs, A and B, either in parallel and blended or in series
 * with A feeding B, from the settings its control computed for the current host sample. process()
 * does one sub-sample of one section directly. writeLane() copies a host sample's coefficients and
 * gains into a lane step, and runLanes() moves each used section's ladder state into the shared
 * kernel state and back. writeLane() must follow update() so that the settings and the change flag
 * are current.
 */
#include "FilterSection.h"

#include <utility>

namespace tavi
{

void FilterSection::prepare (float sampleRate) noexcept
{
    for (auto& f : filters)
        f.prepare (sampleRate);
    // The control's prepare() sets its change flag, so the next writeLane() recomputes the
    // coefficients that Filter::prepare() just zeroed.
    sectionControl.prepare();
}

void FilterSection::reset() noexcept
{
    // Only the ladder states are cleared; the settings, caches and coefficients stay.
    for (auto& f : filters)
        f.reset();
}

void FilterSection::process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    const auto& a = sectionControl.getSettingsA();
    const auto& b = sectionControl.getSettingsB();
    const bool serial = sectionControl.isSerial();
    const float blend = sectionControl.getBlend();

    float aLeftOut, aRightOut;
    // With a mono input (left equal to right), the right filter copies the left's state instead of
    // running.
    Filter::processPair (filters[aLeft], filters[aRight], inLeft * a.drive, inRight * a.drive, a.cutoff, a.resonance,
                         a.mode, aLeftOut, aRightOut);
    aLeftOut *= a.levelFactor;
    aRightOut *= a.levelFactor;

    // In series, B's input is A's level-scaled output times B's drive; in parallel, B takes the
    // raw input.
    const float bInLeft = (serial ? aLeftOut : inLeft) * b.drive;
    const float bInRight = (serial ? aRightOut : inRight) * b.drive;
    float bLeftOut, bRightOut;
    Filter::processPair (filters[bLeft], filters[bRight], bInLeft, bInRight, b.cutoff, b.resonance, b.mode,
                         bLeftOut, bRightOut);
    bLeftOut *= b.levelFactor;
    bRightOut *= b.levelFactor;

    if (serial)
    {
        outLeft = bLeftOut;
        outRight = bRightOut;
    }
    else
    {
        // For example, blend 0.25 gives 0.75 of A plus 0.25 of B.
        outLeft = aLeftOut * (1.0f - blend) + bLeftOut * blend;
        outRight = aRightOut * (1.0f - blend) + bRightOut * blend;
    }
}

void FilterSection::writeLane (FilterLanes& lanes, int lane, int step) noexcept
{
    const auto& a = sectionControl.getSettingsA();
    const auto& b = sectionControl.getSettingsB();
    // takeChange() is true once per fresh computation, so between changes the lanes receive the
    // cached coefficients.
    if (sectionControl.takeChange())
    {
        // Left and right always see the same cutoffs, so the right ones take the left's
        // coefficients instead of computing them again.
        filters[aLeft].setCutoff (a.cutoff);
        filters[bLeft].setCutoff (b.cutoff);
        for (auto [from, to] : { std::pair { aLeft, aRight }, std::pair { bLeft, bRight } })
        {
            filters[to].g = filters[from].g;
            filters[to].lastCutoff = filters[from].lastCutoff;
        }
    }
    lanes.gA[step][lane] = filters[aLeft].g;
    lanes.gB[step][lane] = filters[bLeft].g;
    // k is the feedback that run() derives, for example resonance 0.5 gives 2.2.
    lanes.kA[step][lane] = Filter::kMaxFeedback * a.resonance;
    lanes.kB[step][lane] = Filter::kMaxFeedback * b.resonance;
    lanes.driveA[step][lane] = a.drive;
    lanes.driveB[step][lane] = b.drive;
    lanes.levelA[step][lane] = a.levelFactor;
    lanes.levelB[step][lane] = b.levelFactor;
    lanes.blend[step][lane] = sectionControl.getBlend();
}

// The ladders' state lives in the filters, which only the section may touch: it
// hands the kernel each used lane's state and takes it back after the stretch.
void FilterSection::runLanes (FilterLanes& lanes, int steps, int factor) noexcept
{
    LadderLaneState ladders;
    for (int lane = 0; lane < FilterLanes::kWidth; ++lane)
    {
        const auto* section = lanes.sections[lane];
        if (section == nullptr)
            continue;
        ladders.used[lane] = true;
        ladders.modeA[lane] = section->getSettingsA().mode;
        ladders.modeB[lane] = section->getSettingsB().mode;
        ladders.serial[lane] = section->sectionControl.isSerial();
        for (int f = 0; f < 4; ++f)
        {
            const auto& filter = section->filters[f];
            for (int i = 0; i < 4; ++i)
                ladders.state[f][i][lane] = filter.stages[i];
            // Field 4 of each filter's lane state holds the solver's start value, beside the four
            // stage values.
            ladders.state[f][4][lane] = filter.solvedInput;
        }
    }

    runLadderLanes (lanes, ladders, steps, factor);

    // Writing the state back lets process() or the next stretch continue exactly where the kernel
    // stopped.
    for (int lane = 0; lane < FilterLanes::kWidth; ++lane)
    {
        auto* section = lanes.sections[lane];
        if (section == nullptr)
            continue;
        for (int f = 0; f < 4; ++f)
        {
            auto& filter = section->filters[f];
            for (int i = 0; i < 4; ++i)
                filter.stages[i] = ladders.state[f][i][lane];
            filter.solvedInput = ladders.state[f][4][lane];
        }
    }
}

} // namespace tavi
