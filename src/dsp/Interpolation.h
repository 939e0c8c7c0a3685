#pragma once

namespace tavi
{

// Four-point, third-order Lagrange through the points at -1, 0, 1 and 2, read at
// f in 0..1 between the middle two.
inline float lagrange4 (float x0, float x1, float x2, float x3, float f) noexcept
{
    const float fm1 = f - 1.0f, fm2 = f - 2.0f, fp1 = f + 1.0f;
    return x0 * (-f * fm1 * fm2 / 6.0f) + x1 * (fp1 * fm1 * fm2 / 2.0f) + x2 * (-fp1 * f * fm2 / 2.0f)
         + x3 * (fp1 * f * fm1 / 6.0f);
}

} // namespace tavi
