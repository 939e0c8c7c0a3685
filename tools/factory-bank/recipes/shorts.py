"""Shorts: plucks, stabs and blips that end on their own."""

from .kit import amp, delay, filt_a, fenv, merge, mods, noise, osc, space, variations, env3
from .voices import pluck

CATEGORY = "Shorts"


def presets():
    base = merge(pluck(), space(level=50, decay=40, wet=18))
    return variations(base, [
        ("Snap Pluck", {}),
        ("Glass Blip", merge(osc(1, "Bell", shape=60), osc(2, "Sine", oct="8'"), filt_a(4000, res=10, env=40),
                             amp(0.001, 0.25, 0, 0.25))),
        ("Chord Stab Nine", merge(osc(1, "Saw"), osc(2, "Square", detune=-9), filt_a(1500, res=35, env=55),
                                  amp(0.001, 0.3, 0, 0.2), delay("1/8", feedback=30, wet=22))),
        ("Wood Knock", merge(osc(1, "Tri"), osc(2, "Sine", oct="8'", level=-6), noise(-20), filt_a(1800, res=20, env=30),
                             amp(0.001, 0.4, 0, 0.3), env3(0.001, 0.02, 0, 0.02), mods(("Env 3", "Pitch all", 20), first=12))),
        ("Laser Drop", merge(osc(1, "Square", shape=30), filt_a(2400, res=50, env=20), env3(0.001, 0.15, 0, 0.15),
                             mods(("Env 3", "Pitch all", 50), first=12), amp(0.001, 0.2, 0, 0.15))),
        ("Kalimba Tine", merge(osc(1, "Sine", fm=30, src="Pair"), osc(2, "Sine", ratio="7/2", level=-60),
                               filt_a(6000, res=0, env=0), env3(0.001, 0.1, 0, 0.1), mods(("Env 3", "FM osc 1", 50), first=12),
                               amp(0.001, 0.45, 0, 0.4))),
        ("Pizzicato Cloud", merge(osc(1, "Saw", detune=-8), osc(2, "Saw", detune=8), filt_a(700, res=20, env=80),
                                  fenv(0.001, 0.14, 0, 0.1), amp(0.002, 0.25, 0, 0.3), space(level=80, decay=65, wet=35))),
        ("Bit Chirp", merge(osc(1, "Digi", shape=70), osc(2, "Digi", shape=20, oct="8'"), filt_a(3000, res=30, env=50),
                            amp(0.004, 0.6, 0, 0.4), delay("1/16", feedback=60, wet=45))),
        ("Rubber Stab", merge(osc(1, "Square", shape=50), osc(2, "Saw", detune=12), filt_a(400, res=70, env=85),
                              fenv(0.001, 0.1, 0, 0.1), amp(0.001, 0.22, 0, 0.15))),
        ("Pocket Marimba", merge(osc(1, "Sine"), osc(2, "Sine", oct="4'", level=-14), filt_a(5000, res=0, env=0),
                                 amp(0.001, 0.35, 0, 0.3), {"velAmp": 90})),
    ])
