"""Building blocks for recipes: sound fragments and sequencer steps.

A sound is a plain dict of parameter id -> value. Choice parameters may be given
by their item name ("Sine", "LP 24", "Env 3"); make_bank.py turns names into
indices and checks every id and value against the instrument's parameter table.
"""

# ---------------------------------------------------------------- sounds


def merge(*parts):
    """Later parts win; None values are dropped."""
    out = {}
    for part in parts:
        for key, value in (part or {}).items():
            if value is not None:
                out[key] = value
    return out


def osc(n, wave=None, oct=None, detune=None, shape=None, level=None, pan=None,
        fm=None, src=None, ratio=None, sync=None, on=True):
    """Oscillator n (1..4). `oct` is the footage name: "32'", "16'", "8'", "4'"."""
    p = f"osc{n}"
    return merge({p + "On": on, p + "Wave": wave, p + "Oct": oct, p + "Detune": detune,
                  p + "Shape": shape, p + "Level": level, p + "Pan": pan, p + "Fm": fm,
                  p + "FmSrc": src, p + "Ratio": ratio},
                 {p + "Sync": sync} if n in (2, 4) else {})


def variations(base, named):
    """Presets from one base sound: [(name, changes), ...]."""
    return [{"name": name, "params": merge(base, changes)} for name, changes in named]


def only_osc1(wave, **kw):
    """One oscillator; the second (on by default) switched off."""
    return merge(osc(1, wave, **kw), {"osc2On": False})


def no_oscs():
    return {"osc1On": False, "osc2On": False, "osc3On": False, "osc4On": False}


def sub(level=-6, oct="-1", wave="Sine"):
    return {"subOn": True, "subLevel": level, "subOct": oct, "subWave": wave}


def noise(level=-12, pan=None):
    return merge({"noiseOn": True, "noiseLevel": level, "noisePan": pan})


def filt_a(cutoff, res=None, env=None, key=None, mode=None, drive=None):
    return merge({"fACutoff": cutoff, "fARes": res, "fAEnv": env, "fAKey": key,
                  "fAMode": mode, "fADrive": drive})


def filt_b(cutoff, res=None, env=None, key=None, mode=None, drive=None, blend=None, routing=None):
    return merge({"fBCutoff": cutoff, "fBRes": res, "fBEnv": env, "fBKey": key,
                  "fBMode": mode, "fBDrive": drive, "blend": blend, "blendMode": routing})


def _env(prefix, a, d, s, r):
    return {prefix + "A": a, prefix + "D": d, prefix + "S": s, prefix + "R": r}


def amp(a, d, s, r):
    return _env("envA", a, d, s, r)


def fenv(a, d, s, r):
    return _env("envF", a, d, s, r)


def env3(a, d, s, r):
    return _env("envM", a, d, s, r)


def lfo1(rate=None, depth=None, dest=None, wave=None, delay=None, sync=None, div=None):
    return merge({"lfo1Rate": rate, "lfo1Depth": depth, "lfo1Dest": dest, "lfo1Wave": wave,
                  "lfo1Delay": delay, "lfo1Sync": sync, "lfo1Div": div})


def lfo2(rate=None, depth=None, dest=None, sync=None, div=None):
    return merge({"lfo2Rate": rate, "lfo2Depth": depth, "lfo2Dest": dest,
                  "lfo2Sync": sync, "lfo2Div": div})


def mods(*routes, first=1):
    """Matrix slots from (source, destination, amount) triples, starting at slot `first`."""
    out = {}
    for i, (src, dst, amt) in enumerate(routes, start=first):
        out.update({f"mod{i}Src": src, f"mod{i}Dst": dst, f"mod{i}Amt": amt})
    return out


def pitch_drop(semitones, decay, slot=1):
    """A falling pitch envelope from envelope 3: the drum voice's thump and snap.
    "Pitch all" reaches two octaves; a deeper drop adds oscillator 1's own pitch."""
    routes = [("Env 3", "Pitch all", round(100 * min(semitones, 24) / 24))]
    if semitones > 24:
        routes.append(("Env 3", "Pitch osc 1", round(100 * min(semitones - 24, 24) / 24)))
    return merge(env3(0.001, decay, 0, decay), mods(*routes, first=slot))


