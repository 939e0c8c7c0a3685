/*
 * Holds the fixed per-room settings and the early-reflection tap lists that the reverb engine
 * looks up by room index. Both lookups clamp the index first, so any int selects a valid room. The
 * tables are static constexpr, so the returned reference and tap pointers stay valid for the
 * program's life, and a lookup never allocates.
 */
#include "SpaceRooms.h"

#include <algorithm>
#include <iterator>

namespace tavi::vorel
{

namespace
{
// Out-of-range indices snap to the nearest end: -3 gives 0, and anything above kNumRooms - 1 gives
// the last room.
int clampRoom (int index) noexcept { return std::clamp (index, 0, kNumRooms - 1); }
} // namespace

const Room& room (int index) noexcept
{
    // preDelayMs, lowDecayRatio, highDecayRatio, highCutHz, diffusion, damping, density, colour, roomSpread
    static constexpr Room presets[kNumRooms] = {
        { 42.0f, 1.72f, 0.38f, 7600.0f, 0.5f, 0.24f, 0.34f, 0.16f, 0.12f },  // Chamber
        { 8.0f, 1.3f, 0.62f, 8600.0f, 0.9f, 0.44f, 0.52f, 0.34f, 0.2f },     // Broadcast
        { 12.0f, 0.96f, 0.58f, 10400.0f, 0.78f, 0.48f, 0.66f, 0.42f, 0.3f }, // Wide
        { 0.0f, 1.0f, 1.0f, 13000.0f, 0.88f, 0.28f, 0.5f, 0.72f, 0.08f },    // Luxe
    };
    // The reference points into static storage, so setControls can hold it while it reads the
    // room's fields.
    return presets[clampRoom (index)];
}

EarlyTable earlyTable (int index) noexcept
{
    static constexpr EarlyTap erTableChamber[] = {
        { 6.1f, 0.62f, -0.55f },
        { 9.7f, 0.54f, 0.62f },
        { 13.3f, 0.47f, -0.2f },
        { 17.9f, 0.41f, 0.78f },
        { 21.7f, 0.35f, -0.82f },
        { 26.3f, 0.3f, 0.15f },
        { 31.1f, 0.25f, -0.45f },
        { 36.7f, 0.21f, 0.88f },
        { 42.3f, 0.17f, -0.1f },
        { 47.9f, 0.14f, 0.5f },
    };
    static constexpr EarlyTap erTableBroadcast[] = {
        { 4.3f, 0.58f, -0.4f },
        { 7.9f, 0.49f, 0.35f },
        { 12.1f, 0.41f, -0.7f },
        { 16.7f, 0.33f, 0.6f },
        { 21.3f, 0.26f, -0.15f },
        { 25.9f, 0.2f, 0.82f },
        { 31.7f, 0.15f, -0.5f },
        { 37.1f, 0.11f, 0.25f },
    };
    static constexpr EarlyTap erTableWide[] = {
        { 7.3f, 0.66f, -0.6f },
        { 11.9f, 0.58f, 0.5f },
        { 17.1f, 0.51f, 0.2f },
        { 23.7f, 0.44f, -0.8f },
        { 29.3f, 0.38f, 0.7f },
        { 36.1f, 0.32f, -0.3f },
        { 41.7f, 0.27f, 0.9f },
        { 49.3f, 0.23f, -0.5f },
        { 56.9f, 0.19f, 0.4f },
        { 63.1f, 0.16f, -0.9f },
        { 71.3f, 0.13f, 0.1f },
        { 79.7f, 0.1f, -0.2f },
    };
    static constexpr EarlyTap erTableLuxe[] = {
        { 5.3f, 0.7f, -0.5f },
        { 9.1f, 0.63f, 0.45f },
        { 13.7f, 0.56f, -0.75f },
        { 18.9f, 0.49f, 0.65f },
        { 24.7f, 0.43f, -0.15f },
        { 30.3f, 0.37f, 0.85f },
        { 36.9f, 0.32f, -0.4f },
        { 43.1f, 0.27f, 0.3f },
        { 50.7f, 0.23f, -0.9f },
        { 58.3f, 0.19f, 0.55f },
        { 66.9f, 0.16f, -0.25f },
        { 75.1f, 0.13f, 0.75f },
        { 84.3f, 0.11f, -0.6f },
        { 93.7f, 0.09f, 0.2f },
    };
    // Luxe has the most taps (14, against 10, 8 and 12), and the engine sizes each room's
    // prepared-tap array by kMaxEarlyTaps, so this keeps every table fitting there.
    static_assert (std::size (erTableLuxe) == kMaxEarlyTaps);

    switch (clampRoom (index))
    {
        case 0: return { erTableChamber, (int) std::size (erTableChamber) };
        case 1: return { erTableBroadcast, (int) std::size (erTableBroadcast) };
        case 2: return { erTableWide, (int) std::size (erTableWide) };
        // Every clamped index above 2 lands here, so Luxe also serves as the fallback room.
        default: return { erTableLuxe, (int) std::size (erTableLuxe) };
    }
}

} // namespace tavi::vorel
