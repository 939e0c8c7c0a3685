"""Classics: the sounds every analogue polysynth owner knows by heart."""

from .kit import amp, chorus, delay, filt_a, fenv, lfo1, lfo2, merge, mods, osc, space, variations, env3
from .voices import lead, pad, pluck

CATEGORY = "Classics"


def presets():
    base = merge(osc(1, "Saw"), osc(2, "Saw", detune=7), filt_a(2200, res=20, env=40, key=50),
                 fenv(0.01, 0.5, 50, 0.5), amp(0.01, 0.5, 80, 0.5), chorus("I"), space(level=50, decay=50, wet=18))
    return variations(base, [
        ("Eighties Brass", merge(fenv(0.08, 0.6, 55, 0.4), filt_a(800, res=10, env=70), amp(0.05, 0.4, 85, 0.35))),
        ("Stadium Polysaw", merge(osc(3, "Saw", detune=-12), filt_a(5000, res=10, env=20), amp(0.005, 0.2, 90, 0.2))),
        ("String Machine", merge(osc(1, "Saw", oct="8'"), osc(2, "Square", shape=45, oct="8'", detune=-6), chorus("III"),
                                 amp(0.3, 1, 90, 1.2), filt_a(3000, res=0, env=0))),
        ("Late Night Bass Keys", merge(osc(1, "Square", shape=50), osc(2, "Saw", oct="32'"), filt_a(600, res=30, env=60),
                                   amp(0.002, 0.6, 40, 0.2))),
        ("Sync Anthem", merge(osc(2, "Saw", sync=True, oct="8'"), mods(("Env filter", "Pitch osc 2", 40), first=10),
                              filt_a(3500, res=20))),
        ("Hoover Memory", merge(osc(1, "Saw", detune=-25), osc(2, "Saw", detune=25), osc(3, "Square", oct="32'", level=-6),
                                lfo1(4.5, 30, "Pitch", "Triangle"), {"glideTime": 150}, env3(0.001, 0.3, 0, 0.3),
                                mods(("Env 3", "Pitch all", -10), first=12))),
        ("Pluck Eighty-One", merge(pluck("Saw", cutoff=1100, env=60, decay=0.3), chorus("II"))),
        ("Berlin Lead", merge(lead("Square", cutoff=1800, res=45), delay("1/8", feedback=40, wet=25))),
        ("Velvet Strings", merge(pad(cutoff=2200, attack=0.5, release=1.5, detune=8, motion=10), chorus("II"))),
        ("Square Organ", merge(osc(1, "Square", shape=50), osc(2, "Square", shape=50, oct="8'", level=-6),
                               filt_a(4000, res=0, env=0), amp(0.005, 0.1, 100, 0.08), lfo2(6, 6, "Pitch"))),
    ])
