"""Acid: one resonant bass line per preset, where slides glide into the next note and
accents open the filter; cutoff locks move the squelch through the bar."""

from .kit import amp, delay, eq, filt_a, fenv, hits, line, merge, mods, osc, sub, track
from .machines import pattern_preset, with_locks

CATEGORY = "Acid"


def box(wave="Saw", cutoff=300, res=80, env=75, decay=0.18, drive=6):
    """The squelch: one oscillator into a resonant 24 dB low pass with a short envelope."""
    return merge(osc(1, wave, shape=50), {"osc2On": False}, sub(-14), filt_a(cutoff, res=res, env=env, key=40, drive=drive),
                 fenv(0.001, decay, 0, 0.08), amp(0.002, 0.4, 70, 0.06), {"velFilter": 60, "glideTime": 70},
                 mods(("Velocity", "Filter A res", 10), first=12))


def acid(name, text, sound=None, cutoffs=None, extra=None, length=16, second=None):
    steps = line(text, v=90, gate=0.55)
    if cutoffs:
        with_locks([s for s in steps if not s.get("sl")], "fACutoff", cutoffs)
    tracks = [track(steps, length=length)]
    if second:
        tracks.append(second)
    params = merge(sound or box(), delay("1/8", "1/16", feedback=35, wet=12), eq(drive=4), {"seqSwing": 54}, extra or {})
    return pattern_preset(name, tracks, params)


def presets():
    return [
        acid("Squelch Protocol", "C1 C1~ C2! C1 . D#1 C1~ C2 . C1 A#0! C1 . G1~ C1 C1"),
        acid("Rubber Duck Acid", "A0! . A1~ A0 . C1 A0 G1~ . A0 A0! . E1~ A0 G0 .", box("Square", cutoff=250)),
        acid("Acid Aftershock", "E1 E1! E2~ E1 . E1 G1~ E1 E1 . E2! E1 D1~ E1 . B0", cutoffs=[300, 500, 800, 1200, 800, 500]),
        acid("Warehouse Squeal", "C1! C2~ C1 C1 D#1~ C1 C2 . C1! A#1~ C1 . G1 . C1 F1~", box(res=90, env=85)),
        acid("Silver Box Dawn", "D1 . D1~ D2! . D1 F1 . D1~ C2 . D1! . A0 . D1", box(cutoff=400, decay=0.25)),
        acid("Bubble Logic", "G0! G1 G0~ G1 A#0 G0 G1~ F1 G0! . G1 . D1~ G0 G1 .", box("Saw", cutoff=500, res=70, env=60)),
        acid("Mutant Hoover", "F0 F1~ F0! F1 . G#0 F1 F0~ C1! . F1 D#1 . F1~ F0 .", box("Square", cutoff=350, res=85, drive=12)),
        acid("Snake Charmer", "E1! F1~ E1 . E1 G#1~ A1 . E1! F1 . E1 D1~ C1 . B0", cutoffs=[600, 900, 1300]),
        acid("Slide Rule", "C1~ D#1~ G1~ C2! . C1~ A#0~ G0 . C1! . C1~ C2~ C1 . .", box(cutoff=280, env=90)),
        acid("Dirty Keys Acid", "A#0 A#1! . A#0~ C1 . A#0 A#1~ . F1! A#0 . G#0~ A#0 . A#1", box(drive=18)),
        acid("Midnight Gurgle", "D1 . . D1! D2~ D1 . C1 . D1 . D1! F1~ D1 . A0", box(cutoff=200, res=75, env=95, decay=0.3),
             cutoffs=[200, 260, 340]),
        acid("Accent Cascade", "C1! C1! C2 C1! . C1 D#1! C1 . C1! A#0 C1! G1 . C1! .", box(env=65)),
        acid("Resonance Storm", "G0 G1~ G2! G1~ G0 . A#0~ C1! G0 . G1~ F1! G0 . D1 G1", box(res=95, env=70)),
        acid("Rave Tool Twelve", "E0! E1 E0 E1~ G0 E0! . E1 D1~ E0 E1! .", length=12),
        acid("Slow Melt Acid", "C1! - - C1~ D#1 - G0~ C1 - - A#0! - C1~ C2 - -", box(decay=0.4, cutoff=350)),
        acid("Four Floor Squelch", "A0 A0~ A1! A0 . A0 C1~ A0 A0 . A1! . G0~ A0 . E1",
             second=track(hits("x...x...x...x...", "A0", v=120), length=16), cutoffs=[300, 420, 600, 850]),
    ]
