"""Techno: eight-track machines. Kick, hats, claps and percussion are synth voices;
swing, micro timing, conditions and chance keep the loops moving."""

from .kit import amp, chord, cond, delay, eq, hits, line, merge, nudge, space, step, track
from .machines import pattern_preset
from .voices import bass, clap, hat, kick, metal, pluck, rim, snare, tom

CATEGORY = "Techno"

KICKS = {
    "deep": kick(drop=24, decay=0.45, tone=700),
    "punch": kick(drop=30, punch=0.03, decay=0.3, tone=1400, click=-24),
    "boom": kick(drop=20, punch=0.06, decay=0.7, tone=500),
    "dry": kick(drop=28, punch=0.025, decay=0.22, tone=2000, click=-20),
}


def groove(name, swing, kick_kind, k, hh, oh, cp, pc, bassline, stab, seed, extra=None):
    """One machine. Grids are 16-step strings; `seed` varies sounds so no two presets match."""
    hat_steps = nudge(hits(hh, "C1", v=90, soft=40), s2=2, s6=2, s10=3, s14=2)
    for s in hat_steps:
        if s["s"] % 4 == 3:
            s["p"] = 60  # ghost sixteenths come and go
    clap_steps = nudge(hits(cp, "C1", v=105), s4=2, s12=3)
    if clap_steps and cp[15] == ".":
        clap_steps.append(step(15, "C1", v=70, c=cond(4, 4)))  # a pickup on every fourth bar
    perc_steps = hits(pc, "C1", v=85)
    for i, s in enumerate(perc_steps):
        if i % 3 == 2:
            s["c"] = cond(1, 2)
    stab_steps = [step(st, chord(*stab), v=95, l=0.5, c=(cond(2, 2) if i % 2 else None),
                       lock={"fACutoff": 700 + 400 * ((i + seed) % 4)})
                  for i, st in enumerate((3, 11) if seed % 2 else (6, 14))]
    ride = hits("..x...x...x...xr" if seed % 3 else "x.x.x.x.x.x.x.x.", "C1", v=70)
    tracks = [
        track(hits(k, "C1", v=120)),
        track(hat_steps),
        track(nudge(hits(oh, "C1", v=80), s2=1, s10=1)),
        track(clap_steps),
        track(line(bassline, v=105, gate=0.6)),
        track(stab_steps, length=32 if seed % 4 == 0 else 16),
        track(nudge(perc_steps, s3=-2, s7=4, s11=-1)),
        track(ride),
    ]
    kit = [
        KICKS[kick_kind],
        hat(decay=0.035 + 0.005 * (seed % 3), tone=7000 + 500 * (seed % 4)),
        hat(decay=0.22, tone=6000 + 300 * (seed % 5), res=25),
        clap(tone=1100 + 60 * seed) if seed % 3 else snare(snap=-2, decay=0.2),
        merge(bass("Saw" if seed % 2 else "Square", cutoff=240 + 20 * seed, res=50, env=60, decay=0.12), amp(0.002, 0.3, 40, 0.08)),
        merge(pluck("Saw", cutoff=600, env=60, decay=0.18 + 0.01 * seed), {"pan": -20}),
        rim(tone=1500 + 100 * (seed % 6)) if seed % 2 else tom(drop=14, decay=0.2),
        metal(ratio=("7/2", "5/2", "3/2")[seed % 3], tone=7000, decay=0.35 + 0.05 * (seed % 4)),
    ]
    params = merge({"seqSwing": swing, "volume": -12}, space(level=45, decay=45, size=50, wet=14),
                   delay("1/8", "1/16", feedback=35, wet=14) if seed % 2 else {}, eq(low=2, drive=1 + seed % 4),
                   extra)
    return pattern_preset(name, tracks, params, kit)


