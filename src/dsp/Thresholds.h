#pragma once

// Tolerances that several subsystems share, named once so that they agree.
// Constants only: safe from any thread.

namespace tavi
{

// Two parameter values closer than this are the same value: far below anything a
// control can audibly change, and above the rounding a value picks up on its way
// through text or the host.
inline constexpr float kSameValue = 1.0e-6f;

// A level at or below this (-120 dB) is silence. Levels kept in double compare
// against the double, so the threshold there stays exactly 1e-6.
inline constexpr float kSilence = 1.0e-6f;
inline constexpr double kSilenceDouble = 1.0e-6;

} // namespace tavi
