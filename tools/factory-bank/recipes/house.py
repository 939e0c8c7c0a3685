"""House: shuffled hats, claps pushed a little late, chord stabs and offbeat bass.
Three presets are the category's playable stabs and keys without a pattern."""

from .kit import (amp, chord, chorus, cond, delay, eq, filt_a, hits, line, merge, nudge, osc, space, step,
                  track)
from .machines import pattern_preset
from .voices import bass, clap, hat, keys, kick, metal, pluck, shaker, snare

CATEGORY = "House"

ORGAN = merge(osc(1, "Organ", shape=80), osc(2, "Organ", shape=55, oct="8'", level=-6), filt_a(3200, res=10, env=20),
              amp(0.002, 0.25, 30, 0.12))
PIANO = merge(keys("Bell", shape=15, decay=1.2), osc(2, "Saw", level=-18), filt_a(2800, res=5, env=40))
STRINGS = merge(osc(1, "Saw", detune=-10), osc(2, "Saw", detune=10), filt_a(2200, res=10, env=10), amp(0.08, 0.4, 70, 0.3))


def jack(name, swing, stab_sound, stab_chord, stab_steps, bassline, seed, hat_grid="..x...x...x...x.", shuffle="xoxoxoxoxoxoxoxo"):
    shaker_steps = hits(shuffle, "C1", v=80, soft=35)
    for s in shaker_steps:
        if s["s"] % 2:
            s["mt"] = 3  # pushed sixteenths on top of the swing
    stab = [step(st, chord(*stab_chord), v=100 - 10 * (i % 2), l=0.75, mt=(-2 if i % 2 else 1),
                 c=(cond(1, 2) if i == len(stab_steps) - 1 else None),
                 lock=({"fACutoff": 1800 + 300 * seed} if i == 0 else None))
            for i, st in enumerate(stab_steps)]
    tracks = [
        track(hits("x...x...x...x...", "C1", v=118)),
        track(nudge(hits(hat_grid, "C1", v=95), s2=2, s6=2, s10=2, s14=2)),
        track(shaker_steps),
        track(nudge(hits("....x.......x...", "C1", v=110), s4=3, s12=3) + [step(15, "C1", v=60, c=cond(2, 2))]),
        track(line(bassline, v=100, gate=0.5)),
        track(stab),
        track(hits("......x......x.." if seed % 2 else "...x.......x....", "C1", v=80, p=None) +
              [step(9, "C1", v=70, p=50)]),
        track(hits("x...............", "C1", v=70), length=32),
    ]
    kit = [
        kick(drop=22, punch=0.04, decay=0.32 + 0.02 * seed, tone=1000, click=-28),
        hat(decay=0.18, tone=7500 + 200 * seed, res=20),
        shaker(decay=0.05, tone=7000 - 100 * seed),
        clap(tone=1250 + 40 * seed),
        merge(bass("Sine" if seed % 2 else "Square", cutoff=500, res=20, env=40, decay=0.2), amp(0.002, 0.3, 60, 0.1)),
        stab_sound,
        snare(body="Sine", snap=-8, tone=3000, decay=0.12) if seed % 2 else metal(ratio="3/2", tone=4000, decay=0.2),
        metal(ratio="5/2", tone=5000, decay=1.6),
    ]
    params = merge({"seqSwing": swing}, space(level=55, decay=50, size=55, wet=16), chorus("I"),
                   delay("1/8", "1/4", feedback=30, wet=12) if seed % 3 == 0 else {}, eq(low=2, high=1))
    return pattern_preset(name, tracks, params, kit)


def presets():
    return [
        jack("Jackin Basement", 60, ORGAN, (60, 3, 7, 10), (2, 6, 10, 14), ". . C1 . . . C1 . . . C1 . . . D#1 .", 1),
        jack("Sunday Piano Club", 58, PIANO, (57, 4, 7, 11), (0, 3, 6, 10), ". . A0 . . . A0 . . . F1 . . . G1 .", 2),
        jack("Disco Mirror", 62, STRINGS, (62, 3, 7), (2, 10), "D1 . D2 . D1 . D2 . D1 . D2 . F1 . D2 .", 3),
        jack("Warm Vinyl Room", 57, merge(ORGAN, osc(1, "Organ", shape=40)), (55, 5, 10), (3, 7, 11, 14),
             ". . G0 . . . G0 . . . G0 . . . A#0 .", 4, hat_grid="..x..xx...x..xx."),
        jack("Deep Lagoon", 59, merge(PIANO, {"analogue": 40}), (53, 3, 7, 10), (2, 9), ". . F1 . . F1 . . . . F1 . . . G#1 .", 5),
        jack("Chicago Sway", 61, merge(pluck("Square", cutoff=1200, env=50, decay=0.2), {"osc1Shape": 30}), (60, 4, 7),
             (2, 6, 8, 14), "C1 . . C1 . . C2 . C1 . . C1 . . A#0 .", 6),
        jack("Late Train Home", 56, STRINGS, (58, 3, 7, 10), (0, 8), ". . A#0 . . . A#0 . . . C1 . . . D#1 .", 7,
             shuffle="x.o.x.o.x.o.x.oo"),
        {"name": "Church Organ Stab", "params": merge(ORGAN, space(level=50, decay=40, wet=15), eq(low=1))},
        {"name": "Ninety Piano", "params": merge(PIANO, chorus("I"), space(level=60, decay=50, wet=20))},
        {"name": "Garage Chord Memory", "params": merge(pluck("Saw", cutoff=1600, env=40, decay=0.25), osc(2, "Square", detune=-5),
                                                        delay("1/8", feedback=35, wet=20), chorus("II"))},
    ]