def presets():
    F = "x...x...x...x..."
    return [
        groove("Concrete Pulse", 54, "deep", F, "..x...x...x...x.", "..x...x...x...x.", "....x.......x...", "...x..x....x..x.",
               "C1 . C1 C2 . C1 . D#1 C1 . C1 C2 . C1 . G0", (48, 3, 7), 1),
        groove("Warehouse Ritual", 56, "punch", F, "x.xxx.xxx.xxx.xx", "..x...x...x...x.", "....x.......x...", "..x..x..x.....x.",
               "G0 . G0 . G1 . G0 . G0 . A#0 . G1 . F1 .", (55, 3, 7, 10), 2),
        groove("Iron Lung", 52, "dry", F, "..x.o.x.o.x.o.xo", "......x.......x.", "....x.......x..x", "x..x..x..x..x...",
               "A0 A0 A1 A0 . A0 C1 A0 A0 A0 A1 A0 . G0 . A0", (57, 3, 7), 3),
        groove("Night Shift Loop", 58, "boom", "x...x...x...x.x.", "..x...x...x...x.", "..x...x...x...x.", "....x.......x...",
               "....x..x....x..x", "D1 . . D1 . . D2 . D1 . . F1 . . D1 .", (50, 5, 7), 4),
        groove("Static Church", 55, "deep", F, "xoxoxoxoxoxoxoxo", "....x.......x...", "....x.......x...", "..x.......x.....",
               "C1 C1 . C1 . C1 C1 . C1 C1 . D#1 . C1 G0 .", (60, 3, 10), 5),
        groove("Hydraulic", 57, "punch", "x..x..x...x..x..", ".xx..xx..xx..xx.", "..x.......x.....", "....x.......x...",
               "x.....x.....x...", "E1 . E1 E2 . . E1 . G1 . E1 E2 . . D1 .", (52, 3, 7), 6),
        groove("Tunnel Vision", 53, "dry", F, "..x...x...x...x.", "..x...x...x...x.", "........x.......", "x.x...x.x...x...",
               "F0 F0 F1 F0 F0 F1 F0 F0 F0 F1 F0 F0 G#0 F0 F1 F0", (53, 3, 7), 7),
        groove("Black Box Theory", 60, "boom", F, "x.x.x.x.x.x.x.x.", "..x...x...x...x.", "....x.......x...", ".x...x...x...x..",
               "C1 . . C1 . . C1 . D#1 . . C1 . . A#0 .", (48, 3, 7, 10), 8),
        groove("Rust and Rhythm", 56, "punch", F, "..xx..xx..xx..xx", "......x.......x.", "....x.......x...", "...x...x...x..xx",
               "A#0 . A#0 A#1 . A#0 . C1 A#0 . A#0 A#1 . F1 . C1", (58, 3, 8), 9),
        groove("Grid Fever", 59, "deep", F, "x.xxx.xxx.xxx.xx", "..x...x...x...x.", "....x.......x...", "x..x..x..x..x..x",
               "D1 D1 D2 D1 . D1 D2 . D1 D1 D2 D1 . F1 D2 .", (62, 3, 7), 10),
        groove("Sodium Lights", 54, "dry", F, "..x.o.x.o.x.o.x.", "..x...x...x...x.", "....x.......x...", "......x.......x.",
               "G0 . G1 . G0 . G1 . G0 . G1 . A#0 . G1 .", (55, 5, 7), 11),
        groove("Pressure Chamber", 57, "boom", "x...x...x...x..x", "xxxxxxxxxxxxxxxx", "..x...x...x...x.", "....x.......x...",
               "..x...x...x.x...", "C#1 . C#1 . . C#1 E1 . C#1 . C#1 . . B0 . .", (49, 3, 7), 12),
        groove("Silent Alarm", 55, "punch", F, "..x...x...x...x.", "..x...x...x...x.", "....x..x....x...", "x..x...x..x...x.",
               "E1 E1 . E1 E1 . E1 G1 E1 E1 . E1 E1 . D1 .", (52, 3, 10), 13),
        groove("Steel Orbit", 58, "deep", F, "x.x.x.x.x.x.x.x.", "......x.......x.", "....x.......x...", "..x...x.x.....x.",
               "B0 . B0 B1 . B0 . D1 B0 . B0 B1 . A0 . F#1", (59, 3, 7), 14),
        groove("Machine Sermon", 60, "dry", F, "xoxoxoxoxoxoxoxo", "..x...x...x...x.", "....x.......x...", ".x..x..x..x..x..",
               "F#0 F#0 F#1 . F#0 F#0 A0 . F#0 F#0 F#1 . E1 . C#1 .", (54, 3, 7), 15),
        groove("Dawn Patrol", 53, "boom", F, "..x...x...x...xx", "..x...x...x...x.", "....x.......x...", "...x...x...x...x",
               "A0 . A0 A1 . A0 . . A0 . A0 A1 . C1 . E1", (57, 3, 7, 11), 16),
    ]
