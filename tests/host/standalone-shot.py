#!/usr/bin/env python3
"""Opens the Standalone instrument on the current X display, waits until its panel
shows, and keeps a picture of the screen as a PNG beside the build. Fails when the
panel never appears (no window, or a window without the panel's colours)."""
import os
import struct
import subprocess
import sys
import time
import zlib

CHASSIS = (0x14, 0x14, 0x14)
ACCENT = (0xE2, 0x40, 0x2F)


def read_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, _, fmt, _, width, height = fields[:6]
    byte_order, bpp, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if fmt != 2 or bpp != 32:
        raise ValueError("unexpected screen format")
    start = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line: start + y * bytes_per_line + 4 * width]
        if byte_order == 0:  # least significant byte first: B, G, R, X
            rows.append(bytes(b for i in range(0, len(line), 4) for b in (line[i + 2], line[i + 1], line[i])))
        else:
            rows.append(bytes(b for i in range(0, len(line), 4) for b in (line[i + 1], line[i + 2], line[i + 3])))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def count(rows, colour):
    needle = bytes(colour)
    return sum(r[i:i + 3] == needle for r in rows for i in range(0, len(r), 3))


def main():
    app, out = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    proc = subprocess.Popen([app], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 30
        while time.time() < deadline:
            time.sleep(1.0)
            if proc.poll() is not None:
                print("the Standalone ended with code", proc.returncode)
                return 1
            shot = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
            width, height, rows = read_xwd(shot)
            chassis, accent = count(rows, CHASSIS), count(rows, ACCENT)
            if chassis > 200000 and accent > 200:
                write_png(out, width, height, rows)
                print(f"panel shown: {chassis} chassis and {accent} accent pixels; picture in {out}")
                return 0
        write_png(out, width, height, rows)
        print(f"no panel after 30 s ({chassis} chassis, {accent} accent pixels); picture in {out}")
        return 1
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()


if __name__ == "__main__":
    sys.exit(main())
