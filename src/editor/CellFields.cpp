/*
 * Builds, for each non-parameter panel field, a FieldBehaviour of up to three callables: show
 * fills a cell record, move applies a movement in whole units, and press runs the field's action.
 * Fields holds references to the panel context, the sequence commands and the sample actions, and
 * its builders (zoneField, zoneAction, zonePicker, trackField, stepField) wrap small show and edit
 * lambdas. Reads go through the selected zone, the armed track or the selected step, and writes go
 * back through editZone, editArmedTrack or editSelectedStep. The lambdas capture the three
 * referenced objects themselves, so those objects must outlive the returned behaviour.
 */
#include "editor/CellFields.h"

#include "params/ParamTable.h"

namespace tavi::panel
{
namespace
{
using Record = Screen::CellRecord;

// Marks the cell as holding no value; fields use it when there is nothing to show, such as no
// selected zone or an untriggered step.
void none (Record& r)
{
    r.valueText = "--";
    r.empty = true;
}

// The fraction is clamped here, so callers can pass a raw ratio without bounding it first.
void bar (Record& r, juce::String text, float fraction)
{
    r.valueText = std::move (text);
    r.fraction = juce::jlimit (0.0f, 1.0f, fraction);
    r.hasValue = true;
}

// An action cell reads "press".
void action (Record& r)
{
    r.valueText = "press";
    r.action = true;
}

// Any value other than forward or pingPong reads "off".
juce::String loopName (LoopMode mode)
{
    switch (mode)
    {
        case LoopMode::forward:
            return "fwd";
        case LoopMode::pingPong:
            return "ping";
        case LoopMode::off:
        default:
            return "off";
    }
}

// Pans within 0.02 of the middle read "C"; otherwise the side and the rounded percentage are
// shown, so -0.35 reads "L 35".
juce::String panText (float pan)
{
    return std::abs (pan) <= 0.02f ? juce::String ("C")
                                   : juce::String (pan < 0.0f ? "L " : "R ") + juce::String (juce::roundToInt (std::abs (pan) * 100.0f));
}

// Zero counts as negative, so only a positive movement steps up.
int sign (float d)
{
    return d > 0.0f ? 1 : -1;
}

// How the sampler's, the track's and the step's fields read and write their data.
struct Fields
{
    // The lambdas built below capture these referenced objects rather than this struct, so they
    // stay usable after the temporary Fields is gone.
    PanelContext& context;
    SequenceCommands& commands;
    SampleActions& samples;

    // A zone field: shows the selected zone (or "--" without one) and edits it.
    FieldBehaviour zoneField (std::function<void (Record&, const SampleZone&)> show,
                              std::function<void (SampleZone&, float)> edit) const
    {
        // Binding s to the referenced object lets the lambdas capture SampleActions itself by
        // reference, not the member of this Fields.
        auto& s = samples;
        return { [&s, show] (Record& r) {
                    // With no selection the show lambda falls back to none, and the edit lambda
                    // runs inside editZone on whichever zone it hands over.
                    if (const auto* z = s.selectedZone())
                        show (r, *z);
                    else
                        none (r);
                },
                 [&s, edit] (float d) { s.editZone ([&] (SampleZone& z) { edit (z, d); }); } };
    }

    // An action on the selected zone, offered only while there is one.
    FieldBehaviour zoneAction (std::function<void()> act) const
    {
        // This has no move, and its key flag is set, so only the press matters.
        auto& s = samples;
        return { [&s] (Record& r) {
                    if (s.selectedZone() == nullptr)
                        none (r);
                    else
                        action (r);
                },
                 {},
                 [&s, act] {
                     // The press checks that any zone exists at all, while the cell's look depends
                     // on a zone being selected.
                     if (s.zoneCount() > 0)
                         act();
                 },
                 true };
    }

