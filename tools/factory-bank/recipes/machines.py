"""Pieces for presets that carry a pattern."""

from .kit import step


def pattern_preset(name, tracks, params, kit=None):
    """A preset with a pattern; with `kit`, track n plays kit[n]."""
    recipe = {"name": name, "params": params, "seq": {"tracks": tracks}}
    if kit is not None:
        recipe["kit"] = kit
    return recipe


def arp_steps(notes, every=1, v=100, l=0.9, start=0):
    """A note on every `every` steps, cycling through `notes`."""
    return [step(start + i * every, n, v=v, l=l) for i, n in enumerate(notes)]


def with_locks(steps, param, values):
    """Lock `param` on consecutive trigs to the given values (cycling)."""
    for i, s in enumerate(steps):
        s.setdefault("lock", {})[param] = values[i % len(values)]
    return steps

