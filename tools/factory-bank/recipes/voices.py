"""Sound templates shared by the categories: drum voices built from oscillators,
noise and pitch envelopes, and the basic synth families. Each returns a fresh dict
so recipes can merge their own changes on top."""

from .kit import amp, filt_a, fenv, lfo1, lfo2, merge, mods, no_oscs, noise, only_osc1, osc, pitch_drop, sub

# ---------------------------------------------------------------- drums
# Tuned to sound right on C1 (note 36); the keyboard still transposes them.
# Noise voices ignore key tracking so every note keeps the same colour.


def kick(drop=24, punch=0.045, decay=0.4, tone=900, click=-60):
    return merge(only_osc1("Sine", detune=-60), filt_a(tone, res=0, env=30, key=0),
                 fenv(0.001, 0.05, 0, 0.05), amp(0.001, decay, 0, decay * 0.6),
                 pitch_drop(drop, punch), noise(click) if click > -60 else {},
                 {"velAmp": 50, "oscReset": True, "glideTime": 0})


def snare(body="Tri", snap=-4, tone=5200, decay=0.18, drop=7):
    return merge(only_osc1(body, oct="8'", detune=-40, level=-5), noise(snap),
                 filt_a(tone, res=10, env=20, key=0), amp(0.001, decay, 0, decay * 0.8),
                 pitch_drop(drop, 0.03), {"velAmp": 60, "oscReset": True})


def hat(decay=0.045, tone=8000, mode="HP 12", res=15):
    return merge(no_oscs(), noise(0), filt_a(tone, res=res, env=0, key=0, mode=mode),
                 amp(0.001, decay, 0, decay), {"velAmp": 70})


def clap(tone=1300, decay=0.16):
    return merge(no_oscs(), noise(0), filt_a(tone, res=35, env=0, key=0, mode="BP 12"),
                 amp(0.001, decay, 0, decay * 1.2), {"velAmp": 60})


def tom(drop=12, decay=0.32, wave="Sine"):
    return merge(only_osc1(wave, oct="8'"), filt_a(2400, res=0, env=20, key=40),
                 amp(0.001, decay, 0, decay * 0.7), pitch_drop(drop, 0.07), {"velAmp": 60})


def metal(ratio="7/2", fm=70, tone=6000, decay=0.9):
    """Two square waves in phase modulation: cymbals, rides and bells of the kit."""
    return merge(osc(1, "Square", oct="4'", fm=fm, src="Pair"), osc(2, "Square", oct="4'", ratio=ratio, level=-60),
                 filt_a(tone, res=10, env=0, key=0, mode="HP 12"), amp(0.001, decay, 0, decay), {"velAmp": 60})


def cowbell(decay=0.25):
    return merge(osc(1, "Square", oct="8'", shape=40), osc(2, "Square", oct="8'", ratio="3/2", detune=-30),
                 filt_a(900, res=45, env=10, key=0, mode="BP 12"), amp(0.001, decay, 0, decay * 0.6), {"velAmp": 60})


def rim(tone=1700, decay=0.035):
    return merge(only_osc1("Square", oct="4'"), noise(-18), filt_a(tone, res=40, env=0, key=0, mode="BP 12"),
                 amp(0.001, decay, 0, decay), {"velAmp": 60})


def shaker(decay=0.07, tone=6500):
    return merge(no_oscs(), noise(0), filt_a(tone, res=10, env=0, key=0, mode="HP 12"),
                 amp(0.012, decay, 0, decay), {"velAmp": 80})


def conga(drop=5, decay=0.22, tone=1800):
    return merge(only_osc1("Sine", oct="8'", detune=40), filt_a(tone, res=10, env=10, key=30),
                 amp(0.001, decay, 0, decay * 0.6), pitch_drop(drop, 0.02), {"velAmp": 60})


# ---------------------------------------------------------------- synth families


def bass(wave="Saw", cutoff=420, res=35, env=55, decay=0.25, sub_level=-4):
    """Heavy below 150 Hz: the sub an octave under, a short filter envelope for the bite."""
    return merge(osc(1, wave), osc(2, wave, detune=6, level=-4), sub(sub_level),
                 filt_a(cutoff, res=res, env=env, key=30), fenv(0.002, decay, 10, 0.15),
                 amp(0.002, 0.5, 80, 0.12), {"glideTime": 40})


def pad(wave="Saw", cutoff=1400, attack=1.2, release=2.5, detune=12, motion=25):
    """Detuned oscillators, slow envelopes and a drifting filter."""
    return merge(osc(1, wave, detune=-detune), osc(2, wave, detune=detune), osc(3, wave, oct="8'", detune=5, level=-8),
                 filt_a(cutoff, res=15, env=20, key=40), fenv(attack * 1.5, 2.0, 60, release),
                 amp(attack, 1.5, 85, release), lfo1(0.12, motion, "VCF", "Sine"), lfo2(0.3, 4, "Pitch"),
                 mods(("LFO 2", "Pan", 30), ("Random", "Filter A cutoff", 8), first=11),
                 {"spread": 60, "analogue": 30})


def lead(wave="Saw", cutoff=2600, res=25, glide=40):
    return merge(osc(1, wave), osc(2, wave, detune=8), filt_a(cutoff, res=res, env=35, key=60),
                 fenv(0.005, 0.4, 45, 0.3), amp(0.004, 0.3, 85, 0.25), lfo2(5.2, 0, "Pitch"),
                 mods(("Mod wheel", "LFO 2 depth", 30), first=12),
                 {"glideTime": glide, "atVibrato": 40})


def pluck(wave="Saw", cutoff=900, env=70, decay=0.22):
    return merge(osc(1, wave), osc(2, wave, detune=7), filt_a(cutoff, res=30, env=env, key=50),
                 fenv(0.001, decay, 0, decay), amp(0.001, decay * 2.2, 0, decay * 1.5))


def keys(wave="Bell", shape=30, decay=1.8):
    return merge(osc(1, wave, shape=shape), osc(2, "Sine", oct="8'", level=-10), filt_a(5200, res=5, env=25, key=70),
                 fenv(0.002, decay * 0.6, 30, 0.6), amp(0.002, decay, 20, 0.7), {"velFilter": 60})
