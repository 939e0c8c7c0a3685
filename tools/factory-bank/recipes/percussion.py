"""Percussion: hand drums, bells, shakers and blocks from the synth voice. Tuned to C1."""

from .kit import amp, filt_a, merge, noise, osc, space
from .voices import conga, cowbell, metal, rim, shaker, tom

CATEGORY = "Percussion"


def perc(name, sound):
    return {"name": name, "params": merge(sound, space(level=40, decay=35, wet=12))}


def presets():
    return [
        perc("Conga Open", conga(drop=4, decay=0.3)),
        perc("Conga Slap", merge(conga(drop=7, decay=0.12, tone=3000), noise(-20))),
        perc("Bongo Hi", merge(conga(drop=6, decay=0.15), osc(1, "Sine", oct="4'"))),
        perc("Cowbell Classic", cowbell()),
        perc("Cowbell Tight", cowbell(decay=0.1)),
        perc("Rim Click", merge(rim(decay=0.14), space(level=60, decay=40, wet=25))),
        perc("Woodblock", merge(conga(drop=3, decay=0.15, tone=5000), osc(1, "Sine", oct="4'"))),
        perc("Shaker Egg", shaker(decay=0.09)),
        perc("Tambourine Jingle", merge(metal(ratio="16", fm=60, tone=7000, decay=0.25), noise(-10))),
        perc("Claves", merge(osc(1, "Sine", oct="4'", detune=30), {"osc2On": False}, filt_a(6000, res=0, env=0, key=0),
                             amp(0.001, 0.07, 0, 0.07))),
        perc("Timbale Ring", merge(tom(drop=5, decay=0.5, wave="Tri"), osc(1, "Tri", oct="4'"), noise(-24))),
        perc("Agogo Pair", merge(osc(1, "Sine", oct="4'", fm=30, src="Pair"), osc(2, "Sine", oct="4'", ratio="5/2", level=-60),
                                 filt_a(5000, res=0, env=0, key=0), amp(0.001, 0.3, 0, 0.3))),
    ]
