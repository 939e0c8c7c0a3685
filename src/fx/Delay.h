#pragma once

// The dual delay: two lines sharing one write index, read with four-point Lagrange
// interpolation under a slow wobble, darkened by a tone low-pass, with soft-clipped
// writes at an eighth of the level so that full feedback stays bounded. Mono mode
// feeds and plays line 1 on both sides; stereo mode runs the lines per side, with
// ping-pong crossing their feedback.
//
// Threads: prepare() from the processor's prepareToPlay; setControls() once per
// block and process() per sample on the audio thread. No allocation after prepare.

#include <vector>

namespace tavi
{

struct DelayControls
{
    int mode = 0;                         // 0 off, 1 mono, 2 stereo
    float time1 = 375.0f, time2 = 250.0f; // ms
    bool sync = false;
    int division1 = 0, division2 = 0;         // LFO division choices
    float feedback1 = 0.0f, feedback2 = 0.0f; // percent
    bool pingPong = false;
    float mix = 100.0f; // percent
    float tone = 55.0f; // percent
    double tempo = 120.0;
    float timeAmount = 0.0f, feedbackAmount = 0.0f, mixAmount = 0.0f; // matrix, -1..1
};

class Delay
{
public:
    struct Output
    {
        float left = 0.0f, right = 0.0f;
    };

    void prepare (double sampleRate);
    void reset() noexcept; // silent lines, the next controls taken at once
    void setControls (const DelayControls& controls) noexcept;

    // One sample: the section's input and the cross-feed from the space.
    Output process (float left, float right, float crossFeed) noexcept;

    bool isActive() const noexcept { return active; }
    float getMix() const noexcept { return (float) mix.value; } // smoothed, 0..1

    // Block targets, for tests.
    float targetTime1() const noexcept { return (float) time1.target; }
    float targetTime2() const noexcept { return (float) time2.target; }
    float targetFeedback1() const noexcept { return (float) feedback1.target; }

    static float clip (float v) noexcept;

private:
    struct Smoothed
    {
        double value = 0.0, target = 0.0;
    };

    void clear() noexcept;
    float read (const std::vector<float>& line, double delaySamples) const noexcept;

    double rate = 48000.0;
    double smoothing = 0.0;
    std::vector<float> line1, line2;
    int length = 0, writeIndex = 0;
    Smoothed time1, time2, feedback1, feedback2, mix;
    double tone = 1500.0, toneCoeff = 0.0, feedbackCoeff = 0.0, coeffTone = -1.0;
    float toneState1 = 0.0f, toneState2 = 0.0f, feedbackState1 = 0.0f, feedbackState2 = 0.0f;
    double wobblePhase = 0.0;
    int mode = 0;
    bool pingPong = false;
    bool active = false;
    bool startAtTargets = true;
};

} // namespace tavi