    // Shows the selected zone as "index/count" with a bar. For zone 3 of 5 the bar is 2 / 4 = 0.5.
    // With one zone the divisor is raised to 1, so the bar does not divide by zero. A move passes
    // whole units to pickZone together with dropWaveform.
    FieldBehaviour zonePicker (bool dropWaveform) const
    {
        auto& s = samples;
        return { [&s] (Record& r) {
                    const int count = s.zoneCount();
                    if (s.selectedZone() == nullptr)
                    {
                        r.valueText = "none";
                        r.empty = true;
                    }
                    else
                        bar (r, juce::String (s.zoneIndex() + 1) + "/" + juce::String (count),
                             (float) s.zoneIndex() / (float) std::max (count - 1, 1));
                },
                 [&s, dropWaveform] (float d) { s.pickZone ((int) d, dropWaveform); } };
    }

    // A field of the armed track, read under seqLock.
    FieldBehaviour trackField (std::function<void (Record&, const Track&)> show, std::function<void (Track&, float)> edit) const
    {
        auto& c = context;
        auto& cmd = commands;
        return { [&c, show] (Record& r) {
                    // The track is copied out inside readSequence, so show runs on the copy after
                    // the read has returned.
                    Track t;
                    c.link.readSequence ([&] (const SeqData& seq) { t = seq.tracks[c.track()]; });
                    show (r, t);
                },
                 [&cmd, edit] (float d) { cmd.editArmedTrack ([&] (Track& t) { edit (t, d); }); } };
    }

    // A field of the selected step (step 1 while none is selected).
    FieldBehaviour stepField (std::function<void (Record&, const Step&)> show, std::function<void (Step&, float)> edit) const
    {
        auto& c = context;
        auto& cmd = commands;
        // An unselected step (-1) is clamped to index 0 for display.
        return { [&c, show] (Record& r) { show (r, c.link.step (c.track(), juce::jlimit (0, kNumSteps - 1, c.selectedStep))); },
                 [&cmd, edit] (float d) { cmd.editSelectedStep ([&] (Step& s) { edit (s, d); }); } };
    }

