#pragma once

// The four rooms of the space reverb: fixed tuning records and early-reflection
// tap tables. Constant data, read by vorel::Engine on the audio thread.

namespace tavi::vorel
{

inline constexpr int kNumRooms = 4;
inline constexpr int kMaxEarlyTaps = 14;

struct Room
{
    float preDelayMs;     // added to the pre-delay parameter
    float lowDecayRatio;  // times the RT low parameter
    float highDecayRatio; // times the RT high parameter
    float highCutHz;      // tank input high cut
    float diffusion;
    float damping;
    float density;
    float colour;
    float roomSpread;
};

struct EarlyTap
{
    float ms, gain, pan; // pan -1..1
};

struct EarlyTable
{
    const EarlyTap* taps;
    int numTaps;
};

// index 0 Chamber, 1 Broadcast, 2 Wide, 3 Luxe; clamped.
const Room& room (int index) noexcept;
EarlyTable earlyTable (int index) noexcept;

} // namespace tavi::vorel
