#pragma once

// The space reverb's stereo network: takes the two feedback banks' outputs and
// shapes them into a left and right: low-end narrowing, output diffusion, damping,
// detune, cross taps, a mid/side rotation, side synthesis, spread taps and two
// width limiters. Owned by vorel::Engine: prepare() runs where the engine's does
// and is the only place that allocates; setControls() and process() run on the
// audio thread only, reset() when the tail has run out. Nothing is shared with
// another thread.
//
// process() runs once per sample and must inline into its caller's loop, so its
// body lives in SpaceStereoProcess.h, which the translation units that run the
// network include; this header stays free of the vector library.

#include "SpaceParts.h"

#include <vector>

namespace tavi::vorel
{

// The network's block values, resolved by the engine from the parameters and the room.
struct StereoControls
{
    float colour = 0.0f, damping = 0.0f, roomSpread = 0.0f; // the room's, 0..1
    float outputDiffusion = 0.0f;                           // the output diffusers' share, 0..1
    float detuneCents = 0.0f;                               // -1.2..1.2
    float link = 0.0f;                                      // how far the transients steer the detune, 0..0.7
    float sizePercent = 0.0f;                               // with the matrix amount, 0..100
};

struct StereoSample
{
    float left, right;
};

class StereoNetwork
{
public:
    // Sizes the diffusers and the tap lines for the rate and clears them.
    void prepare (double sampleRate);

    // Clears every line, filter and limiter.
    void reset() noexcept;

    // Once per block. A new size moves the long spread tap over the parameter glide time.
    void setControls (const StereoControls&) noexcept;

    // The long spread tap jumps to where the last controls put it (for the first
    // controls after a prepare, which have nothing to glide from).
    void settleSize() noexcept
    {
        spreadTap = (float) spreadLong;
        spreadGliding = false;
    }

    // One sample of the two banks' outputs. slowModulation (-1..1) turns the rotation
    // and the detune; transient (0..1), the input's measure, steers the detune.
    inline StereoSample process (float bankA, float bankB, float slowModulation, float transient) noexcept;

private:
    struct DetuneChannel
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        double heads[2] {}; // double: a step differs from 1 by only ~1e-4
    };

    // A mid/side width limiter: followers on both, the side gain held under a limit.
    struct WidthLimiter
    {
        float midEnv = 0.0f, sideEnv = 0.0f, gain = 1.0f;
    };

    static float processDetune (DetuneChannel&, float x, double step) noexcept;

    double sampleRate = 48000.0;
    float a20 = 0.0f, a10 = 0.0f, a120 = 0.0f;

    DiffusionChain outputL, outputR, side1, side2;
    DetuneChannel detuneL, detuneR;

    std::vector<float> crossL, crossR;
    int crossWrite = 0, crossLength = 1;
    std::vector<float> spreadL, spreadR;
    int spreadWrite = 0, spreadLength = 1;

    // Filters, in signal order.
    OnePoleLow narrowA, narrowB;
    OnePoleLow dampL, dampR;
    OnePoleLow crossToneL, crossToneR;
    OnePoleHigh airL, airR;
    OnePoleLow sideLow;
    OnePoleHigh sideHigh;
    OnePoleLow sideTone;
    OnePoleLow spreadLowL, spreadLowR;
    OnePoleHigh spreadHighL, spreadHighR;
    OnePoleHigh spreadAirL, spreadAirR;

    WidthLimiter limiter1, limiter2;

    // Block values, and the products of them that the per-sample path uses.
    float colour = 0.0f, detuneCents = 0.0f, link = 0.0f;
    float pOut = 0.0f, pOutDry = 1.0f, dampMix = 0.0f, dampDry = 1.0f;
    float midRotGain = 1.0f, sideRotGain = 1.0f, crossMidGain = 0.0f, crossSideGain = 0.0f, airSideGain = 0.0f;
    float norm1 = 1.0f, spreadMidGain = 0.0f, spreadSideGain = 1.0f, spreadHighGain = 0.0f, spreadShortGain = 0.0f;
    float spreadAirGain = 0.0f, limit2Gain = 1.35f, norm2 = 1.0f;
    bool detuneActive = false;
    int crossTapR = 1, crossTapL = 1, spreadShort = 1, spreadLong = 1;

    // The long spread tap as it glides towards spreadLong, read between two samples
    // meanwhile; exactly spreadLong once there.
    float spreadTap = 1.0f;
    bool spreadGliding = false;
};

} // namespace tavi::vorel
