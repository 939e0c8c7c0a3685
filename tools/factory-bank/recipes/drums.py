"""Drums: kicks, snares, claps, hats, toms and cymbals made of oscillators, noise,
pitch envelopes and phase modulation. All are tuned to C1."""

from .kit import merge, osc, eq, filt_a, space
from .voices import clap, hat, kick, metal, snare, tom

CATEGORY = "Drums"


def drum(name, sound, room=None):
    return {"name": name, "params": merge(sound, space(**room) if room else {})}


def presets():
    return [
        drum("Kick Long Boom", kick(drop=20, punch=0.06, decay=0.9, tone=400)),
        drum("Kick Warehouse", kick(drop=30, punch=0.03, decay=0.35, tone=1400, click=-22)),
        drum("Kick Thud", kick(drop=16, punch=0.05, decay=0.25, tone=300)),
        drum("Kick Gabber", merge(kick(drop=36, punch=0.03, decay=0.4, tone=3000), filt_a(3000, res=20, env=40, key=0, drive=24))),
        drum("Kick Soft Felt", kick(drop=12, punch=0.04, decay=0.3, tone=250)),
        drum("Snare Tight", snare(snap=-3, tone=6000, decay=0.14)),
        drum("Snare Fat Tone", snare(body="Sine", snap=-7, tone=4000, decay=0.28, drop=10)),
        drum("Snare Brush", merge(snare(snap=0, tone=3000, decay=0.22, drop=2), osc(1, "Tri", level=-18)), {"level": 40, "decay": 30}),
        drum("Snare Rimshot", merge(snare(body="Square", snap=-6, tone=7000, decay=0.1, drop=14))),
        drum("Clap Classic", clap()),
        drum("Clap Wide Hall", clap(tone=1600, decay=0.3), {"level": 60, "decay": 45}),
        drum("Hat Closed Tick", hat(decay=0.06, tone=9000)),
        drum("Hat Closed Sizzle", hat(decay=0.06, tone=6000, res=30)),
        drum("Hat Open Wash", hat(decay=0.4, tone=7000, res=20)),
        drum("Hat Pedal Chick", hat(decay=0.06, tone=5000, mode="BP 12", res=40)),
        drum("Tom Low Boom", tom(drop=10, decay=0.45)),
        drum("Tom High Pop", merge(tom(drop=14, decay=0.22), osc(1, "Sine", oct="4'"))),
        drum("Cymbal Crash", metal(ratio="7/2", fm=85, tone=4500, decay=2.2)),
        drum("Cymbal Ride Bell", metal(ratio="5/2", fm=50, tone=3000, decay=1.4)),
        drum("Kick Sub Drop", merge(kick(drop=24, punch=0.15, decay=1.2, tone=300), eq(low=3))),
    ]
