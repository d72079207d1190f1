#!/usr/bin/env python3
"""Drives `ondrava-fx meter` as a user would: the text table over a known file,
the heat map picture (its size, and the band a sine drives as its brightest
row), the animation on a small terminal (tmux), and the errors people make.

Usage: check_meter.py ONDRAVA_FX
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

FX = sys.argv[1]
RATE = 44100
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args):
    return subprocess.run([FX, "meter", *args], capture_output=True, text=True, timeout=60)


def write_wav(path, seconds, tone_hz, amplitude=16000, silent_after=None):
    """16-bit stereo, the same sine on both channels, silence after `silent_after` s."""
    frames = bytearray()
    for n in range(int(seconds * RATE)):
        t = n / RATE
        v = 0 if silent_after is not None and t >= silent_after else \
            int(round(amplitude * math.sin(2 * math.pi * tone_hz * t)))
        frames += struct.pack("<hh", v, v)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def brightest_band(width, rows):
    """The band (0 at the bottom) whose rows of the heat map are brightest.

    The heat map is the longest run of non-white pixels down a column in the
    middle of the picture; its 19 bands share its height equally."""
    x = width // 2
    best, run_start = (0, 0, 0), None
    for y in range(len(rows) + 1):
        white = y == len(rows) or rows[y][x] == (255, 255, 255)
        if not white and run_start is None:
            run_start = y
        if white and run_start is not None:
            best = max(best, (y - run_start, run_start, y))
            run_start = None
    _, top, bottom = best
    span = range(width // 3, 2 * width // 3)
    row_light = [sum(luminance(rows[y][i]) for i in span) for y in range(top, bottom)]
    bright = [y for y, v in enumerate(row_light) if v >= 0.95 * max(row_light)]
    middle = top + (bright[0] + bright[-1]) / 2
    return int((bottom - middle) * 19 / (bottom - top)), bottom - top


def table_rows(text):
    return [list(map(float, line.split())) for line in text.splitlines()
            if line.strip() and not line.startswith("#")]


def terminal(tone):
    if shutil.which("tmux") is None:
        check(False, "tmux is missing (scripts/deps.sh base installs it)")
        return
    session = f"ondrava-meter-{os.getpid()}"
    subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "50", "-y", "12",
                    f"{FX} meter {tone}; sleep 30"], check=True)
    screens = []
    try:
        for _ in range(6):
            time.sleep(0.25)
            screens.append(subprocess.run(["tmux", "capture-pane", "-p", "-t", session],
                                          capture_output=True, text=True).stdout)
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
    for screen in screens[1:]:
        lines = screen.splitlines()
        titles = [i for i, l in enumerate(lines) if "tone.wav" in l]
        check(titles == [0] and all(len(l) < 50 for l in lines)
              and any(l.strip().startswith("0 ") for l in lines)
              and sum(1 for l in lines if "\u2588" in l) >= 8,
              f"the animation fits 50 x 12 under one title: {lines}")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        # Bin 20 of the 256-point analysis (3445 Hz at 44100 Hz): band 12.
        tone = os.path.join(tmp, "tone.wav")
        write_wav(tone, 2.0, 20 * RATE / 256)

        # Not a terminal: the table, one row per refresh, about 25 per second of audio.
        r = run(tone)
        check(r.returncode == 0, f"meter on a file: exit {r.returncode}: {r.stderr}")
        rows = table_rows(r.stdout)
        check(len(rows) == 50, f"2 s at 25 refreshes per second gives 50 rows, not {len(rows)}")
        check(all(len(row) == 20 for row in rows), "each row is the time and 19 heights")
        check(rows and rows[1][0] == 0.04, "rows are 0.04 s apart")
        check(all(row[13] == 16 for row in rows), "the sine's band 12 stands at 16 throughout")
        check(all(max(row[2:13] + row[14:]) == 0 for row in rows),
              "bands 1 to 11 and 13 to 18 stay at 0 under a pure sine")
        edges = r.stdout.split("\n")[1].split()
        check(edges[1:3] == ["kHz", "0"] and edges[14] == "3.1",
              f"the header gives the bands' lower edges, band 12's at 3.1 kHz: {edges}")

        r = run("--refresh", "10", "--no-animate", tone)
        check(r.returncode == 0 and len(table_rows(r.stdout)) == 20,
              "--refresh 10 gives 10 rows per second")

        # A tone that stops: its bar falls by 3 steps of 80 per refresh.
        stops = os.path.join(tmp, "stops.wav")
        write_wav(stops, 1.0, 20 * RATE / 256, silent_after=0.5)
        rows = table_rows(run(stops).stdout)
        # 1 s is 44100 pairs, read in frames of 1024: the last frame ends in
        # padding, and the refresh at 1.00 s (pair 44100) falls in it.
        check(len(rows) == 25 and rows[-1][0] == 0.96,
              f"1 s gives 25 refreshes, 0.00 to 0.96 s, not {len(rows)}")
        heights = [int(row[13]) for row in rows]
        check(heights[:13] == [16] * 13, f"band 12 holds while the tone plays: {heights[:13]}")
        # Then silence: the first silent refresh changes the levels, so the bar
        # falls to 77 of 80 (height 15); the next changes nothing, so every bar
        # snaps to its level, 0.
        check(heights[13:16] == [15, 0, 0], f"band 12 after the tone stops: {heights[13:16]}")

        # The picture: its size, and the sine's band as the brightest row.
        png = os.path.join(tmp, "tone.png")
        r = run("--png", png, tone)
        check(r.returncode == 0 and os.path.exists(png), f"--png: exit {r.returncode}: {r.stderr}")
        check(table_rows(r.stdout) == [], "--png alone draws the picture instead of the table")
        if os.path.exists(png):
            width, height, pixels = read_png(png)
            check((width, height) == (1200, 600), f"default picture size, not {width}x{height}")
            band, plot_height = brightest_band(width, pixels)
            check(band == 12, f"the sine's band 12 is the brightest row, not band {band}")
            check(plot_height > 400, f"the heat map fills most of the height ({plot_height} px)")
        small = os.path.join(tmp, "small.png")
        r = run("--png", small, "--png-size", "640x360", tone)
        check(r.returncode == 0, f"--png-size: {r.stderr}")
        if r.returncode == 0 and os.path.exists(small):
            width, height, pixels = read_png(small)
            check((width, height) == (640, 360), f"--png-size 640x360 gives {width}x{height}")
            check(brightest_band(width, pixels)[0] == 12, "the small picture shows band 12 too")

        # The demo keeps the meter's table beside the rendered files.
        demo = os.path.join(tmp, "demo")
        r = subprocess.run([FX, "demo", "--out-dir", demo, "--seconds", "1"], capture_output=True,
                           text=True, timeout=120)
        listed = os.path.join(demo, "meter-1.txt")
        check(r.returncode == 0 and listed in r.stdout, f"the demo lists {listed}: {r.stdout}")
        if os.path.exists(listed):
            with open(listed) as f:
                rows = table_rows(f.read())
            check(len(rows) == 25 and max(max(row[1:]) for row in rows) > 0,
                  f"the demo's meter table has 25 rows of moving bars, not {len(rows)}")

        # Errors: usage errors exit 2, unreadable input 1, with one line naming the cause.
        link = os.path.join(tmp, "link-to-tone.wav")
        os.symlink("tone.wav", link)
        before = open(tone, "rb").read()
        for args, status, word in [
            (["--refresh", "0", tone], 2, "--refresh"),
            (["--png-size", "10x10", "--png", small, tone], 2, "--png-size"),
            (["--png-size", "wide", "--png", small, tone], 2, "--png-size"),
            (["--png-size", "640x360", tone], 2, "--png-size requires --png"),
            (["--frame", "512", tone], 2, "unknown option --frame"),
            (["--png", tone, tone], 2, "tone.wav: is the input file"),
            (["--png", link, tone], 2, "link-to-tone.wav: is the input file"),
            ([os.path.join(tmp, "missing.wav")], 1, "missing.wav"),
            ([tone, os.path.join(tmp, "extra.wav")], 2, "extra.wav"),
        ]:
            r = run(*args)
            check(r.returncode == status and word in r.stderr and len(r.stderr.splitlines()) == 1,
                  f"meter {' '.join(args)}: exit {r.returncode}, want {status}: {r.stderr.strip()}")
        check(open(tone, "rb").read() == before and os.path.islink(link),
              "--png never writes over the input")

        # On a terminal smaller than the full picture (50 x 12), the animation
        # fits: no line wraps, the picture stays put under its one title.
        terminal(tone)

    if FAILURES:
        print(f"{len(FAILURES)} meter check(s) failed")
        return 1
    print("meter checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
