"""Basses: weight below 150 Hz from the sub and low oscillators, bite from the filter envelope."""

from .kit import amp, eq, filt_a, fenv, lfo1, merge, mods, noise, osc, sub, variations
from .voices import bass

CATEGORY = "Basses"


def presets():
    base = merge(bass(), eq(low=3, drive=2))
    return variations(base, [
        ("Rubber Floor", {}),
        ("Cellar Ladder", merge(osc(1, "Saw"), osc(2, "Square", oct="32'", level=-6), filt_a(300, res=55, env=65, drive=6))),
        ("Sub Marine", merge(osc(1, "Sine"), osc(2, "Tri", oct="8'", level=-14), sub(0, wave="Sine"), filt_a(600, res=0, env=10),
                             amp(0.004, 0.8, 90, 0.2))),
        ("Growl Engine", merge(osc(1, "Square", shape=30), osc(2, "Saw", detune=-12), filt_a(260, res=60, env=80, drive=12),
                               lfo1(6, 20, "VCF", "Sine", sync=True, div="1/16"))),
        ("Hollow Pluck Bass", merge(osc(1, "Tri"), osc(2, "Square", shape=80, level=-8), fenv(0.001, 0.12, 0, 0.1),
                                    filt_a(200, res=40, env=90), amp(0.001, 0.35, 30, 0.1))),
        ("Reese Tunnel", merge(osc(1, "Saw", detune=-22), osc(2, "Saw", detune=22), filt_a(700, res=20, env=15),
                               lfo1(0.4, 20, "VCF", "Sine"), amp(0.01, 1, 100, 0.25), {"spread": 40})),
        ("Fat Finger", merge(osc(1, "Square", shape=50), osc(2, "Square", shape=20, detune=-7), sub(-2, oct="-2", wave="Square"),
                             filt_a(500, res=25, env=50))),
        ("Dark Matter", merge(osc(1, "Digi", shape=60), osc(2, "Sine", oct="32'", level=-3), filt_a(350, res=30, env=40),
                              mods(("Velocity", "Filter A cutoff", 25), ("Env filter", "Drive A", 40), first=10), {"fADrive": 8})),
        ("Pick Bass", merge(osc(1, "Saw"), osc(2, "Tri", oct="8'", level=-10), noise(-30), fenv(0.001, 0.08, 20, 0.1),
                            filt_a(900, res=15, env=45), amp(0.001, 0.6, 40, 0.15))),
        ("Thunder Sine", merge(osc(1, "Sine", fm=35, src="Pair"), osc(2, "Sine", ratio="2", level=-60), sub(-3, wave="Sine"),
                               filt_a(1200, res=0, env=0), mods(("Env filter", "FM osc 1", 40), first=10),
                               fenv(0.001, 0.25, 0, 0.2), amp(0.002, 0.9, 70, 0.2))),
    ])
