"""Arps: broken chords from the sequencer, with cutoff and shape locks per step and
retrig rolls at the turnarounds."""

from .kit import amp, chorus, delay, filt_a, fenv, merge, note, osc, space, step, track
from .machines import pattern_preset, with_locks
from .voices import keys, lead, pluck

CATEGORY = "Arps"


def arpeggio(root, shape, order):
    notes = [note(root) + i for i in shape]
    return [notes[i % len(notes)] + 12 * (i // len(notes)) for i in order]


UP = [0, 1, 2, 3, 4, 5, 6, 7]
UP_DOWN = [0, 1, 2, 3, 4, 3, 2, 1]
LEAP = [0, 4, 1, 5, 2, 6, 3, 7]


def arp(name, sound, root, shape, order, every=1, length=16, scale=1, lock=("fACutoff", [800, 1200, 1800, 2600]),
        rolls=(7,), extra=None, second=None):
    notes = arpeggio(root, shape, order)
    steps = [step(i * every, notes[i % len(notes)], v=(110 if i % 4 == 0 else 85), l=0.8 * every)
             for i in range(length // every)]
    with_locks(steps, *lock)
    for r in rolls:
        if r < len(steps):
            steps[r].update(rr=4, rc=2, rd=-4)
    tracks = [track(steps, length=length, scale=scale)]
    if second:
        tracks.append(second)
    return pattern_preset(name, tracks, merge(sound, extra or {}))


def presets():
    echo = delay("1/8", "1/4", feedback=40, wet=24, pingpong=True)
    return [
        arp("Crystal Stairs", merge(keys("Bell", shape=30, decay=0.7), echo), "C3", (0, 4, 7, 11), UP),
        arp("Minor Cascade", merge(pluck("Saw", cutoff=900, env=55), echo), "A2", (0, 3, 7, 10), UP_DOWN, rolls=(7, 15)),
        arp("Sixteenth Engine", merge(pluck("Square", cutoff=1100, env=45, decay=0.15), space(level=50, wet=15)), "D3",
            (0, 3, 7, 12), LEAP, scale=2, length=32, rolls=(15, 31)),
        arp("Arp Voyage", merge(lead("Saw", cutoff=1500, res=40, glide=0), amp(0.002, 0.2, 50, 0.1), echo), "E2",
            (0, 7, 12, 15), UP, lock=("fARes", [20, 40, 60, 40])),
        arp("Harp Machine", merge(pluck("Tri", cutoff=2400, env=30, decay=0.4), chorus("II"), space(level=70, decay=60, wet=25)),
            "F3", (0, 4, 7, 9), UP_DOWN, every=1, lock=("pan", [-40, -15, 15, 40])),
        arp("Triplet Spiral", merge(pluck("Saw", cutoff=700, env=70, decay=0.2), echo), "G2", (0, 3, 7), LEAP, length=12,
            rolls=(5, 11)),
        arp("Octave Jumper", merge(osc(1, "Square", shape=30), osc(2, "Square", shape=60, oct="8'", level=-10),
                                   filt_a(1400, res=30, env=50), fenv(0.001, 0.15, 10, 0.1), amp(0.001, 0.2, 40, 0.1), echo),
            "C2", (0, 12, 7, 19), UP, lock=("osc1Shape", [10, 40, 70, 90])),
        arp("Glass Gears", merge(keys("Digi", shape=60, decay=0.5), echo), "B2", (0, 2, 7, 9), LEAP, every=2, length=16,
            rolls=(3,)),
        arp("Eighth Note Dream", merge(pluck("Saw", cutoff=1600, env=35, decay=0.35), chorus("III"),
                                       space(level=80, decay=70, wet=30)), "D#3", (0, 4, 7, 11, 14), UP_DOWN, every=2,
            scale=0, rolls=(2,)),
        arp("Split Hands", merge(pluck("Square", cutoff=1000, env=60), echo), "A2", (0, 3, 7, 10), UP,
            second=track([step(0, note("A1"), v=110, l=3), step(8, note("F1"), v=110, l=3)], length=16)),
    ]
