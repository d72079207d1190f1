#!/usr/bin/env python3
"""Drives ondrava-fx as a user would: the demo, a mono file, and the ways a
command line can go wrong (each must give one line, the right exit status and
no partial output)."""
import os
import struct
import subprocess
import sys
import tempfile
import wave


def write_wav(path, rate, channels, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(frames), *frames))


def read_wav(path):
    with wave.open(path, "rb") as w:
        data = w.readframes(w.getnframes())
        return w.getnchannels(), w.getsampwidth(), w.getframerate(), \
            struct.unpack("<%dh" % (len(data) // 2), data)


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, text=True)


def main():
    tool = sys.argv[1]
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)

    with tempfile.TemporaryDirectory() as tmp:
        demo_dir = os.path.join(tmp, "demo")
        r = run(tool, "demo", "--out-dir", demo_dir, "--seconds", "1")
        check(r.returncode == 0, "demo exits 0: " + r.stderr)
        rows = [l for l in r.stdout.splitlines()[1:] if l.strip()]
        check(len(rows) >= 2, "demo prints a row per rendering")
        for row in rows:
            name = next(t for t in row.split() if t.endswith(".wav"))
            ch, width, rate, _ = read_wav(name)
            check((ch, width, rate) == (2, 2, 48000), "demo output is 16-bit stereo 48 kHz: " + name)

        mono = os.path.join(tmp, "mono.wav")
        write_wav(mono, 44100, 1, [((i * 37) % 2000) - 1000 for i in range(5000)])
        out = os.path.join(tmp, "out.wav")
        r = run(tool, "compressor", "--frame", "512", mono, out)
        check(r.returncode == 0, "mono file processes: " + r.stderr)
        check("peak" in r.stderr and "realtime" in r.stderr and not r.stdout,
              "summary line on standard error")
        ch, width, rate, samples = read_wav(out)
        check((ch, width, rate) == (2, 2, 44100), "output keeps the rate, in stereo")
        check(len(samples) == 2 * 5000, "output has as many sample pairs as the input")
        check(all(samples[i] == samples[i + 1] for i in range(0, len(samples), 2)),
              "mono input is fed as identical left and right")

        odd = os.path.join(tmp, "odd.wav")
        write_wav(odd, 11025, 1, [0] * 100)
        three = os.path.join(tmp, "three.wav")
        write_wav(three, 48000, 3, [0] * 300)
        target = os.path.join(tmp, "never.wav")
        cases = [
            (("compressor", os.path.join(tmp, "missing.wav"), target), 1, "missing.wav"),
            (("compressor", odd, target), 1, "11025"),
            (("compressor", three, target), 1, "channel"),
            (("compressor", mono, os.path.join(tmp, "no", "dir.wav")), 1, "dir.wav"),
            (("compressor", "--out-gain", "12", mono, target), 2, "--out-gain"),
            (("compressor", "--frame", "7", mono, target), 2, "--frame"),
            (("compressor", mono), 2, "output"),
            (("nosuch",), 2, "nosuch"),
        ]
        for args, code, named in cases:
            r = run(tool, *args)
            lines = r.stderr.strip().splitlines()
            check(r.returncode == code, "%s exits %d, got %d" % (args, code, r.returncode))
            check(len(lines) == 1 and named in lines[0],
                  "%s gives one line naming %s: %r" % (args, named, r.stderr))
        left = [f for f in os.listdir(tmp) if f.startswith(".") or f == "never.wav"]
        check(not left, "no partial output left behind: %s" % left)

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
