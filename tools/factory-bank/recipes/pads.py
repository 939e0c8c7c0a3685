"""Pads: slow envelopes, detuned oscillators and filters that keep moving."""

from .kit import chorus, filt_a, fenv, lfo1, lfo2, merge, mods, osc, space, variations, amp, env3
from .voices import pad

CATEGORY = "Pads"

WASH = merge(chorus("II"), space(level=80, decay=72, size=80, wet=32))


def presets():
    base = merge(pad(), WASH)
    return variations(base, [
        ("Velvet Horizon", {}),
        ("Slow Bloom", merge(amp(2.6, 2, 90, 4), fenv(3.5, 3, 70, 4), filt_a(700, res=25, env=45))),
        ("Choir of Wires", merge(osc(1, "Vox", shape=20), osc(2, "Vox", shape=60, detune=9),
                                 lfo1(0.08, 15, "Shape", "Triangle"), mods(("LFO 2", "Shape all", 40), first=9))),
        ("Amber Drift", merge(osc(3, "Square", oct="8'", shape=30, level=-10), filt_a(900, res=30),
                              lfo1(0.05, 40, "VCF", "Sine"), chorus("III"))),
        ("Organ Fog", merge(osc(1, "Organ", shape=70), osc(2, "Organ", shape=40, oct="8'"), filt_a(2600, res=10),
                            lfo1(0.2, 10, "VCA", "Sine"))),
        ("Tidal Strings", merge(lfo1(0.35, 8, "Pitch", "Triangle", delay=1.5), filt_a(1900, res=10, env=10),
                                amp(0.9, 2, 80, 3.2), mods(("Velocity", "Filter A cutoff", 20), first=9))),
        ("Bellows", merge(osc(1, "Square", shape=55), osc(2, "Square", shape=25, detune=14), filt_a(1100, res=35),
                          env3(2, 3, 0, 2), mods(("Env 3", "Filter A cutoff", 30), ("Env 3", "Shape all", 50), first=8))),
        ("Frozen Lake", merge(osc(1, "Bell", shape=50), osc(2, "Sine", oct="8'"), osc(3, "Bell", oct="4'", shape=80, level=-14),
                              filt_a(5000, res=5, env=0), amp(1.5, 3, 70, 5), space(level=90, decay=85, size=95, wet=45))),
        ("Dusk Machine", merge(osc(1, "Digi", shape=20), osc(2, "Saw", detune=18), filt_a(1300, res=45),
                               lfo1(0.5, 25, "VCF", "S&H", sync=True, div="1"), chorus("I"))),
        ("Warm Blanket", merge(osc(1, "Tri"), osc(2, "Saw", detune=7, level=-8), filt_a(800, res=10, env=15),
                               amp(1.8, 2, 95, 3), lfo2(0.2, 6, "VCF"))),
    ])
