"""The factory bank's categories, one module each, in the order the browser shows them."""

from . import (pads, basses, shorts, leads, techno, house, ambient, classics, sequences, arps,
               polymeter, trance, drums, percussion, keys_pad, fm, soundscapes, electro, acid)

CATEGORIES = [pads, basses, shorts, leads, techno, house, ambient, classics, sequences, arps,
              polymeter, trance, drums, percussion, keys_pad, fm, soundscapes, electro, acid]
