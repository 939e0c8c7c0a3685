// The shared effects after the voices: headroom, chorus, EQ, then the space and the
// delay with their routing, the wet balance, the vintage converter and the soft
// clip, and the headroom undone before the master volume. The space and delay run
// while either is on and for twelve seconds after both are switched off, so tails
// ring out; after that they cost nothing.
//
// Audio thread only.

#include "core/PluginProcessor.h"

#include <cmath>

#include "dsp/VectorOps.h"
#include "voice/ModMatrix.h"

using namespace tavi;

namespace
{
constexpr float kHeadroom = 0.25f;
constexpr float kTailSeconds = 12.0f;

// The newest voice's effect amounts, in matrix destination order from Space decay.
enum FxAmount
{
    spaceDecayAmount = 0, spaceLevelAmount, wetAmount, spaceSizeAmount, spaceModAmount,
    delayTimeAmount, delayFeedbackAmount, delayMixAmount, eqLowAmount, eqHighAmount, eqDriveAmount
};

float softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.985f)
        return x;
    return std::copysign (0.985f + 0.015f * std::tanh ((a - 0.985f) / 0.015f), x);
}
} // namespace

void TaviProcessor::prepareEffects (double sampleRate)
{
    chorus.prepare (sampleRate);
    eq.prepare (sampleRate);
    delay.prepare (sampleRate);
    space.prepare (sampleRate);
    fxTailSamples = 0;
    wetSmoothed = -1.0f;
    wetCoeff = 1.0f - (float) std::exp (-1.0 / (0.02 * sampleRate));
    vintageCoeff = 1.0f - (float) std::exp (-2.0 * 3.14159265358979 * 13500.0 / sampleRate);
    for (auto& channel : vintageState)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    vintageNoise = 0;
    previousDelay = {};
}

void TaviProcessor::runEffects (float* left, float* right, int n) noexcept
{
    vec::scale (left, kHeadroom, n);
    vec::scale (right, kHeadroom, n);

    chorus.process (left, right, n, juce::jlimit (0, 3, (int) paramSnapshot[pid::chorusMode]));

    float amounts[kNumEffectModDestinations] {};
    if (const auto* newest = synth.newestVoice())
        std::copy_n (newest->getMatrix().effectAmounts(), kNumEffectModDestinations, amounts);

    const float* p = effectParams;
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
    for (int i = 0; i < n; ++i)
        left[i] = eq.processSample (0, left[i]);
    for (int i = 0; i < n; ++i)
        right[i] = eq.processSample (1, right[i]);

    const int delayMode = juce::jlimit (0, 2, (int) p[pid::delayMode]);
    const bool spaceOn = p[pid::spaceOn] > 0.5f;
    if (delayMode >= 1 || spaceOn)
        fxTailSamples = (int) (currentSampleRate * kTailSeconds);

    if (fxTailSamples > 0)
    {
        runSpaceAndDelay (left, right, n, amounts);
        fxTailSamples -= n;
        if (fxTailSamples <= 0)
            space.reset(); // the tail has rung out: a later start begins from silence
    }

    vec::scale (left, 1.0f / kHeadroom, n);
    vec::scale (right, 1.0f / kHeadroom, n);
}

void TaviProcessor::runSpaceAndDelay (float* left, float* right, int n, const float* amounts) noexcept
{
    const float* p = effectParams;

    DelayControls dc;
    dc.mode = juce::jlimit (0, 2, (int) p[pid::delayMode]);
    dc.time1 = p[pid::delayTime1];
    dc.time2 = p[pid::delayTime2];
    dc.sync = p[pid::delaySync] > 0.5f;
    dc.division1 = juce::jlimit (0, 9, (int) p[pid::delayDiv1]);
    dc.division2 = juce::jlimit (0, 9, (int) p[pid::delayDiv2]);
    dc.feedback1 = p[pid::delayFeedback1];
    dc.feedback2 = p[pid::delayFeedback2];
    dc.pingPong = p[pid::delayPingPong] > 0.5f;
    dc.mix = p[pid::delayMix];
    dc.tone = p[pid::delayTone];
    dc.tempo = lastClock.bpm;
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

    const int routing = juce::jlimit (0, 2, (int) p[pid::fxRouting]);
    const float wetTarget = std::max (0.0f, std::min (p[pid::fxWet] + 100.0f * amounts[wetAmount], 100.0f) / 100.0f);
    if (wetSmoothed < 0.0f)
        wetSmoothed = wetTarget;
    const bool vintage = p[pid::spaceVintage] > 0.5f;

    for (int i = 0; i < n; ++i)
    {
        if (i % vorel::Engine::kMaxBlock == 0)
            space.setInput (left + i, right + i, std::min (n - i, vorel::Engine::kMaxBlock));

        const float inL = left[i], inR = right[i];

        // Delay into space takes the echoes of the sample before; space into delay
        // feeds this sample's network output, without the early reflections.
        const float delayFeed = routing == 1 ? 0.35f * 0.5f * (previousDelay.left + previousDelay.right) : 0.0f;
        const auto room = space.process (delayFeed);
        const float crossFeed = routing == 2 ? 0.35f * 0.5f * (room.networkL + room.networkR) : 0.0f;

        const auto echoes = delay.process (inL, inR, crossFeed);
        previousDelay = echoes;

        float wetL = echoes.left * delay.getMix() * 1.18f + room.earlyL * 1.18f + room.lateL;
        float wetR = echoes.right * delay.getMix() * 1.18f + room.earlyR * 1.18f + room.lateR;

        if (vintage)
        {
            wetL = vintageConvert (0, wetL);
            wetR = vintageConvert (1, wetR);
        }

        wetSmoothed += (wetTarget - wetSmoothed) * wetCoeff;
        left[i] = softClip (inL * (1.0f - wetSmoothed) + wetL * wetSmoothed);
        right[i] = softClip (inR * (1.0f - wetSmoothed) + wetR * wetSmoothed);
    }
}

// Four gentle low-passes, 16-bit quantisation with a faint tone and noise: the wet
// bus as an old converter would have passed it.
float TaviProcessor::vintageConvert (int channel, float x) noexcept
{
    auto* s = vintageState[channel];
    for (int k = 0; k < 4; ++k)
    {
        s[k] += (x - s[k]) * vintageCoeff;
        x = s[k];
    }
    const float q = std::floor (x * 32768.0f) / 32768.0f;
    vintageNoise = 1664525u * vintageNoise + 1013904223u;
    const float noise = (float) (vintageNoise >> 8) * (1.0f / 8388608.0f) - 1.0f;
    return q + 1.0681152e-5f * std::sin (22.0f * q) + 3.5e-5f * noise;
}
