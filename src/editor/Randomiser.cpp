/*
 * Generates a random pattern one track at a time. pickRandomKey draws one scale and root for a
 * throw, and randomiseTrack decides which steps of a track sound. fillTrig then writes each
 * sounding step's note, timing, conditions and occasional parameter locks. A lock moves a
 * parameter from the lockableForRandom table by up to randomLockSpread of its normalised range.
 * All draws come from one juce::Random in a fixed order, so reordering any draw changes every
 * throw a seed gives.
 */
#include "editor/Randomiser.h"

#include <algorithm>

namespace tavi
{

RandomKey pickRandomKey (juce::Random& random)
{
    static const int minor[] { 0, 2, 3, 5, 7, 8, 10 };
    static const int phrygian[] { 0, 1, 3, 5, 7, 8, 10 };
    static const int minorPentatonic[] { 0, 3, 5, 7, 10 };
    static const int roots[] { 33, 35, 36, 38, 40, 41, 43 };

    RandomKey key;
    switch (random.nextInt (3))
    {
        case 0:
            key.scale = minor;
            key.scaleCount = (int) std::size (minor);
            break;
        case 1:
            key.scale = phrygian;
            key.scaleCount = (int) std::size (phrygian);
            break;
        default:
            key.scale = minorPentatonic;
            key.scaleCount = (int) std::size (minorPentatonic);
            break;
    }
    key.root = roots[random.nextInt ((int) std::size (roots))];
    return key;
}

const int* lockableForRandom() noexcept
{
    // Built once, on the first call, by a lambda run in the static's initialiser. Each id is
    // looked up with paramIndex, and the results stay in a static array of kNumRandomLockParams
    // entries that callers index directly.
    static const int* const table = [] {
        static const char* const ids[kNumRandomLockParams] {
            "fACutoff",
            "fARes",
            "fADrive",
            "fAEnv",
            "fBCutoff",
            "fBRes",
            "fBDrive",
            "blend",
            "envFD",
            "envAD",
            "envAR",
            "envMD",
            "osc1Shape",
            "osc2Shape",
            "osc1Detune",
            "osc2Detune",
            "osc1Level",
            "osc2Level",
            "subLevel",
            "noiseLevel",
            "osc1Fm",
            "osc2Fm",
            "osc1Ratio",
            "osc2Ratio",
            "pan",
            "spread",
            "sampleStart",
            "sampleBandwidth",
            "lfo1Rate",
            "lfo1Depth",
            "lfo2Rate",
            "lfo2Depth",
        };
        static int indices[kNumRandomLockParams] {};
        for (int i = 0; i < kNumRandomLockParams; ++i)
            indices[i] = paramIndex (ids[i]);
        return indices;
    }();
    return table;
}

float randomLockSpread (int paramIndex) noexcept
{
    // The cutoffs move further: they are what a listener hears change.
    return paramIndex == pid::fACutoff || paramIndex == pid::fBCutoff ? 0.35f : 0.22f;
}

namespace
{
void fillTrig (Step& step, int i, bool melodic, int octave, const RandomKey& key, juce::Random& random,
               const LockSource& params)
{
    step.trig = 1;
    // Scale offset plus root plus twelve per octave, clamped to 0..127. For example, offset 7,
    // root 33 and octave 1 give 52. The pulse track's octave of -1 puts its notes 12 lower.
    const int note = juce::jlimit (0, 127, key.scale[random.nextInt (key.scaleCount)] + key.root + 12 * octave);
    step.notes[0] = (int8_t) note;

    // Now and then a fifth or an octave on top.
    if (melodic && random.nextInt (8) == 0)
        step.notes[1] = (int8_t) juce::jlimit (0, 127, note + (random.nextBool() ? 7 : 12));

    // Velocity runs 60..119. On every fourth step an accent comes one time in three, elsewhere one
    // in eight.
    step.velocity = (uint8_t) (60 + random.nextInt (60));
    step.accent = (uint8_t) (i % 4 == 0 ? random.nextInt (3) == 0 : random.nextInt (8) == 0);
    step.length = 0.4f + 1.2f * random.nextFloat();

    if (melodic && random.nextInt (12) == 0)
        step.slide = 1;

    if (random.nextInt (14) == 0)
        step.micro = (int8_t) (random.nextInt (13) - 6);

    if (melodic && random.nextInt (10) == 0)
    {
        if (! random.nextBool())
        {
            // Packs a into the upper four bits and every into the lower: every 3 and a 2 give 35.
            // Since every is at most 4, a stays between 1 and every.
            const int every = 2 + random.nextInt (3);
            const int a = 1 + random.nextInt (every);
            step.condition = (uint8_t) (a * 16 + every);
        }
        else
        {
            step.chance = (uint8_t) (25 + random.nextInt (60));
        }
    }

    if (random.nextInt (16) == 0)
    {
        step.retrigRate = (uint8_t) (4 + random.nextInt (5));
        step.retrigHits = (uint8_t) (2 + random.nextInt (4));
        step.retrigDecay = (int8_t) -random.nextInt (8);
    }

    if (random.nextInt (4) == 0)
    {
        const int count = 1 + random.nextInt (2);
        for (int l = 0; l < count; ++l)
        {
            const int p = lockableForRandom()[random.nextInt (kNumRandomLockParams)];
            const auto range = params.range (p);
            // The current value is clamped into the range before normalising, then moved by up to
            // plus or minus the spread. At 0.5, with a spread of 0.22 and a draw of 0.9, it
            // becomes 0.676. The result is clamped to 0..1 and snapped to a legal value.
            const float v = range.convertTo0to1 (juce::jlimit (range.start, range.end, params.value (p)));
            const float moved = juce::jlimit (0.0f, 1.0f, v + (2.0f * random.nextFloat() - 1.0f) * randomLockSpread (p));
            step.setLock (p, range.snapToLegalValue (range.convertFrom0to1 (moved)));
        }
    }
}
} // namespace

void randomiseTrack (Track& track, int index, const RandomKey& key, juce::Random& random, const LockSource& params)
{
    static const int lengths[] { 16, 16, 16, 32, 12, 24, 64, 48, 14 };

    // Every step is reset first, so steps past the new length carry nothing over from the last
    // throw.
    std::fill (std::begin (track.steps), std::end (track.steps), Step {});

    int octave = -1;
    float density = 1.0f;
    if (index == 0)
    {
        track.length = 16;
        track.scale = 1;
        track.on = 1;
    }
    else
    {
        track.length = lengths[random.nextInt ((int) std::size (lengths))];
        track.scale = random.nextInt (10) == 0 ? 2 : 1;
        track.on = 1;
        const float f = random.nextFloat();
        octave = random.nextInt (2);
        // Tracks 1 to 3 sound on 20 to 65 percent of their steps; later tracks sound on 6 to 36
        // percent, an octave higher.
        if (index <= 3)
        {
            density = 0.2f + 0.45f * f;
        }
        else
        {
            density = 0.06f + 0.3f * f;
            ++octave;
        }
    }

    for (int i = 0; i < std::min ((int) track.length, kNumSteps); ++i)
    {
        if (index == 0)
        {
            if (i % 4 == 0)
                fillTrig (track.steps[i], i, false, octave, key, random, params);
            continue;
        }

        // A part starts on its first step more often than chance alone would give.
        if (random.nextFloat() < density || (i == 0 && random.nextInt (3) == 0))
            fillTrig (track.steps[i], i, true, octave, key, random, params);
    }
}

} // namespace tavi
