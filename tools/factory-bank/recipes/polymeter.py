"""Polymeter: eight tracks of different lengths and step scales drifting against each other."""

from .kit import amp, chord, cond, delay, hits, merge, note, space, step, track
from .machines import pattern_preset, with_locks
from .voices import bass, conga, cowbell, hat, keys, kick, metal, pluck, rim, shaker

CATEGORY = "Polymeter"


def cycle(notes, every, v=95, l=0.8):
    return [step(i * every, n, v=v, l=l) for i, n in enumerate(notes)]


def drift(name, root, lengths, scales, seed):
    r = note(root)
    tracks = [
        track(hits("x...x...x...x..." [:lengths[0]], "C1", v=115), length=lengths[0], scale=scales[0]),
        track(with_locks(cycle([r - 12, r - 12, r - 5, r - 10][: max(1, lengths[1] // 3)], 3, v=105), "fACutoff", [300, 500, 800]),
              length=lengths[1], scale=scales[1]),
        track(cycle([r, r + 3, r + 7, r + 10, r + 12, r + 15, r + 7][: lengths[2]], 1, v=85, l=0.6), length=lengths[2], scale=scales[2]),
        track(hits(("x.xx.x.x.xx.x" * 2)[: lengths[3]], "C1", v=70), length=lengths[3], scale=scales[3]),
        track(cycle([r + 24, r + 19, r + 22][: max(1, lengths[4] // 2)], 2, v=75, l=1), length=lengths[4], scale=scales[4]),
        track(hits(("..x.x..x.x..x" * 2)[: lengths[5]], "C1", v=90), length=lengths[5], scale=scales[5]),
        track([step(0, chord(r + 12, 3, 7), v=70, l=4), step(lengths[6] // 2, chord(r + 10, 4, 7), v=60, l=3, c=cond(1, 2))],
              length=lengths[6], scale=scales[6]),
        track(hits(("x..x.x..x..x.x.." * 2)[: lengths[7]], "C1", v=80), length=lengths[7], scale=scales[7]),
    ]
    kit = [
        kick(drop=22, decay=0.35, tone=900),
        merge(bass("Saw", cutoff=400, res=40, env=55, decay=0.15), amp(0.002, 0.3, 50, 0.1)),
        pluck("Square" if seed % 2 else "Saw", cutoff=1000 + 100 * seed, env=50, decay=0.18),
        rim(tone=1400 + 150 * seed) if seed % 2 else shaker(),
        keys("Bell", shape=40 + 5 * seed, decay=0.6),
        conga(drop=5, decay=0.2) if seed % 2 else cowbell(),
        merge(keys("Organ", shape=50, decay=2), amp(0.05, 1, 60, 0.6)),
        hat(decay=0.05, tone=7000 + 300 * seed) if seed % 3 else metal(ratio="5/2", decay=0.3),
    ]
    params = merge(space(level=55, decay=55, wet=18), delay("1/8", "1/16", feedback=30, wet=12, pingpong=True))
    return pattern_preset(name, tracks, params, kit)


def presets():
    return [
        drift("Seven Against Four", "C2", (16, 12, 7, 13, 10, 11, 16, 9), (1, 1, 1, 1, 1, 1, 0, 1), 1),
        drift("Prime Garden", "D2", (16, 15, 5, 11, 14, 13, 16, 7), (1, 1, 2, 1, 1, 1, 0, 2), 2),
        drift("Phase Shifter Walk", "A1", (16, 9, 7, 12, 6, 10, 12, 13), (1, 0, 1, 2, 1, 1, 0, 1), 3),
        drift("Wheels Within", "F2", (16, 12, 6, 5, 8, 13, 10, 11), (1, 1, 1, 1, 0, 2, 0, 1), 4),
        drift("Odd Tide", "E2", (16, 14, 7, 9, 10, 11, 15, 6), (1, 1, 2, 1, 1, 1, 0, 2), 5),
        drift("Gamelan Clock", "G2", (16, 10, 7, 13, 12, 5, 14, 9), (1, 1, 1, 2, 1, 0, 0, 1), 6),
    ]