    FieldBehaviour of (Field field) const;
};

FieldBehaviour Fields::of (Field field) const
{
    auto& s = samples;
    auto& c = context;
    auto& cmd = commands;
    switch (field)
    {
        // SAMPLE SOURCE: a clean sample voice, and every other source off.
        case Field::cleanVoice:
            // This field is a press-only action.
            return { action, {}, [&s] { s.cleanSampleVoice(); }, true };
        case Field::sources:
            // This counts the four oscillators plus the sub, h1 and noise switches, seven sources
            // in all. A switch counts as on above 0.5. Three on gives "3 on" with a bar of 3/7.
            return { [&c] (Record& r) {
                        int on = 0;
                        for (int osc = 0; osc < 4; ++osc)
                            on += c.link.paramValue (oscParam (osc, oscField::on)) > 0.5f ? 1 : 0;
                        for (int sw : { (int) pid::subOn, (int) pid::h1On, (int) pid::noiseOn })
                            on += c.link.paramValue (sw) > 0.5f ? 1 : 0;
                        bar (r, on == 0 ? juce::String ("none") : juce::String (on) + " on", (float) on / 7.0f);
                        r.action = true; // it counts the sources and a press turns them off
                    },
                     {}, [&s] { s.silenceOtherSources(); } };

        // SAMPLE WAVE: its values read as text alone.
        case Field::waveRoot:
            // The root note moves by whole semitones and is clamped to 0..127.
            return zoneField ([] (Record& r, const SampleZone& z) { r.valueText = noteName (z.root); },
                              [] (SampleZone& z, float d) { z.root = juce::jlimit (0, 127, (int) z.root + (int) d); });
        case Field::waveLoop:
            return zoneField ([] (Record& r, const SampleZone& z) { r.valueText = loopName (z.loopMode); },
                              [] (SampleZone& z, float d) { z.loopMode = (LoopMode) juce::jlimit (0, 2, (int) z.loopMode + sign (d)); });
        case Field::waveCrossfade:
        {
            // The crossfade is stored in samples and shown in milliseconds at shownRate. For
            // example, 4410 samples at 44100 Hz reads "100 ms".
            auto f = zoneField ([&s] (Record& r, const SampleZone& z) {
                r.valueText = juce::String ((int) ((double) z.crossfade / s.shownRate() * 1000.0)) + " ms";
            },
                                {});
            // The move is set directly rather than through zoneField. The rate is read once before
            // editZone runs, and one unit is one millisecond: 1 at 48000 Hz adds 48 samples. The
            // result never goes below 0.
            f.move = [&s] (float d) {
                const double rate = s.shownRate();
                s.editZone ([d, rate] (SampleZone& z) { z.crossfade = std::max (0, (int) z.crossfade + (int) (d * rate / 1000.0)); });
            };
            return f;
        }
        case Field::waveZone:
            // This behaves like zonePicker (false) but shows only text, without a bar.
            return { [&s] (Record& r) {
                        if (s.selectedZone() == nullptr)
                        {
                            r.valueText = "none";
                            r.empty = true;
                        }
                        else
                            r.valueText = juce::String (s.zoneIndex() + 1) + "/" + juce::String (s.zoneCount());
                    },
                     [&s] (float d) { s.pickZone ((int) d, false); } };
        case Field::sliceCount:
            // Slice count and base move by whole units through SampleActions, which applies the
            // bounds.
            return { [&s] (Record& r) { r.valueText = juce::String (s.sliceCount()); }, [&s] (float d) { s.moveSliceCount ((int) d); } };
        case Field::sliceBase:
            return { [&s] (Record& r) { r.valueText = noteName (s.sliceBase()); }, [&s] (float d) { s.moveSliceBase ((int) d); } };
        case Field::replaceAll:
            // The chosen path reaches loadSample through the chooser's callback.
            return { action, {}, [&s] {
                        s.chooseAudioFile ("Load a sample", [&s] (const juce::String& path) { s.loadSample (path); });
                    },
                     true };
        case Field::slice:
            return { action, {}, [&s] { s.sliceSample(); }, true };

        // KEY MAP
        case Field::mapZone:
        case Field::velZone:
            // Both pages share one picker, which passes true for dropWaveform.
            return zonePicker (true);
        case Field::mapLow:
            // The low key is clamped to keyHigh, and the high key below to keyLow, so a zone's
            // range never inverts.
            return zoneField ([] (Record& r, const SampleZone& z) { bar (r, noteName (z.keyLow), (float) z.keyLow / 127.0f); },
                              [] (SampleZone& z, float d) { z.keyLow = juce::jlimit (0, (int) z.keyHigh, (int) z.keyLow + (int) d); });
        case Field::mapHigh:
            return zoneField ([] (Record& r, const SampleZone& z) { bar (r, noteName (z.keyHigh), (float) z.keyHigh / 127.0f); },
                              [] (SampleZone& z, float d) { z.keyHigh = juce::jlimit ((int) z.keyLow, 127, (int) z.keyHigh + (int) d); });
        case Field::mapRoot:
            return zoneField ([] (Record& r, const SampleZone& z) { bar (r, noteName (z.root), (float) z.root / 127.0f); },
                              [] (SampleZone& z, float d) { z.root = juce::jlimit (0, 127, (int) z.root + (int) d); });
        case Field::mapGain:
            // Gain moves 0.5 dB per unit within -48..12 dB. The bar maps that span to 0..1, so -18
            // dB gives 0.5.
            return zoneField ([] (Record& r, const SampleZone& z) { bar (r, juce::String (z.gain, 1) + " dB", (z.gain + 48.0f) / 60.0f); },
                              [] (SampleZone& z, float d) { z.gain = juce::jlimit (-48.0f, 12.0f, z.gain + 0.5f * d); });
        case Field::mapPan:
            // Pan moves 0.02 per unit, so 50 units go from the centre to one side.
            return zoneField ([] (Record& r, const SampleZone& z) { bar (r, panText (z.pan), (z.pan + 1.0f) * 0.5f); },
                              [] (SampleZone& z, float d) { z.pan = juce::jlimit (-1.0f, 1.0f, z.pan + 0.02f * d); });
        case Field::addZone:
            return { action, {}, [&s] {
                        s.chooseAudioFile ("Add a sample as a new zone", [&s] (const juce::String& path) { s.addZone (path); });
                    },
                     true };
        case Field::removeZone:
            return zoneAction ([&s] { s.removeZone(); });

        // ZONE VEL
        case Field::velLow:
            // Velocity bounds follow the same rule as the key range: low never passes high, and
            // high never falls below low.
            return zoneField ([] (Record& r, const SampleZone& z) { bar (r, juce::String (z.velocityLow), (float) z.velocityLow / 127.0f); },
                              [] (SampleZone& z, float d) {
                                  z.velocityLow = juce::jlimit (0, (int) z.velocityHigh, (int) z.velocityLow + (int) d);
                              });
        case Field::velHigh:
            return zoneField ([] (Record& r, const SampleZone& z) { bar (r, juce::String (z.velocityHigh), (float) z.velocityHigh / 127.0f); },
                              [] (SampleZone& z, float d) {
                                  z.velocityHigh = juce::jlimit ((int) z.velocityLow, 127, (int) z.velocityHigh + (int) d);
                              });
        case Field::velTune:
            // Tune moves one cent per unit within ±1200 cents. 0 ct sits at the middle of the bar.
            return zoneField ([] (Record& r, const SampleZone& z) {
                bar (r, juce::String (juce::roundToInt (z.tune)) + " ct", (z.tune + 1200.0f) / 2400.0f);
            },
                              [] (SampleZone& z, float d) { z.tune = juce::jlimit (-1200.0f, 1200.0f, z.tune + d); });
        case Field::replaceZone:
            return zoneAction ([&s] {
                s.chooseAudioFile ("Put a different sample under this zone", [&s] (const juce::String& path) { s.replaceZoneFile (path); });
            });

        // SEQUENCER: the armed track.
        case Field::trackLength:
            // Both show and edit start from playedLength rather than the stored length. The edit
            // is clamped to 1..kNumSteps. A 16-step track gives a bar of 15/127.
            return trackField ([] (Record& r, const Track& t) {
                const int length = t.playedLength();
                bar (r, juce::String (length) + " st", (float) (length - 1) / 127.0f);
            },
                               [] (Track& t, float d) { t.length = juce::jlimit (1, kNumSteps, t.playedLength() + (int) d); });
        case Field::trackScale:
            // The bar places the scale's value clamped to 0..2 at 0, 0.5 or 1. A move goes to
            // nextScale in the direction of its sign.
            return trackField ([] (Record& r, const Track& t) { bar (r, scaleName (t.scale), (float) juce::jlimit (0, 2, (int) t.scale) * 0.5f); },
                               [] (Track& t, float d) { t.scale = nextScale (t.scale, sign (d)); });
        case Field::trackOn:
        {
            // Any positive movement turns the track on; zero or negative turns it off.
            auto f = trackField ([] (Record& r, const Track& t) { bar (r, t.on == 1 ? "On" : "Off", t.on == 1 ? 1.0f : 0.0f); },
                                 [] (Track& t, float d) { t.on = d > 0.0f ? 1 : 0; });
            // The original show is copied into the init-capture. The wrapper sets the label to the
            // armed track's number and then calls that copy, rather than calling itself.
            f.show = [&c, show = f.show] (Record& r) {
                r.label = "TRACK " + juce::String (c.track() + 1);
                show (r);
            };
            return f;
        }
        case Field::clearTrack:
            // Press-only: clearTrack acts on the armed track.
            return { action, {}, [&cmd] { cmd.clearTrack(); }, true };

        // The selected step.
        case Field::step:
            // Shows the clamped selected step, one-based. A move starts from step 0 when none is
            // selected (-1) and leaves the range to selectStep.
            return { [&c] (Record& r) {
                        const int step = juce::jlimit (0, kNumSteps - 1, c.selectedStep);
                        bar (r, juce::String (step + 1), (float) step / 127.0f);
                    },
                     [&c] (float d) { c.selectStep (std::max (c.selectedStep, 0) + (int) d); } };
        case Field::stepNote:
            return stepField ([] (Record& r, const Step& st) {
                // Only the first note slot is shown, and only on a triggered step whose first slot
                // holds a note.
                if (st.trig != 0 && st.notes[0] >= 0)
                    r.valueText = noteName (st.notes[0]);
                else
                    none (r);
            },
                              [] (Step& st, float d) {
                                  // A move transposes every slot holding a note (>= 0) and clamps
                                  // each to 0..127. Negative slots stay empty.
                                  for (auto& note : st.notes)
                                      if (note >= 0)
                                          note = (int8_t) juce::jlimit (0, 127, note + (int) d);
                              });
        case Field::stepVelocity:
            // Velocity is clamped to 1..127, so an edit never reaches zero.
            return stepField ([] (Record& r, const Step& st) {
                if (st.trig != 0)
                    r.valueText = juce::String ((int) st.velocity);
                else
                    none (r);
            },
                              [] (Step& st, float d) { st.velocity = (uint8_t) juce::jlimit (1, 127, st.velocity + (int) d); });
        case Field::stepLength:
            // Length moves 0.1 steps per unit within 0.1..16. The bar is length / 16.
            return stepField ([] (Record& r, const Step& st) {
                if (! st.isEmpty())
                    bar (r, juce::String (st.length, 1) + " st", st.length / 16.0f);
                else
                    none (r);
            },
                              [] (Step& st, float d) { st.length = juce::jlimit (0.1f, 16.0f, st.length + 0.1f * d); });
        case Field::stepSlide:
            return stepField ([] (Record& r, const Step& st) {
                // Slide and accent follow the switch rule: positive is on, anything else is off.
                if (st.trig != 0)
                    r.valueText = st.slide != 0 ? "On" : "Off";
                else
                    none (r);
            },
                              [] (Step& st, float d) { st.slide = d > 0.0f ? 1 : 0; });
        case Field::stepAccent:
            return stepField ([] (Record& r, const Step& st) {
                if (st.trig != 0)
                    r.valueText = st.accent != 0 ? "On" : "Off";
                else
                    none (r);
            },
                              [] (Step& st, float d) { st.accent = d > 0.0f ? 1 : 0; });
        case Field::stepClear:
        {
            // Shows "press" only while the step has content. The move is cleared, so turning this
            // cell does nothing.
            auto f = stepField ([] (Record& r, const Step& st) {
                if (! st.isEmpty())
                    action (r);
                else
                    none (r);
            },
                                {});
            f.move = nullptr;
            // The press re-checks the selection and the step's content. It then passes the index
            // relative to the current 16-step trig page: step 37 on page 2 gives 5.
            f.press = [&c, &cmd] {
                const int selected = c.selectedStep;
                if (selected >= 0 && selected < kNumSteps && ! c.link.step (c.track(), selected).isEmpty())
                    cmd.trigClear (selected - 16 * c.trigPage);
            };
            f.key = true;
            return f;
        }
        case Field::stepChance:
            // Chance is a percentage, clamped to 0..100.
            return stepField ([] (Record& r, const Step& st) { bar (r, juce::String ((int) st.chance) + " %", (float) st.chance / 100.0f); },
                              [] (Step& st, float d) { st.chance = (uint8_t) juce::jlimit (0, 100, st.chance + (int) d); });
        case Field::stepEvery:
            return stepField ([] (Record& r, const Step& st) {
                // condition packs "a" in the high nibble and "of" in the low nibble. For example,
                // 0x34 means 3 of 4. An "of" of zero means no condition, and the cell then shows
                // nothing.
                const int a = st.condition >> 4, of = st.condition & 15;
                if (of == 0)
                    none (r);
                else
                    bar (r, juce::String (a), (float) a / 8.0f);
            },
                              [] (Step& st, float d) {
                                  const int a = st.condition >> 4, of = st.condition & 15;
                                  // "a" is clamped to 1..of, or to 1 when "of" is zero.
                                  const int na = juce::jlimit (1, std::max (of, 1), a + (int) d);
                                  st.condition = (uint8_t) ((na << 4) | of);
                              });
        case Field::stepOf:
            return stepField ([] (Record& r, const Step& st) {
                const int of = st.condition & 15;
                bar (r, of == 0 ? juce::String ("off") : juce::String (of), (float) of / 8.0f);
            },
                              [] (Step& st, float d) {
                                  const int a = st.condition >> 4, of = juce::jlimit (0, 8, (st.condition & 15) + (int) d);
                                  // Moving "of" to 0 clears the whole condition. Otherwise "a" is
                                  // pulled into 1..of, so a=5 with "of" moving from 6 to 4 gives
                                  // 0x44.
                                  st.condition = of == 0 ? (uint8_t) 0 : (uint8_t) ((std::min (std::max (a, 1), of) << 4) | of);
                              });
        case Field::stepMicro:
            return stepField ([] (Record& r, const Step& st) {
                // Micro-timing spans -23..23, and positive values get a "+". 0 sits at the middle
                // of the bar, since (0 + 23) / 46 = 0.5.
                bar (r, (st.micro > 0 ? "+" : "") + juce::String ((int) st.micro), (float) (st.micro + 23) / 46.0f);
            },
                              [] (Step& st, float d) { st.micro = (int8_t) juce::jlimit (-23, 23, st.micro + (int) d); });
        case Field::retrigRate:
            return stepField ([] (Record& r, const Step& st) {
                const int rate = juce::jlimit (0, 8, (int) st.retrigRate);
                bar (r, retrigRateName (rate), (float) rate / 8.0f);
            },
                              [] (Step& st, float d) {
                                  // Rate is clamped to 0..8. Switching retrig on with fewer than 2
                                  // hits sets 4 hits.
                                  st.retrigRate = (uint8_t) juce::jlimit (0, 8, st.retrigRate + (int) d);
                                  if (st.retrigRate > 0 && st.retrigHits < 2)
                                      st.retrigHits = 4;
                              });
        case Field::retrigHits:
            return stepField ([] (Record& r, const Step& st) {
                // Hits and decay show only while the rate is above zero. Hits read at least 1 and
                // edit within 1..32.
                if (juce::jlimit (0, 8, (int) st.retrigRate) == 0)
                    none (r);
                else
                    r.valueText = juce::String (std::max ((int) st.retrigHits, 1));
            },
                              [] (Step& st, float d) { st.retrigHits = (uint8_t) juce::jlimit (1, 32, st.retrigHits + (int) d); });
        case Field::retrigDecay:
            return stepField ([] (Record& r, const Step& st) {
                // Decay spans -12..6 dB, so 0 dB sits at 12/18 of the bar.
                if (juce::jlimit (0, 8, (int) st.retrigRate) == 0)
                    none (r);
                else
                    bar (r, juce::String ((int) st.retrigDecay) + " dB", (float) (st.retrigDecay + 12) / 18.0f);
            },
                              [] (Step& st, float d) { st.retrigDecay = (int8_t) juce::jlimit (-12, 6, st.retrigDecay + (int) d); });

        case Field::none:
        default:
            // An empty behaviour has no show, no move and no press.
            return {};
    }
}
} // namespace

FieldBehaviour fieldBehaviour (Field field, PanelContext& context, SequenceCommands& commands, SampleActions& samples)
{
    // The Fields temporary ends here. The returned callables refer to context, commands and
    // samples, which must outlive them.
    return Fields { context, commands, samples }.of (field);
}
} // namespace tavi::panel
