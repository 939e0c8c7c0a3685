#pragma once

// The shared EQ: rumble high-pass, low shelf, mid peak, a soft drive, high shelf
// and a fixed +1 dB air shelf. Controls move a fifth of the way to their targets
// once per block (the coefficients follow), and switching it on or off fades
// over 25 ms rather than clicking. Every dB of boost lowers the output by 0.33 dB.
//
// Threads: prepare() from the processor's prepareToPlay; update() once per block
// and processSample() per sample, both on the audio thread. No allocation.

namespace tavi
{

struct EqControls
{
    bool on = false;
    float highPass = 0.0f; // Hz; below 20 is off
    float lowGain = 0.0f, lowFreq = 300.0f;
    float midGain = 0.0f, midFreq = 4000.0f, midQ = 1.2f;
    float highGain = 0.0f, highFreq = 10000.0f;
    float drive = 0.0f;                                            // dB, 0..12
    float lowAmount = 0.0f, highAmount = 0.0f, driveAmount = 0.0f; // matrix, -1..1
};

class Eq
{
public:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    void prepare (double sampleRate) noexcept;
    void update (const EqControls& controls) noexcept;
    float processSample (int channel, float x) noexcept;

    double getOutputGain() const noexcept { return outputGain; }
    float getSmoothedHighPass() const noexcept { return (float) smoothed[0]; }
    const Biquad& coefficients (int stage) const noexcept { return stages[stage]; }

    enum Stage
    {
        highPassStage = 0,
        lowShelfStage,
        midPeakStage,
        highShelfStage,
        airShelfStage,
        numStages
    };

private:
    struct ChannelState
    {
        double level = 0.0;
        double s1[numStages] {}, s2[numStages] {};
    };

    void computeCoefficients() noexcept;
    double run (int stage, ChannelState& state, double x) const noexcept;

    double rate = 48000.0;
    double enableCoeff = 0.0;
    ChannelState channels[2];
    Biquad stages[numStages];
    double drive = 0.0;
    double outputGain = 1.0;
    bool highPassOn = false;
    bool on = false;

    // high-pass, low gain, low freq, mid gain, mid freq, mid Q, high gain, high freq, drive
    double smoothed[9] { 10.0, 0.0, 300.0, 0.0, 4000.0, 1.2, 0.0, 10000.0, 0.0 };
};

} // namespace tavi
