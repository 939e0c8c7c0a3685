/*
 * Plays one zone's audio for a voice. start takes the zone's sample, then sets the end, the start
 * position and the loop, and clears the filter state. setControl works out the gains and the
 * playback increment, and rebuilds the three filter stages only when the cutoff moves. process
 * reads and blends frames, moves and wraps the position, filters and quantises the result, and
 * adds it to the caller's sums. letGo gives back the sample's hold, and playing guards every
 * per-sample call.
 */
#include "SamplePlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/Interpolation.h"
#include "dsp/VoiceMath.h"

namespace tavi
{

void SamplePlayer::prepare (float hostSampleRate, int oversampling) noexcept
{
    hostRate = hostSampleRate;
    // At least 1, so the oversampled rate and the increment are never built from a zero factor.
    factor = std::max (1, oversampling);
    // The cutoff is clamped to at least 20 Hz, so -1 makes the next setControl build new
    // coefficients.
    filterHz = -1.0f;
    letGo();
}

void SamplePlayer::letGo() noexcept
{
    playing = false;
    if (sample != nullptr)
        sample->players.fetch_sub (1, std::memory_order_release);
    sample = nullptr;
}

void SamplePlayer::stop() noexcept
{
    letGo();
}

void SamplePlayer::start (const PlaybackZone& z, float startFraction) noexcept
{
    letGo();
    zone = z;
    // The hold is taken before the ready check, so an unready sample's count is still given back
    // on the next letGo.
    sample = z.sample;
    if (sample == nullptr || ! sample->ready)
        return;

    frames = sample->numFrames();
    // A negative end, or one past the data, means the whole sample: with 1000 frames and end -1,
    // end is 1000.
    end = z.end < 0 || z.end > frames ? frames : z.end;
    const int64_t first = std::clamp<int64_t> (z.start, 0, end);
    // With start 100, end 1000 and fraction 0.5, playback begins at frame 550.
    position = (double) first + (double) (end - first) * std::clamp (startFraction, 0.0f, 1.0f);
    direction = 1;

    looping = z.loopMode != LoopMode::off && z.loopStart < z.loopEnd && z.loopEnd <= frames;
    loopStart = (double) z.loopStart;
    loopEnd = (double) z.loopEnd;
    // The crossfade is kept to half the loop: with loop 0..1000 and crossfade 800, it becomes 500.
    crossfade = looping ? std::clamp ((double) z.crossfade, 0.0, (loopEnd - loopStart) / 2.0) : 0.0;

    for (auto& s : stages)
    {
        std::fill (std::begin (s.s1), std::end (s.s1), 0.0f);
        std::fill (std::begin (s.s2), std::end (s.s2), 0.0f);
    }
    playing = frames >= 1;
}

void SamplePlayer::setControl (float baseHz, bool keyTrack, float level, float samplePan, float voicePan, float bandwidthHz) noexcept
{
    if (! playing)
        return;

    // Decibels to linear: a zone gain of -6 gives about 0.501 before level.
    const float gain = std::pow (10.0f, zone.gain / 20.0f) * level;
    const float pan = combinePan (control::clamp (samplePan + zone.pan, -1.0f, 1.0f), voicePan);
    gainLeft = gain * panGainLeft (pan);
    gainRight = gain * panGainRight (pan);

    // Root key plus cents: root 69 and tune 0 give 440 Hz, and root 60 gives about 261.6 Hz.
    const double root = 440.0 * std::exp2 (((double) zone.root - 69.0 + zone.tune / 100.0) / 12.0);
    const double ratio = keyTrack && root > 1.0 ? (double) baseHz / root : 1.0;
    // Source frames per oversampled sample: a 44100 Hz sample, a 48000 Hz host and factor 2 give
    // about 0.459 at ratio 1.
    increment = sample->sampleRate / ((double) hostRate * factor) * ratio;

    const float oversampledRate = hostRate * (float) factor;
    const float hz = std::max (20.0f, std::min (bandwidthHz, 0.49f * oversampledRate));
    if (hz != filterHz)
    {
        filterHz = hz;
        // These are the Q values of the three cascaded sections that make up the sixth-order
        // Butterworth.
        static constexpr float qs[] = { 0.5176f, 0.7071f, 1.9319f };
        const float w = 2.0f * std::numbers::pi_v<float> * hz / oversampledRate;
        const float cosw = std::cos (w);
        for (int i = 0; i < 3; ++i)
        {
            const float alpha = std::sin (w) / (2.0f * qs[i]);
            const float a0 = 1.0f + alpha;
            auto& s = stages[i];
            // Lowpass coefficients divided by a0, so Biquad::run takes a0 as 1.
            s.b0 = (1.0f - cosw) / 2.0f / a0;
            s.b1 = (1.0f - cosw) / a0;
            s.b2 = s.b0;
            s.a1 = -2.0f * cosw / a0;
            s.a2 = (1.0f - alpha) / a0;
        }
    }
}

// Neighbours beyond the ends repeat the end frames.
float SamplePlayer::read (int channel, double at) const noexcept
{
    // A channel past the sample's last one reads the last one.
    const auto& data = sample->channels[(size_t) std::min (channel, (int) sample->channels.size() - 1)];
    const double whole = std::floor (at);
    const auto f = (float) (at - whole);
    const auto i = (int64_t) whole;
    const auto frame = [&] (int64_t k) { return data[(size_t) std::clamp<int64_t> (k, 0, frames - 1)]; };
    return lagrange4 (frame (i - 1), frame (i), frame (i + 1), frame (i + 2), f);
}

void SamplePlayer::process (float& left, float& right) noexcept
{
    if (! playing)
        return;

    const bool stereo = sample->channels.size() > 1;
    float l = read (0, position);
    float r = stereo ? read (1, position) : l;

    // The last X frames before the loop end blend into the X frames before the loop
    // start, so the wrap lands where the blend arrived.
    if (looping && crossfade >= 1.0 && position >= loopEnd - crossfade && position < loopEnd)
    {
        // s runs from 0 to 1 over the blend: with loopEnd 1000, crossfade 100 and position 950, s
        // is 0.5 and both weights are about 0.707.
        const auto s = (float) ((position - (loopEnd - crossfade)) / crossfade);
        const double partner = position - (loopEnd - loopStart);
        const float main = std::sqrt (1.0f - s), other = std::sqrt (s);
        const float pl = read (0, partner);
        l = l * main + pl * other;
        r = stereo ? r * main + read (1, partner) * other : l;
    }

    position += direction * increment;
    if (looping)
    {
        if (zone.loopMode == LoopMode::forward && position >= loopEnd)
        {
            // The overshoot is kept: with loop 100..1000, position 1000.3 wraps to 100.3.
            position -= loopEnd - loopStart;
        }
        else if (zone.loopMode == LoopMode::pingPong)
        {
            if (direction > 0 && position > loopEnd)
            {
                // The position reflects off the end: 1000.4 becomes 999.6, and play turns
                // backward.
                position = 2.0 * loopEnd - position;
                direction = -1;
            }
            else if (direction < 0 && position < loopStart)
            {
                position = 2.0 * loopStart - position;
                direction = 1;
            }
        }
    }
    else if (position < 0.0 || position >= (double) end)
    {
        letGo(); // nothing below reads the audio
    }

    // Clamped to ±1, then rounded to 2047 steps on each side of zero.
    const auto grain = [] (float x) { return std::round (std::clamp (x, -1.0f, 1.0f) * 2047.0f) / 2047.0f; };
    float outL = l, outR = r;
    for (auto& s : stages)
    {
        outL = s.run (0, outL);
        // A mono sample runs only state slot 0 and copies the result to the right side.
        outR = stereo ? s.run (1, outR) : outL;
    }
    left += grain (outL) * gainLeft;
    right += grain (outR) * gainRight;
}

} // namespace tavi
