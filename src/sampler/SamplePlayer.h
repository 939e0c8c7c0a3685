#pragma once

// A voice's sample source: plays one zone's decoded audio at the oversampled rate
// with four-point Lagrange reads, forward or ping-pong loops with an equal-power
// crossfade into the loop start, a sixth-order Butterworth band limit and a
// twelve-bit grain.
//
// Audio thread only, inside the voice. The audio belongs to the engine's cache; the
// player holds it by the count findZone took and gives that back when it stops, so
// the cache keeps the audio while the note sounds.

#include "SampleEngine.h"

namespace tavi
{

class SamplePlayer
{
public:
    void prepare (float hostSampleRate, int oversampling) noexcept;

    // Note on: takes the zone (and the hold findZone took on its sample) and places the
    // start (0..1 of the zone's span).
    void start (const PlaybackZone& zone, float startFraction) noexcept;
    void stop() noexcept;
    bool isPlaying() const noexcept { return playing; }

    // Once per host sample: pitch, level and pan (the voice's pan combined in).
    void setControl (float baseHz, bool keyTrack, float level, float samplePan, float voicePan, float bandwidthHz) noexcept;

    // Once per oversampled sample: adds into the source sum.
    void process (float& left, float& right) noexcept;

    double getPosition() const noexcept { return position; }
    double getIncrement() const noexcept { return increment; }

private:
    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float s1[2] {}, s2[2] {};
        float run (int ch, float x) noexcept
        {
            const float y = b0 * x + s1[ch];
            s1[ch] = b1 * x - a1 * y + s2[ch];
            s2[ch] = b2 * x - a2 * y;
            return y;
        }
    };

    float read (int channel, double at) const noexcept;
    void letGo() noexcept;

    PlaybackZone zone;
    const LoadedSample* sample = nullptr;
    int64_t frames = 0, end = 0;
    double position = 0.0, increment = 1.0;
    int direction = 1;
    bool playing = false;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0, crossfade = 0.0;

    float hostRate = 48000.0f;
    int factor = 1;
    float gainLeft = 0.0f, gainRight = 0.0f;
    float filterHz = -1.0f;
    Biquad stages[3];
};

} // namespace tavi
