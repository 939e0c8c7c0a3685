"""Keys + Pad: a struck key on oscillators 1 and 2 with a pad on 3 and 4 that swells
in behind it through envelope 3 in the matrix."""

from .kit import amp, chorus, env3, eq, filt_a, fenv, lfo1, merge, mods, osc, space, variations

CATEGORY = "Keys + Pad"


def layer(key_wave="Bell", key_shape=30, pad_wave="Saw", swell=1.5, pad_amount=40):
    return merge(osc(1, key_wave, shape=key_shape), osc(2, "Sine", oct="8'", level=-12),
                 osc(3, pad_wave, detune=-9, level=-60), osc(4, pad_wave, detune=9, level=-60),
                 env3(swell, 2, 80, 2), mods(("Env 3", "Osc 3 level", pad_amount), ("Env 3", "Osc 4 level", pad_amount),
                                             ("LFO 1", "Pan osc 3", 40), ("LFO 1", "Pan osc 4", -40), first=1),
                 lfo1(0.25, 0, "VCF", "Sine"), filt_a(3600, res=10, env=25, key=60), fenv(0.002, 1.2, 40, 1.5),
                 amp(0.002, 2.5, 70, 1.8), chorus("II"), space(level=70, decay=60, size=70, wet=26), {"velFilter": 50})


def presets():
    return variations(layer(), [
        ("Glass Piano Halo", {}),
        ("Electric Dawn", merge(osc(1, "Sine", fm=40, src="Pair"), osc(2, "Sine", ratio="1", level=-60), mods(("Env filter", "FM osc 1", 30), first=5))),
        ("Organ over Strings", merge(osc(1, "Organ", shape=70), amp(0.005, 1, 90, 1.2), filt_a(4500, res=5, env=10))),
        ("Vibes and Velvet", merge(osc(1, "Sine"), osc(2, "Sine", oct="4'", level=-16), lfo1(5, 0, "VCA", "Sine"),
                                   mods(("LFO 2", "Amp", 15), first=5), {"lfo2Rate": 5.5})),
        ("Choir Behind Keys", merge(osc(3, "Vox", shape=30, level=-60), osc(4, "Vox", shape=70, level=-60))),
        ("Harpsichord Mist", merge(osc(1, "Square", shape=85), osc(2, "Saw", oct="8'", level=-10), filt_a(5000, res=20, env=40),
                                   amp(0.001, 1.2, 20, 0.8), eq(hpf=30))),
        ("Music Box Fog", merge(osc(1, "Bell", shape=85), osc(2, "Bell", oct="4'", shape=60, level=-14), env3(3, 2, 90, 3))),
        ("Clav and Cloud", merge(osc(1, "Square", shape=20), filt_a(2200, res=40, env=50), fenv(0.001, 0.2, 20, 0.2),
                                 amp(0.001, 0.8, 50, 1.5), eq(hpf=30))),
        ("Tine Dream", merge(osc(1, "Sine", fm=25, src="Pair"), osc(2, "Sine", ratio="2", level=-60), chorus("III"),
                               mods(("Velocity", "FM osc 1", 30), first=5))),
        ("Digital Grand Pad", merge(osc(1, "Digi", shape=40), osc(3, "Square", shape=40, level=-60),
                                    osc(4, "Square", shape=60, level=-60), env3(1, 2, 70, 2))),
        ("Marimba Meadow", merge(osc(1, "Sine"), osc(2, "Sine", oct="4'", level=-10), amp(0.001, 0.6, 25, 1.5),
                                 osc(3, "Tri", level=-60), osc(4, "Tri", level=-60))),
        ("Hymn for Two Hands", merge(osc(1, "Organ", shape=30), osc(3, "Saw", oct="8'", level=-60), env3(2.5, 2, 90, 3),
                                     filt_a(2400, res=10, env=20))),
    ])
