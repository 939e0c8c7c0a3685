"""Electro: robotic basses, zaps, vocal-ish formants and square leads for broken beats."""

from .kit import amp, delay, env3, eq, filt_a, fenv, lfo1, merge, mods, noise, osc, space, sub, variations
from .voices import bass, lead

CATEGORY = "Electro"


def robot():
    return merge(osc(1, "Square", shape=30), osc(2, "Saw", detune=-10), sub(-8, wave="Square"),
                 filt_a(800, res=55, env=60, key=40, drive=6), fenv(0.001, 0.18, 20, 0.1), amp(0.002, 0.3, 70, 0.12),
                 delay("1/16", "1/8", feedback=30, wet=14), eq(drive=3), {"glideTime": 30})


def presets():
    return variations(robot(), [
        ("Block Party Bass", {}),
        ("Zap Gun", merge(env3(0.001, 0.12, 0, 0.1), mods(("Env 3", "Pitch all", 70), first=10), amp(0.001, 0.15, 0, 0.1))),
        ("Vocoder Ghost", merge(osc(1, "Vox", shape=20), osc(2, "Vox", shape=75), lfo1(2, 60, "Shape", "S&H", sync=True, div="1/8"))),
        ("Electric Funk Lead", merge(lead("Square", cutoff=2200, res=40), lfo1(None, 20, "VCF", "Square", sync=True, div="1/16"))),
        ("Breakdance Bleep", merge(osc(1, "Sine"), osc(2, "Square", oct="8'", level=-12), amp(0.001, 0.1, 0, 0.08),
                                   filt_a(6000, res=0, env=0))),
        ("Tin Man Chords", merge(osc(1, "Digi", shape=30), osc(2, "Digi", shape=60, detune=8), filt_a(1600, res=30, env=30),
                                 amp(0.002, 0.4, 30, 0.2))),
        ("Modem Handshake", merge(osc(1, "Square", fm=60, src="Pair"), osc(2, "Square", ratio="3"), lfo1(8, 40, "Pitch", "S&H"))),
        ("Miami Bass Boom", merge(bass("Sine", cutoff=200, res=0, env=20), env3(0.001, 0.08, 0, 0.1),
                                  mods(("Env 3", "Pitch all", 20), first=10), amp(0.001, 0.9, 40, 0.3))),
        ("Cyber Clav", merge(osc(1, "Square", shape=15), filt_a(1200, res=60, env=70, mode="BP 12"), amp(0.001, 0.2, 10, 0.1))),
        ("Showroom Lead", merge(osc(1, "Square", shape=50), osc(2, "Square", shape=50, oct="8'", level=-8),
                                 filt_a(2500, res=10, env=20), amp(0.005, 0.2, 90, 0.1))),
        ("Detroit Strings", merge(osc(1, "Saw", detune=-12), osc(2, "Saw", detune=12), filt_a(2000, res=20, env=10),
                                  amp(0.3, 1, 80, 0.8), space(level=60, decay=55, wet=22))),
        ("Sonar Ping", merge(osc(1, "Sine", oct="8'"), osc(2, "Sine", oct="4'", level=-20), amp(0.001, 0.6, 0, 0.6),
                             delay("1/4", feedback=60, wet=35), filt_a(8000, res=0, env=0))),
        ("Wobble Circuit", merge(lfo1(None, 70, "VCF", "Sine", sync=True, div="1/4"), filt_a(500, res=50, env=10))),
        ("Glitch Pluck", merge(osc(1, "Digi", shape=80), noise(-12), filt_a(3000, res=35, env=50), amp(0.001, 0.3, 0, 0.2), delay("1/16", feedback=45, wet=25),
                               lfo1(12, 30, "Pitch", "S&H"))),
        ("Acid Robot", merge(filt_a(400, res=80, env=80, drive=12), osc(1, "Saw"), osc(2, "Square", level=-8))),
        ("Electro Choir Stab", merge(osc(1, "Vox", shape=40), osc(2, "Saw", detune=6, level=-6), amp(0.002, 0.35, 20, 0.3),
                                     space(level=70, decay=50, wet=25))),
    ])
