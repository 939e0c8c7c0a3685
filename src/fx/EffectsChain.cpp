/*
 * Runs one block of the voice sum through the shared effects, in place. The block is scaled down
 * by kHeadroom, then passed through the chorus and the two-channel EQ, both driven from the raw
 * parameter table and the matrix amounts. While the tail counter is positive, a per-sample loop
 * then runs the space and the delay, and the block is scaled back up at the end. process() refills
 * the counter whenever the delay or the space is on and counts it down by the block length each
 * block it runs. runSpaceAndDelay() gathers both effects' controls once per block, then for each
 * sample feeds them into each other by routing and blends dry with wet under a smoothed wet level.
 */
#include "fx/EffectsChain.h"

#include <algorithm>

#include "dsp/Smoothing.h"
#include "dsp/VectorOps.h"
#include "params/ParamTable.h"

namespace tavi
{

void EffectsChain::prepare (double rate)
{
    sampleRate = rate;
    chorus.prepare (rate);
    eq.prepare (rate);
    delay.prepare (rate);
    space.prepare (rate);
    vintage.prepare (rate);
    // A one-pole step: wetSmoothed covers about 63% of the distance to its target in
    // kParamSmoothingSeconds.
    wetCoeff = 1.0f - (float) std::exp (-1.0 / (kParamSmoothingSeconds * rate));
    tail = 0;
    // -1 marks "no wet level yet", so the first block that runs the space and delay starts exactly
    // at its target instead of gliding up from zero.
    wetSmoothed = -1.0f;
    previousDelay = {};
}

void EffectsChain::reset() noexcept
{
    chorus.reset();
    // The EQ is cleared by preparing it again, which zeroes its channel state, restores its
    // starting controls and switches it off.
    eq.prepare (sampleRate);
    delay.reset();
    space.reset();
    vintage.reset();
    tail = 0;
    wetSmoothed = -1.0f;
    previousDelay = {};
}

void EffectsChain::process (float* left, float* right, int n, const float* p, const float* amounts,
                            double tempo) noexcept
{
    // The effects work at a quarter of the level, so softClip's ceiling of 1 becomes 4 times full
    // scale once the scaling is undone at the end.
    vec::scale (left, kHeadroom, n);
    vec::scale (right, kHeadroom, n);

    // Parameter values arrive as floats, so each choice is truncated and clamped to its range
    // (chorus 0..3).
    chorus.process (left, right, n, std::clamp ((int) p[pid::chorusMode], 0, 3));

    EqControls eqControls;
    eqControls.on = p[pid::eqOn] > 0.5f;
    eqControls.highPass = p[pid::eqHpf];
    eqControls.lowGain = p[pid::eqLowGain];
    eqControls.lowFreq = p[pid::eqLowFreq];
    eqControls.midGain = p[pid::eqMidGain];
    eqControls.midFreq = p[pid::eqMidFreq];
    eqControls.midQ = p[pid::eqMidQ];
    eqControls.highGain = p[pid::eqHighGain];
    eqControls.highFreq = p[pid::eqHighFreq];
    eqControls.drive = p[pid::eqDrive];
    eqControls.lowAmount = amounts[eqLowAmount];
    eqControls.highAmount = amounts[eqHighAmount];
    eqControls.driveAmount = amounts[eqDriveAmount];
    eq.update (eqControls);
    // The channel index passed to processSample selects that channel's own filter state, so
    // running all of left before all of right is equivalent to interleaving them.
    for (int i = 0; i < n; ++i)
        left[i] = eq.processSample (0, left[i]);
    for (int i = 0; i < n; ++i)
        right[i] = eq.processSample (1, right[i]);

    const int delayMode = std::clamp ((int) p[pid::delayMode], 0, 2);
    const bool spaceOn = p[pid::spaceOn] > 0.5f;
    // Either effect being on refills the counter every block. For example, 12 s at 48 kHz is
    // 576000 samples; with 512-sample blocks, the loop keeps running for 1125 blocks after both
    // are off.
    if (delayMode >= 1 || spaceOn)
        tail = (int) (sampleRate * kTailSeconds);

    if (tail > 0)
    {
        runSpaceAndDelay (left, right, n, p, amounts, tempo);
        // The counter can go below zero, which tailSamples() reports as stopped.
        tail -= n;
        if (tail <= 0)
            space.reset(); // the tail has rung out: a later start begins from silence
    }

    vec::scale (left, 1.0f / kHeadroom, n);
    vec::scale (right, 1.0f / kHeadroom, n);
}

// Rebuilt every block from the parameter table; the delay mode is clamped to 0..2 and the
// divisions to 0..9.
void EffectsChain::runSpaceAndDelay (float* left, float* right, int n, const float* p, const float* amounts,
                                     double tempo) noexcept
{
    DelayControls dc;
    dc.mode = std::clamp ((int) p[pid::delayMode], 0, 2);
    dc.time1 = p[pid::delayTime1];
    dc.time2 = p[pid::delayTime2];
    dc.sync = p[pid::delaySync] > 0.5f;
    dc.division1 = std::clamp ((int) p[pid::delayDiv1], 0, 9);
    dc.division2 = std::clamp ((int) p[pid::delayDiv2], 0, 9);
    dc.feedback1 = p[pid::delayFeedback1];
    dc.feedback2 = p[pid::delayFeedback2];
    dc.pingPong = p[pid::delayPingPong] > 0.5f;
    dc.mix = p[pid::delayMix];
    dc.tone = p[pid::delayTone];
    dc.tempo = tempo;
    dc.timeAmount = amounts[delayTimeAmount];
    dc.feedbackAmount = amounts[delayFeedbackAmount];
    dc.mixAmount = amounts[delayMixAmount];
    delay.setControls (dc);

    vorel::SpaceControls sc;
    sc.on = p[pid::spaceOn];
    sc.preset = p[pid::spacePreset];
    sc.decay = p[pid::spaceDecay];
    sc.preDelay = p[pid::spacePreDelay];
    sc.size = p[pid::spaceSize];
    sc.character = p[pid::spaceCharacter];
    sc.level = p[pid::spaceLevel];
    sc.early = p[pid::spaceEarly];
    sc.modDepth = p[pid::spaceModDepth];
    sc.modRate = p[pid::spaceModRate];
    sc.detune = p[pid::spaceDetune];
    sc.link = p[pid::spaceLink];
    sc.lowCut = p[pid::spaceLowCut];
    sc.rtLow = p[pid::spaceRtLow];
    sc.rtHigh = p[pid::spaceRtHigh];
    sc.decayAmount = amounts[spaceDecayAmount];
    sc.sizeAmount = amounts[spaceSizeAmount];
    sc.modAmount = amounts[spaceModAmount];
    sc.levelAmount = amounts[spaceLevelAmount];
    space.setControls (sc);

    // 0 keeps the two effects apart, 1 sends the delay into the space, and 2 sends the space into
    // the delay.
    const int routing = std::clamp ((int) p[pid::fxRouting], 0, 2);
    // Panel percent plus the matrix amount in percent, capped at 100 and floored at 0. For
    // example, 80 with amount 0.5 gives 1.0, and 80 with amount -1 gives 0.
    const float wetTarget = std::max (0.0f, std::min (p[pid::fxWet] + 100.0f * amounts[wetAmount], 100.0f) / 100.0f);
    if (wetSmoothed < 0.0f)
        wetSmoothed = wetTarget;
    const bool vintageOn = p[pid::spaceVintage] > 0.5f;

    for (int i = 0; i < n; ++i)
    {
        // The space takes its input in chunks of at most kMaxBlock samples, handed over at each
        // chunk's first sample.
        if (i % vorel::Engine::kMaxBlock == 0)
            space.setInput (left + i, right + i, std::min (n - i, vorel::Engine::kMaxBlock));

        const float inL = left[i], inR = right[i];

        // Delay into space takes the echoes of the sample before; space into delay
        // feeds this sample's network output, without the early reflections.
        const float delayFeed = routing == 1 ? 0.35f * 0.5f * (previousDelay.left + previousDelay.right) : 0.0f;
        const auto room = space.process (delayFeed);
        const float crossFeed = routing == 2 ? 0.35f * 0.5f * (room.networkL + room.networkR) : 0.0f;

        const auto echoes = delay.process (inL, inR, crossFeed);
        // Kept for the next sample, because the space runs before the delay within a sample.
        previousDelay = echoes;

        // The delay is weighted by its own smoothed mix, and the echoes and early reflections are
        // lifted by 1.18 against the late tail.
        float wetL = echoes.left * delay.getMix() * 1.18f + room.earlyL * 1.18f + room.lateL;
        float wetR = echoes.right * delay.getMix() * 1.18f + room.earlyR * 1.18f + room.lateR;

        if (vintageOn)
        {
            wetL = vintage.process (0, wetL);
            wetR = vintage.process (1, wetR);
        }

        wetSmoothed += (wetTarget - wetSmoothed) * wetCoeff;
        // A linear crossfade of dry and wet under the per-sample smoothed level, then bounded by
        // softClip.
        left[i] = softClip (inL * (1.0f - wetSmoothed) + wetL * wetSmoothed);
        right[i] = softClip (inR * (1.0f - wetSmoothed) + wetR * wetSmoothed);
    }
}

} // namespace tavi
