"""Ambient: long swells and drones that keep changing through the matrix and LFOs."""

from .kit import amp, chorus, delay, env3, filt_a, lfo1, lfo2, merge, mods, noise, osc, space, variations
from .voices import pad

CATEGORY = "Ambient"

VAST = merge(space(level=95, decay=88, size=95, wet=50, room="Wide"), delay("1/4", "1/2", feedback=45, wet=25, mix=60))


def presets():
    base = merge(pad(attack=2.5, release=5, cutoff=1100, motion=30), VAST, chorus("III"))
    return variations(base, [
        ("Weightless Hours", {}),
        ("Cold Light Drone", merge(osc(1, "Sine"), osc(2, "Tri", detune=4), osc(3, "Sine", oct="4'", level=-20),
                                   lfo1(0.03, 35, "VCF", "Sine"), filt_a(1800, res=20))),
        ("Breathing Walls", merge(noise(-18), lfo1(0.09, 45, "VCA", "Sine"), filt_a(700, res=30))),
        ("Slow Orbit", merge(osc(1, "Vox", shape=10), osc(2, "Vox", shape=90), env3(6, 6, 0, 4),
                             mods(("Env 3", "Shape all", 80), ("LFO 1", "Pan", 40), first=8), lfo1(0.07, 0, "VCF", "Triangle"))),
        ("Glacier Choir", merge(osc(1, "Vox", shape=45), osc(2, "Bell", shape=30), filt_a(2600, res=10),
                                lfo2(0.15, 10, "VCF"))),
        ("Underwater Cathedral", merge(osc(1, "Organ", shape=60), filt_a(500, res=45, env=10), lfo1(0.06, 50, "VCF", "Sine"))),
        ("Morning Haze", merge(osc(1, "Tri"), osc(2, "Saw", level=-14, detune=9), amp(4, 3, 90, 6), filt_a(1400, res=5))),
        ("Satellite Lull", merge(osc(1, "Digi", shape=10), osc(2, "Digi", shape=80, detune=-11), env3(3, 5, 30, 4),
                                 mods(("Env 3", "Filter A cutoff", 25), ("Random", "Pan", 60), first=8))),
        ("Distant Shoreline", merge(noise(-14), osc(1, "Sine"), osc(2, "Sine", oct="8'", level=-12),
                                    lfo1(0.11, 40, "VCF", "Triangle"), mods(("LFO 1", "Noise level", 30), first=9))),
        ("Lantern Field", merge(osc(1, "Bell", shape=70), osc(2, "Sine", detune=6), amp(1.5, 4, 60, 6),
                                lfo1(0.2, 15, "Shape", "Sine"))),
    ])