def space(level=None, decay=None, size=None, room=None, predelay=None, wet=None):
    return merge({"spaceOn": True, "spaceLevel": level, "spaceDecay": decay, "spaceSize": size,
                  "spacePreset": room, "spacePreDelay": predelay, "fxWet": wet})


def delay(div1="1/8", div2=None, feedback=None, mode="Stereo", pingpong=None, wet=None, mix=None, tone=None):
    return merge({"delayMode": mode, "delaySync": True, "delayDiv1": div1, "delayDiv2": div2,
                  "delayFeedback1": feedback, "delayFeedback2": feedback,
                  "delayPingPong": pingpong, "fxWet": wet, "delayMix": mix, "delayTone": tone})


def eq(low=None, mid=None, mid_freq=None, high=None, drive=None, hpf=None):
    return merge({"eqOn": True, "eqLowGain": low, "eqMidGain": mid, "eqMidFreq": mid_freq,
                  "eqHighGain": high, "eqDrive": drive, "eqHpf": hpf})


# ---------------------------------------------------------------- notes

_NAMES = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6, "Gb": 6,
          "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}


def note(name):
    """The instrument's note names: "C3" is 60, "C1" is 36, "A-1" is 21."""
    if isinstance(name, int):
        return name
    letters = name[:2] if len(name) > 1 and name[1] in "#b" else name[:1]
    return _NAMES[letters] + 12 * (int(name[len(letters):]) + 2)


def chord(root, *intervals):
    base = note(root)
    return [base] + [base + i for i in intervals]


# ---------------------------------------------------------------- steps


def cond(a, b):
    """Play on the a-th of every b rounds."""
    return (a << 4) | b


def step(s, notes=None, v=100, a=False, l=None, sl=False, p=None, c=None, mt=None,
         rr=None, rc=None, rd=None, lock=None, lt=False):
    """One step object with only the keys that differ from what the reader assumes."""
    out = {"s": s}
    if lt:
        out["lt"] = True
    if notes is not None:
        out["n"] = [note(n) for n in (notes if isinstance(notes, (list, tuple)) else [notes])]
    for key, value in (("v", v), ("l", l), ("p", p), ("c", c), ("mt", mt),
                       ("rr", rr), ("rc", rc), ("rd", rd)):
        if value is not None:
            out[key] = value
    if a:
        out["a"] = True
    if sl:
        out["sl"] = True
    if lock:
        out["lock"] = dict(lock)
    return out


def track(steps, length=16, scale=1):
    t = {"length": length}
    if scale != 1:
        t["scale"] = scale
    t["steps"] = sorted(steps, key=lambda s: s["s"])
    return t


# Drum grid letters: x hit, X accent, o ghost (soft), r a three-hit roll,
# f a flam (two quick hits), ? a hit on half the rounds by chance.
def hits(grid, n="C1", v=100, soft=45, **extra):
    out = []
    for i, ch in enumerate(grid.replace(" ", "").replace("|", "")):
        if ch == ".":
            continue
        kw = dict(extra)
        if ch == "X":
            kw["a"] = True
        elif ch == "o":
            kw["v"] = soft
        elif ch == "r":
            kw.update(rr=4, rc=3, rd=-4)
        elif ch == "f":
            kw.update(rr=6, rc=2, rd=-6)
        elif ch == "?":
            kw["p"] = 50
        out.append(step(i, n, v=kw.pop("v", v), **kw))
    return out


def line(text, length=None, v=100, gate=None):
    """A melodic line, one token per step: a note name, "." for a rest and "-" to hold
    the previous note. Suffixes: "~" slides into the note, "!" accents it."""
    out = []
    tokens = text.split()
    for i, tok in enumerate(tokens):
        if tok in (".", "-"):
            continue
        slide, accent = "~" in tok, "!" in tok
        name = tok.replace("~", "").replace("!", "")
        held = 1
        while i + held < len(tokens) and tokens[i + held] == "-":
            held += 1
        out.append(step(i, name, v=v, a=accent, sl=slide,
                        l=(held if held > 1 else gate)))
    return out


def nudge(steps, **shifts):
    """Micro timing: nudge(steps, s4=-3, s12=5) moves step 4 early and step 12 late (24ths of a step)."""
    for s in steps:
        shift = shifts.get(f"s{s['s']}")
        if shift:
            s["mt"] = shift
    return steps


def chorus(mode="II"):
    return {"chorusMode": mode}
