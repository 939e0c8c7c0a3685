"""Sequences: melodic patterns that change step by step through locks and retrigs.
The first nine are eight-track songs with their own sounds; the rest play one sound."""

from .kit import amp, chord, cond, delay, hits, merge, note, space, step, track
from .machines import arp_steps, pattern_preset, with_locks
from .voices import bass, hat, keys, kick, lead, pad, pluck, rim, shaker, snare

CATEGORY = "Sequences"

SCALES = {"minor": [0, 3, 5, 7, 10, 12], "dorian": [0, 2, 3, 7, 9, 12], "major": [0, 4, 7, 9, 11, 12],
          "phrygian": [0, 1, 5, 7, 8, 12]}


def motif(root, scale, pattern):
    """Scale degrees (indices into SCALES[scale], +6 = up an octave) to notes."""
    degrees = SCALES[scale]
    return [note(root) + 12 * (d // 6) + degrees[d % 6] for d in pattern]


def song(name, root, scale, seed, tempo_feel=1):
    arp = arp_steps(motif(root, scale, [0, 2, 4, 6, 3, 5, 1, 4]), every=2, v=95, l=1.5)
    with_locks(arp, "fACutoff", [900, 1400, 2200, 3000, 2200, 1400, 1100, 1800])
    arp[3].update(rr=6, rc=4, rd=-5)  # a roll in every bar
    counter = [step(s, n, v=80, l=0.5) for s, n in zip((1, 5, 9, 13), motif(root, scale, [6, 4, 8, 7]))]
    counter[2]["c"] = cond(2, 2)
    bassline = [step(s, note(root) - 12 + off, v=110, l=1.5) for s, off in ((0, 0), (3, 0), (6, 7), (8, 0), (11, 3), (14, -2))]
    chords = [step(0, chord(note(root) + 12, *((3, 7, 10) if scale != "major" else (4, 7, 11))), v=80, l=14),
              step(16, chord(note(root) + 10, *((4, 7, 9) if scale != "major" else (3, 7, 10))), v=80, l=14)]
    bells = [step(s, n, v=70, l=2, p=70) for s, n in zip((2, 7, 12), motif(root, scale, [12 - 6 + 6, 10, 8]))]
    tracks = [
        track(arp),
        track(bassline),
        track(chords, length=32),
        track(counter),
        track(bells, length=16 if seed % 2 else 24),
        track(hits("x.......x.....x." if seed % 2 else "x...x...x...x...", "C1", v=105)),
        track(hits("..x...x...x..xx." if seed % 3 else "x.x.x.x.x.x.x.x.", "C1", v=75)),
        track(hits("....x.......x..r", "C1", v=95)),
    ]
    kit = [
        pluck("Saw" if seed % 2 else "Square", cutoff=900, env=50, decay=0.25 + 0.02 * seed),
        merge(bass("Saw", cutoff=380 + 20 * seed, res=30, env=45), amp(0.003, 0.5, 60, 0.15)),
        merge(pad(cutoff=1200 + 100 * seed, attack=0.6, release=1.5, motion=20), {"pan": 0}),
        merge(keys("Bell", shape=20 + 5 * seed, decay=0.8), {"pan": 30}),
        merge(keys("Sine" if seed % 2 else "Bell", shape=70, decay=1.5), {"pan": -30}),
        kick(drop=22, decay=0.3 + 0.02 * seed, tone=900),
        hat(decay=0.04, tone=8000 - 200 * seed) if seed % 2 else shaker(decay=0.06),
        snare(snap=-5, decay=0.16) if seed % 3 else rim(tone=1600),
    ]
    params = merge({"seqSwing": 50 + seed % 5}, space(level=60, decay=55, size=60, wet=22),
                   delay("1/8", "1/4", feedback=35, wet=16, pingpong=True))
    return pattern_preset(name, tracks, params, kit)


def mono_sequence(name, sound, notes, locks, retrig_at, length=16, extra=None):
    steps = arp_steps(notes, every=max(1, length // len(notes)), v=100, l=0.7)
    with_locks(steps, *locks)
    for i in retrig_at:
        steps[i].update(rr=4, rc=4, rd=-3)
    steps[0]["a"] = True
    return pattern_preset(name, [track(steps, length=length)], merge(sound, extra or {}))


def presets():
    songs = [
        song("Cartographer", "C3", "minor", 1), song("Porcelain Machine", "D3", "dorian", 2),
        song("Neon Almanac", "A2", "minor", 3), song("Clockwork Garden", "F3", "major", 4),
        song("Radio Tide", "E3", "phrygian", 5), song("Paper Satellites", "G2", "dorian", 6),
        song("Copper Sunrise", "A#2", "major", 7), song("Midnight Ledger", "B2", "minor", 8),
        song("Quiet Assembly", "D#3", "dorian", 9),
    ]
    singles = [
        mono_sequence("Berlin Rail", merge(pluck("Saw", cutoff=500, env=80), delay("1/8", feedback=45, wet=25)),
                      motif("C2", "minor", [0, 0, 6, 0, 3, 0, 4, 5] * 2), ("fACutoff", [400, 600, 900, 1500, 2500, 1500, 900, 600]),
                      (7, 15)),
        mono_sequence("Pulse Weaver", merge(pluck("Square", cutoff=1200, env=40), space(level=60, decay=50, wet=20)),
                      motif("A2", "dorian", [0, 2, 4, 2, 5, 4, 2, 1]), ("fARes", [20, 40, 60, 80]), (3,), length=16),
        mono_sequence("Stepwise Rain", merge(keys("Bell", shape=40, decay=0.9), delay("1/16", feedback=50, wet=30)),
                      motif("E3", "minor", [0, 4, 2, 6, 1, 5, 3, 7, 2, 6]), ("osc1Shape", [10, 30, 50, 70, 90]), (4, 9),
                      length=20),
        mono_sequence("Ostinato Nine", merge(lead("Saw", cutoff=1600, res=35), {"glideTime": 10}),
                      motif("D2", "phrygian", [0, 1, 0, 4, 0, 1, 3, 0, 5]), ("fAEnv", [20, 50, 80]), (8,), length=18),
        mono_sequence("Tape Loop Bass", merge(bass("Square", cutoff=350, res=45, env=70, decay=0.15), amp(0.002, 0.3, 50, 0.1)),
                      motif("F1", "minor", [0, 0, 3, 0, 6, 0, 4, 2]), ("fACutoff", [250, 350, 500, 800]), (6,)),
    ]
    return songs + singles
