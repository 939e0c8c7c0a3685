#!/usr/bin/env python3
"""Builds resources/factory-presets.json from the recipes in recipes/.

    tools/factory-bank/make_bank.py            write the bank
    tools/factory-bank/make_bank.py --check    fail when the committed bank differs from the recipes
    tools/factory-bank/make_bank.py --levels build/bank-check/bank-table.tsv
                                               re-level: fold measured loudness into levels.json

Each category module lists its presets as a base sound plus named variations.
Every parameter id and value is checked against the instrument's own parameter
table, which the renderer prints (`kolt-render --param-table`); choice values may
be written by item name. Loudness trims live in levels.json, written by --levels
from the listening check's table, so sound design and gain staging stay apart.
"""

import argparse
import json
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from recipes import CATEGORIES  # noqa: E402  (category modules in bank order)

BANK_FILE = os.path.join(ROOT, "resources", "factory-presets.json")
LEVELS_FILE = os.path.join(HERE, "levels.json")
DEFAULT_RENDERER = os.path.join(ROOT, "build", "release", "tools", "kolt-render")

# What the shipped bank promises: categories in order with their sizes.
EXPECTED = [("Pads", 10), ("Basses", 10), ("Shorts", 10), ("Leads", 10), ("Techno", 16),
            ("House", 10), ("Ambient", 10), ("Classics", 10), ("Sequences", 14), ("Arps", 10),
            ("Polymeter", 6), ("Trance", 10), ("Drums", 20), ("Percussion", 12),
            ("Keys + Pad", 12), ("FM", 16), ("Soundscapes", 20), ("Electro", 16), ("Acid", 16)]
EXPECTED_WITH_SEQ, EXPECTED_EIGHT_TRACKS, EXPECTED_WITH_KIT = 69, 38, 38

# Under every recipe: a rumble cut at 25 Hz. Pulse waves away from 50 % width carry DC
# and nothing musical lives that low; a recipe may still set its own EQ.
HOUSE_RULES = {"eqOn": True, "eqHpf": 25}

# The loudness every preset is levelled to, and the headroom its peak keeps.
TARGET_LUFS = -19.0
PEAK_CEILING_DB = -0.5


class BankError(Exception):
    pass


