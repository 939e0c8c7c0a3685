#pragma once

// Stereo chorus of the shared effects: two short delay lines read around a 6.5 ms
// centre by one or two slow LFOs, the left and right reads moving in opposite
// directions, with a dark one-pole on the wet side like a bucket-brigade line.
//
// Threads: prepare() from the processor's prepareToPlay; process() on the audio
// thread inside the block callback. Nothing allocates after prepare.

#include <vector>

namespace tavi
{

class Chorus
{
public:
    enum Mode
    {
        off = 0,
        one,
        two,
        three
    };

    void prepare (double sampleRate);
    void reset() noexcept;

    // In place over a block; mode off leaves the signal untouched.
    void process (float* left, float* right, int numSamples, int mode) noexcept;

private:
    std::vector<float> bufferL, bufferR;
    int size = 0, writeIndex = 0;
    double phaseA = 0.0, phaseB = 0.25;
    float rate = 48000.0f;
    float lowpass = 1.0f;
    float stateL = 0.0f, stateR = 0.0f;
};

} // namespace tavi
