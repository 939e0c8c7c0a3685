"""Leads: one voice in front, with glide, vibrato on the mod wheel and a bright filter."""

from .kit import amp, chorus, delay, filt_a, fenv, lfo1, lfo2, merge, mods, osc, space, sub, variations
from .voices import lead

CATEGORY = "Leads"


def presets():
    base = merge(lead(), delay("1/8", "1/4", feedback=30, wet=18))
    return variations(base, [
        ("Solar Flare", {}),
        ("Square Singer", merge(osc(1, "Square", shape=50), osc(2, "Square", shape=30, detune=-6), lfo2(5.5, 12, "Pitch"),
                                filt_a(3000, res=15))),
        ("Sync Razor", merge(osc(1, "Saw"), osc(2, "Saw", sync=True, oct="8'"), {},
                             mods(("Env filter", "Pitch osc 2", 30), first=10), filt_a(4200, res=20))),
        ("Whistle Glide", merge(osc(1, "Sine"), osc(2, "Tri", oct="8'", level=-10), filt_a(6000, res=0, env=0), {"glideTime": 120},
                                lfo2(5.8, 8, "Pitch"))),
        ("Vox Lead", merge(osc(1, "Vox", shape=35), osc(2, "Vox", shape=55, detune=5), lfo1(0.6, 20, "Shape", "Triangle"),
                           filt_a(3500, res=10))),
        ("Screaming Wire", merge(osc(1, "Saw"), osc(2, "Square", detune=-14), filt_a(1800, res=70, env=50, drive=12),
                                 lfo2(6, 10, "Pitch"))),
        ("Chip Hero", merge(osc(1, "Square", shape=0), osc(2, "Square", shape=50, oct="8'", level=-9),
                            filt_a(9000, res=0, env=0), amp(0.001, 0.2, 70, 0.1), {"glideTime": 20})),
        ("Brass Ribbon", merge(osc(1, "Saw"), osc(2, "Saw", detune=5), fenv(0.06, 0.5, 50, 0.3), filt_a(900, res=10, env=65),
                               amp(0.04, 0.4, 85, 0.3), chorus("I"))),
        ("Mono Fury", merge(osc(1, "Saw"), osc(2, "Saw", oct="32'", level=-4), sub(-6), filt_a(1500, res=40, env=60, drive=6),
                            {"glideTime": 70})),
        ("Theremin Ghost", merge(osc(1, "Sine"), osc(2, "Sine", detune=4, level=-6), filt_a(4000, res=0, env=0),
                                 lfo2(6.5, 20, "Pitch"), {"glideTime": 220}, space(level=70, decay=70, wet=30))),
    ])