def load_param_table(renderer):
    try:
        out = subprocess.run([renderer, "--param-table"], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise BankError(f"cannot read the parameter table from {renderer} ({e}); "
                        "build it with scripts/build.sh release or pass --renderer")
    table = {p["id"]: p for p in json.loads(out)}
    for p in table.values():
        for key in ("min", "max", "interval"):
            if key in p:
                p[key] = float(f"{p[key]:.6g}")  # the C++ side's floats, as written in the table
    return table


def legal_value(table, pid, value, where):
    """The value as the bank stores it, or an error naming the preset and parameter."""
    p = table.get(pid)
    if p is None:
        raise BankError(f"{where}: unknown parameter '{pid}'")
    kind = p["kind"]
    if kind == "bool":
        if not isinstance(value, bool):
            raise BankError(f"{where}: {pid} is a switch, give True or False (got {value!r})")
        return value
    if kind == "choice":
        if isinstance(value, str):
            if value not in p["choices"]:
                raise BankError(f"{where}: {pid} has no item '{value}' (items: {p['choices']})")
            return p["choices"].index(value)
        if not isinstance(value, int) or isinstance(value, bool) or not 0 <= value < len(p["choices"]):
            raise BankError(f"{where}: {pid} needs an item name or index (got {value!r})")
        return value
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise BankError(f"{where}: {pid} needs a number (got {value!r})")
    lo, hi, step = p["min"], p["max"], p["interval"]
    if not lo <= value <= hi:
        raise BankError(f"{where}: {pid} = {value} is outside {lo} .. {hi}")
    if step > 0:
        value = lo + round((value - lo) / step) * step
        value = min(hi, max(lo, value))
    value = round(value, 6)
    return int(value) if value == int(value) else value


def clean_params(table, params, where, track_only=False):
    out = {}
    for pid, value in params.items():
        out[pid] = legal_value(table, pid, value, where)
        if track_only and not table[pid]["track"]:
            raise BankError(f"{where}: {pid} belongs to the instrument, not to a track's sound")
    return out


def clean_seq(table, seq, where):
    tracks = []
    for t, track in enumerate(seq["tracks"]):
        if not 1 <= track["length"] <= 128 or track.get("scale", 1) not in (0, 1, 2):
            raise BankError(f"{where} track {t + 1}: length 1..128 and scale 0..2")
        seen = set()
        for st in track["steps"]:
            at = f"{where} track {t + 1} step {st['s']}"
            if not 0 <= st["s"] < track["length"] or st["s"] in seen:
                raise BankError(f"{at}: step outside the track or listed twice")
            seen.add(st["s"])
            if "n" in st and not all(0 <= n <= 127 for n in st["n"][:4]):
                raise BankError(f"{at}: notes are 0..127")
            if "lock" in st:
                for pid in st["lock"]:
                    if pid in table and not table[pid]["lockable"]:
                        raise BankError(f"{at}: {pid} cannot be locked")
                st["lock"] = clean_params(table, st["lock"], at)
            for key, lo, hi in (("v", 1, 127), ("p", 0, 100), ("c", 0, 255), ("mt", -23, 23),
                                ("rr", 0, 8), ("rc", 0, 16), ("rd", -24, 24), ("l", 0.25, 16)):
                if key in st and not lo <= st[key] <= hi:
                    raise BankError(f"{at}: '{key}' = {st[key]} is outside {lo} .. {hi}")
        tracks.append(track)
    if not 1 <= len(tracks) <= 8:
        raise BankError(f"{where}: a sequence has one to eight tracks")
    return {"tracks": tracks}


def recipe_volumes():
    """Each preset's own volume, before any trim."""
    return {r["name"]: r["params"].get("volume", -12.0) for m in CATEGORIES for r in m.presets()}


def build(table, levels):
    presets = []
    for module in CATEGORIES:
        for recipe in module.presets():
            name, category = recipe["name"], module.CATEGORY
            where = f"{category} / {name}"
            params = {**HOUSE_RULES, **recipe["params"]}
            if "seq" in recipe:
                params["seqOn"] = True
            # Gain staging: the recipe's own volume plus the measured trim.
            volume = params.get("volume", -12.0) + levels.get(name, 0.0)
            params["volume"] = max(-60.0, min(24.0, volume))
            preset = {"name": name, "category": category, "params": clean_params(table, params, where)}
            if "seq" in recipe:
                preset["seq"] = clean_seq(table, recipe["seq"], where)
            if "kit" in recipe:
                kit = recipe["kit"]
                if len(kit) != 8:
                    raise BankError(f"{where}: a kit has eight entries")
                preset["kit"] = [clean_params(table, row, f"{where} kit {i + 1}", track_only=True)
                                 for i, row in enumerate(kit)]
            presets.append(preset)
    check_shape(presets)
    return {"bank": "Kolt VESSA factory", "version": 1, "presets": presets}


def check_shape(presets):
    names = [p["name"] for p in presets]
    dupes = sorted({n for n in names if names.count(n) > 1})
    if dupes:
        raise BankError(f"names used twice: {dupes}")
    order = []
    for p in presets:
        if not order or order[-1][0] != p["category"]:
            order.append([p["category"], 0])
        order[-1][1] += 1
    if [tuple(o) for o in order] != EXPECTED:
        raise BankError("categories or counts differ from the bank's plan:\n  got      "
                        + str(order) + "\n  expected " + str(EXPECTED))
    with_seq = [p for p in presets if "seq" in p]
    eight = [p for p in with_seq if len(p["seq"]["tracks"]) == 8]
    kits = [p for p in presets if "kit" in p]
    got = (len(with_seq), len(eight), len(kits))
    if got != (EXPECTED_WITH_SEQ, EXPECTED_EIGHT_TRACKS, EXPECTED_WITH_KIT):
        raise BankError(f"seq / eight-track / kit counts are {got}, expected "
                        f"{(EXPECTED_WITH_SEQ, EXPECTED_EIGHT_TRACKS, EXPECTED_WITH_KIT)}")


def render_json(bank):
    """One preset per line block: small diffs when a recipe changes."""
    lines = ["{", f'  "bank": {json.dumps(bank["bank"])},', f'  "version": {bank["version"]},', '  "presets": [']
    for i, p in enumerate(bank["presets"]):
        text = json.dumps(p, ensure_ascii=False, separators=(",", ":"))
        lines.append("    " + text + ("," if i + 1 < len(bank["presets"]) else ""))
    lines += ["  ]", "}"]
    return "\n".join(lines) + "\n"


def read_levels():
    if not os.path.exists(LEVELS_FILE):
        return {}
    with open(LEVELS_FILE) as f:
        return json.load(f)


def relevel(table_file, levels):
    """Moves each preset's trim toward the target loudness, keeping its peak under the ceiling."""
    with open(table_file) as f:
        header = f.readline().rstrip("\n").split("\t")
        rows = [dict(zip(header, line.rstrip("\n").split("\t"))) for line in f if line.strip()]
    changed = 0
    volumes = recipe_volumes()
    for row in rows:
        lufs, peak = float(row["loudness_lufs"]), float(row["peak_dbfs"])
        if not math.isfinite(lufs):
            continue
        move = min(TARGET_LUFS - lufs, PEAK_CEILING_DB - peak)
        if abs(move) >= 0.25:
            own = volumes.get(row["name"], -12.0)
            played = max(-60.0, min(24.0, own + levels.get(row["name"], 0.0)))  # the volume that was measured
            levels[row["name"]] = round(max(-60.0, min(24.0, played + move)) - own, 1)
            changed += 1
    with open(LEVELS_FILE, "w") as f:
        json.dump(dict(sorted(levels.items())), f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(f"levels: {changed} trims moved toward {TARGET_LUFS} LUFS")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--renderer", default=DEFAULT_RENDERER, help="kolt-render, for the parameter table")
    ap.add_argument("--check", action="store_true", help="compare with the committed bank instead of writing")
    ap.add_argument("--levels", metavar="TABLE", help="fold a listening-check table into levels.json first")
    ap.add_argument("--out", default=BANK_FILE)
    args = ap.parse_args()

    try:
        table = load_param_table(args.renderer)
        levels = read_levels()
        if args.levels:
            relevel(args.levels, levels)
        text = render_json(build(table, levels))
    except BankError as e:
        print(f"make_bank: {e}", file=sys.stderr)
        return 1

    if args.check:
        with open(args.out, encoding="utf-8") as f:
            if f.read() != text:
                print(f"make_bank: {args.out} is not what the recipes make; run make_bank.py", file=sys.stderr)
                return 1
        print("make_bank: the bank matches its recipes")
        return 0

    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"make_bank: wrote {len(json.loads(text)['presets'])} presets to {os.path.relpath(args.out, ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
