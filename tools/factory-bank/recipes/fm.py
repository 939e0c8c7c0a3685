"""FM: phase modulation between oscillator pairs, with envelope 3 and velocity moving the index."""

from .kit import amp, chorus, eq, env3, filt_a, lfo1, merge, mods, osc, space, variations, delay

CATEGORY = "FM"


def pair(ratio="2", fm=45, decay=1.2, index_env=50, carrier="Sine"):
    """Oscillator 1 carries, oscillator 2 (silent) modulates at `ratio`."""
    return merge(osc(1, carrier, fm=fm, src="Pair"), osc(2, "Sine", ratio=ratio, level=-60),
                 env3(0.001, decay * 0.5, 0, decay), mods(("Env 3", "FM osc 1", index_env), ("Velocity", "FM osc 1", 20), first=1),
                 filt_a(12000, res=0, env=0, key=0), amp(0.001, decay, 30, decay * 0.8), {"velFilter": 0},
                 space(level=55, decay=50, wet=18))


def presets():
    return variations(pair(), [
        ("Tine Piano", {}),
        ("Tubular Bell", merge(pair(ratio="7/2", fm=60, decay=3), amp(0.001, 3, 0, 3))),
        ("Operator Bass Knock", merge(pair(ratio="1", fm=70, decay=0.3, index_env=70), osc(1, "Sine", oct="32'", fm=70, src="Pair"),
                                amp(0.001, 0.4, 60, 0.15))),
        ("Glass Marimba", pair(ratio="4", fm=35, decay=0.5, index_env=60)),
        ("Steel Drum Isle", pair(ratio="3/2", fm=50, decay=0.7)),
        ("Metallic Lead", merge(pair(ratio="3", fm=55, decay=2), amp(0.005, 0.5, 90, 0.3), {"glideTime": 40})),
        ("Clang Plate", pair(ratio="16", fm=75, decay=1.5, index_env=30)),
        ("Feedback Growl", merge(osc(1, "Sine", fm=70, src="Osc 1"), {"osc2On": False}, filt_a(3000, res=20, env=30),
                                 amp(0.005, 0.5, 80, 0.2), mods(("LFO 1", "FM osc 1", 30), first=3), {"lfo1Rate": 3})),
        ("Celesta Dust", merge(pair(ratio="5", fm=30, decay=0.9), osc(3, "Sine", oct="4'", level=-18))),
        ("Brass Operator", merge(pair(ratio="1", fm=60, decay=1, index_env=40), env3(0.08, 0.6, 60, 0.4), amp(0.04, 0.5, 85, 0.3))),
        ("Wood Flute FM", merge(pair(ratio="2", fm=20, decay=1), amp(0.08, 0.4, 85, 0.3), lfo1(5, 6, "Pitch", "Sine", delay=0.5))),
        ("Double Pair Organ", merge(pair(ratio="2", fm=30), osc(3, "Sine", oct="8'", fm=30, src="Pair"), osc(4, "Sine", ratio="3", level=-60),
                                    amp(0.005, 0.3, 90, 0.2))),
        ("Sitar Bend", merge(pair(ratio="5/2", fm=55, decay=2), mods(("Env 3", "Pitch all", 3), first=3))),
        ("Noise Modulated Bell", merge(pair(ratio="7/2", fm=40, decay=2), osc(1, "Sine", fm=25, src="Noise"), {"noiseOn": False})),
        ("Sub Ratio Pad", merge(pair(ratio="1/2", fm=40, decay=2.5, index_env=20), amp(0.8, 2, 80, 2), chorus("II"), eq(hpf=30))),
        ("Digital Harp", merge(pair(ratio="3", fm=45, decay=1), delay("1/8", feedback=35, wet=20))),
    ])
