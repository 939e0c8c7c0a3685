#pragma once

// A LivePlayer with the sequencer on and the host playing, which watches the voices
// after every block: a voice's age tells the sample it started on, whatever the
// block size, so note starts can be checked to the sample.

#include <vector>

#include "LivePlayer.h"

namespace tavi::test
{

struct SeqPlayer : LivePlayer
{
    explicit SeqPlayer (double rate = 48000.0, int block = 256, double bpm = 120.0) : LivePlayer (rate, block)
    {
        head.bpm = bpm;
        head.playing = true;
        set (pid::seqOn, 1.0f);
    }

    // Only while no block is being rendered.
    Step& step (int track, int index) { return processor.liveSeq.tracks[track].steps[index]; }

    Step& trig (int track, int index, int note, float length = 1.0f)
    {
        auto& s = step (track, index);
        s.trig = 1;
        s.notes[0] = (int8_t) note;
        s.length = length;
        return s;
    }

    struct Start
    {
        long at;
        int note, track, voice;
    };

    // Blocks cycle through the sizes; every block is followed by a look at the voices.
    void play (long samples, std::vector<int> sizes = { 256 })
    {
        for (size_t b = 0; samples > 0; ++b)
        {
            const int n = (int) std::min<long> (samples, sizes[b % sizes.size()]);
            block ({}, n);
            total += n;
            samples -= n;
            watch();
        }
    }

    void watch()
    {
        for (int i = 0; i < Synth::kNumVoices; ++i)
        {
            const auto& v = voice (i);
            const bool held = v.isActive() && v.source == Voice::sequencer && v.isHeld();
            if (v.isActive() && v.source == Voice::sequencer)
            {
                const long at = total - (long) v.age;
                if (at != lastStart[i])
                    starts.push_back ({ at, v.note, v.track, i });
                lastStart[i] = at;
            }
            if (wasHeld[i] && ! held)
                releases.push_back (total - 1); // exact with one-sample blocks
            wasHeld[i] = held;
        }
    }

    std::vector<long> startTimes() const
    {
        std::vector<long> result;
        for (const auto& s : starts)
            result.push_back (s.at);
        std::sort (result.begin(), result.end());
        return result;
    }

    // The worked example: step 1 a 1/4 roll of four hits, step 2 swung 60 %, step 3 six
    // 24ths early, gate 80 %.
    void writeWorkedExample()
    {
        set (pid::seqSwing, 60.0f);
        set (pid::seqGate, 80.0f);
        auto& roll = trig (0, 0, 60);
        roll.retrigRate = 4;
        roll.retrigHits = 4;
        trig (0, 1, 62);
        trig (0, 2, 64).micro = -6;
    }

    float rangeStart (int index) { return processor.parameters.getParameterRange (paramId (index)).start; }
    float rangeEnd (int index) { return processor.parameters.getParameterRange (paramId (index)).end; }
    float raw (int index) { return processor.parameters.getRawParameterValue (paramId (index))->load(); }

    long total = 0;
    long lastStart[Synth::kNumVoices] { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    bool wasHeld[Synth::kNumVoices] {};
    std::vector<Start> starts;
    std::vector<long> releases;
};

} // namespace tavi::test
