"""Trance: supersaw stacks, gated pads and plucks wide enough for a breakdown."""

from .kit import amp, chorus, delay, eq, filt_a, fenv, lfo1, merge, mods, osc, space, variations
from .voices import lead, pad, pluck

CATEGORY = "Trance"

HALL = merge(space(level=80, decay=70, size=85, wet=30), delay("1/8", "1/4", feedback=40, wet=22, pingpong=True))


def presets():
    stack = merge(osc(1, "Saw", detune=-18), osc(2, "Saw", detune=18), osc(3, "Saw", detune=-7, oct="8'", level=-6),
                  osc(4, "Saw", detune=9, level=-4), filt_a(3200, res=15, env=30, key=50), fenv(0.005, 0.6, 50, 0.5),
                  amp(0.005, 0.5, 85, 0.6), chorus("II"), HALL, {"spread": 80, "analogue": 20})
    return variations(stack, [
        ("Supersaw Sunrise", {}),
        ("Gated Euphoria", merge(lfo1(None, 100, "VCA", "Square", sync=True, div="1/16"), amp(0.01, 1, 100, 0.3))),
        ("Breakdown Strings", merge(amp(0.6, 1, 90, 2), filt_a(1800, res=10, env=15), lfo1(0.2, 12, "VCF", "Sine"))),
        ("Anthem Pluck", merge(pluck("Saw", cutoff=1200, env=60, decay=0.25), osc(3, "Saw", detune=-12), osc(4, "Saw", detune=12),
                               {"spread": 70})),
        ("Acid Rain Lead", merge(lead("Saw", cutoff=1400, res=55), osc(3, "Saw", detune=-15), lfo1(None, 30, "VCF", "Triangle", sync=True,
                                                                                             div="1/8"))),
        ("Hands in the Air", merge(filt_a(6000, res=5, env=10), osc(1, "Saw", detune=-25), osc(2, "Saw", detune=25))),
        ("Sidechain Dream", merge(lfo1(None, 60, "VCA", "Triangle", sync=True, div="1/4"), pad(cutoff=2200, attack=0.2, release=1))),
        ("Hoover Horizon", merge(osc(1, "Square", shape=20, detune=-20), osc(2, "Square", shape=40, detune=20),
                                 mods(("Env filter", "Pitch all", -8), first=12), {"glideTime": 90})),
        ("Laser Harp", merge(pluck("Square", cutoff=2000, env=40, decay=0.4), delay("1/16", "1/8", feedback=55, wet=30))),
        ("Eternal Uplifter", merge(pad(cutoff=2600, attack=0.4, release=2, detune=20, motion=15), osc(4, "Saw", detune=14),
                                   eq(high=3))),
    ])
