"""Soundscapes: textures and weather more than notes; noise, slow random modulation and big spaces."""

from .kit import (amp, chorus, delay, env3, filt_a, lfo1, lfo2, merge, mods, noise, no_oscs, osc, space,
    variations)

CATEGORY = "Soundscapes"


def scape():
    return merge(osc(1, "Saw", detune=-15), osc(2, "Saw", detune=15), noise(-20), filt_a(900, res=30, env=10, key=20),
                 amp(2, 3, 85, 4), lfo1(0.07, 40, "VCF", "Sine"), lfo2(0.13, 5, "Pitch"),
                 mods(("Random", "Pan", 70), ("LFO 2", "Noise level", 20), first=11),
                 space(level=100, decay=92, size=100, wet=55, room="Wide"), delay("1/4", "1/2", feedback=55, wet=25, mix=70),
                 chorus("III"), {"spread": 100, "analogue": 60})


def presets():
    return variations(scape(), [
        ("Storm Front", merge(noise(-2), filt_a(500, res=50), lfo1(0.15, 60, "VCF", "S&H"))),
        ("Desert Wind", merge(no_oscs(), noise(0), filt_a(1200, res=70, mode="BP 12"), lfo1(0.05, 70, "VCF", "Sine"))),
        ("Deep Space Hum", merge(osc(1, "Sine", oct="32'"), osc(2, "Sine", detune=-30), filt_a(400, res=10))),
        ("Rain on Glass", merge(no_oscs(), noise(-4), filt_a(4000, res=20, mode="HP 12"), lfo1(8, 50, "VCA", "S&H"))),
        ("Haunted Radio", merge(osc(1, "Vox", shape=50), lfo1(0.3, 40, "Shape", "S&H"), filt_a(1800, res=40, mode="BP 12"))),
        ("Ocean Floor", merge(osc(1, "Sine"), noise(-8), filt_a(300, res=20), lfo1(0.08, 80, "VCF", "Sine"))),
        ("Industrial Ghosts", merge(osc(1, "Square", fm=60, src="Noise"), filt_a(1400, res=55), {"spread": 60})),
        ("Aurora Shimmer", merge(osc(1, "Bell", shape=80), osc(2, "Bell", shape=40, oct="4'"), filt_a(5000, res=10))),
        ("Frozen Machines", merge(osc(1, "Digi", shape=90), osc(2, "Digi", shape=10, detune=40), lfo1(0.4, 30, "Shape", "Square"))),
        ("Cave Drips", merge(osc(1, "Sine", oct="4'"), env3(0.001, 0.05, 0, 0.05), mods(("Env 3", "Pitch all", 30), first=9),
                             amp(0.001, 0.3, 0, 0.5), lfo1(3, 0, "VCF", "S&H"), space(level=100, decay=95, wet=60))),
        ("Wind Chimes at Dusk", merge(osc(1, "Bell", shape=95), osc(2, "Sine", ratio="7/2"), amp(0.001, 2, 0, 3),
                                      mods(("Random", "Pitch all", 20), first=9))),
        ("Nebula Drift", merge(osc(3, "Vox", shape=20, level=-8), osc(4, "Vox", shape=80, level=-8), env3(5, 5, 60, 5),
                               mods(("Env 3", "Shape all", 60), first=9))),
        ("Power Station", merge(osc(1, "Square", oct="32'"), osc(2, "Saw", oct="32'", detune=6), filt_a(250, res=60, drive=10),
                                lfo1(None, 40, "VCF", "Square", sync=True, div="1/2"))),
        ("Subway Tunnel", merge(noise(-6), filt_a(700, res=40, mode="BP 6"), lfo1(0.02, 90, "VCF", "Triangle"))),
        ("Whale Song", merge(osc(1, "Sine"), osc(2, "Tri", detune=20), lfo2(0.2, 60, "Pitch"), {"glideTime": 400},
                             filt_a(1500, res=20))),
        ("Lost Transmission", merge(osc(1, "Square", shape=10), lfo1(6, 60, "Pitch", "S&H"), filt_a(2500, res=30, mode="BP 12"))),
        ("Forest Morning", merge(noise(-14), osc(1, "Sine", oct="4'"), lfo1(7, 30, "Pitch", "Triangle"), amp(1, 1, 60, 3))),
        ("Magnetic Field", merge(osc(1, "Saw", fm=50, src="Pair"), osc(2, "Sine", ratio="1/2"), lfo1(0.1, 0, "VCF"),
                                 mods(("LFO 1", "FM osc 1", 50), first=9))),
        ("Abandoned Mall", merge(osc(1, "Organ", shape=40), filt_a(600, res=20), lfo2(0.4, 15, "Pitch"), {"analogue": 100})),
        ("Event Horizon", merge(osc(1, "Saw", oct="32'"), osc(2, "Saw", detune=-50), env3(8, 4, 100, 6),
                                mods(("Env 3", "Filter A cutoff", 40), ("Env 3", "Pitch osc 2", 6), first=9))),
    ])
