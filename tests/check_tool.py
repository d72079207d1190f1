#!/usr/bin/env python3
"""Drives ondrava-fx as a user would: the demo, files in every encoding, the
ways a command line can go wrong (each must give one line, the right exit
status and no partial output), the care it takes of files already there,
signals, truncated input, pipelines and inputs that are pipes, names,
formats, the reverb tail at every rate and room, info, chains, several
files at once, rate conversion, trimming, input gain, lossy outputs, the
loudness in the summary, the list of effects, and what the help says
changes with the rate, measured with tones.

Needs sox for the encodings and tmux for the terminal (scripts/deps.sh
installs both)."""
import io
import math
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
    return cond


def write_wav(path, rate, channels, frames, width=2):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        if width == 2:
            w.writeframes(struct.pack("<%dh" % len(frames), *frames))
        else:  # 24 bit
            w.writeframes(b"".join(struct.pack("<i", v)[:3] for v in frames))


def float_wav(path, rate, values, code="f"):
    """A mono IEEE float WAV (format tag 3), 32-bit ("f") or 64-bit ("d")."""
    size = struct.calcsize(code)
    data = struct.pack("<%d%s" % (len(values), code), *values)
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * size, size, 8 * size)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def parse_wav(data):
    with wave.open(io.BytesIO(data), "rb") as w:
        frames = w.readframes(w.getnframes())
        return w.getnchannels(), w.getsampwidth(), w.getframerate(), \
            struct.unpack("<%dh" % (len(frames) // 2), frames)


def read_wav(path):
    with open(path, "rb") as f:
        return parse_wav(f.read())


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Tool:
    def __init__(self, path):
        self.path = path

    def run(self, *args, stdin=None, text=True):
        return subprocess.run([self.path, *args], capture_output=True, text=text,
                              input=stdin)

    def ok(self, *args, what=None):
        r = self.run(*args)
        check(r.returncode == 0, "%s exits 0: %s" % (what or " ".join(args), r.stderr))
        return r


def demo_and_mono(fx, tmp):
    demo_dir = os.path.join(tmp, "demo")
    r = fx.ok("demo", "--out-dir", demo_dir, "--seconds", "1")
    lines = r.stdout.splitlines()
    check(lines and "full scale" in lines[0], "demo table has a full-scale column")
    rows = [l for l in lines[1:] if l.strip()]
    check(len(rows) >= 2, "demo prints a row per rendering")
    for row in rows:
        name = next((t for t in row.split() if t.endswith(".wav")), None)
        if name is None:  # an effect that writes no audio (check_meter.py sees to the meter)
            continue
        ch, width, rate, _ = read_wav(name)
        # A file named for its rate (clarity-1-44100.wav) is at that rate.
        at = re.search(r"-(\d{4,5})\.wav$", name)
        want = int(at.group(1)) if at else 48000
        check((ch, width, rate) == (2, 2, want), "demo output is 16-bit stereo %d Hz: %s"
              % (want, name))
    variants = [l for l in rows if l.startswith("clarity ")]
    check(len(variants) == 2 and "light variant at 48000 Hz" in variants[0]
          and "full variant at 44100 Hz" in variants[1]
          and os.path.exists(os.path.join(demo_dir, "input-44100.wav")),
          "demo renders clarity's light variant at 48000 Hz and its full one at 44100 Hz: %r"
          % variants)
    r = fx.run("demo", "--out-dir", os.path.join(tmp, "demo8k"), "--seconds", "0.2",
               "--rate", "8000")
    check(r.returncode == 0 and "skipped" in r.stderr and "3d-1.wav" not in r.stdout,
          "demo at 8000 Hz skips the effects that refuse it: %r" % r.stderr)
    # The columns hold, however long the settings (the effect box's at 8000 Hz).
    lines = r.stdout.splitlines()
    at = lines[0].index("file")
    check(all(re.search(r"\S+\.(wav|txt)", l).start() == at for l in lines[1:]),
          "the demo's file column stays in place: %r" % lines)

    mono = os.path.join(tmp, "mono.wav")
    write_wav(mono, 44100, 1, [((i * 37) % 2000) - 1000 for i in range(5000)])
    out = os.path.join(tmp, "out.wav")
    r = fx.ok("compressor", "--frame", "512", mono, out)
    check("peak" in r.stderr and "realtime" in r.stderr and not r.stdout,
          "summary line on standard error")
    ch, width, rate, samples = read_wav(out)
    check((ch, width, rate) == (2, 2, 44100), "output keeps the rate, in stereo")
    check(len(samples) == 2 * 5000, "output has as many sample pairs as the input")
    check(all(samples[i] == samples[i + 1] for i in range(0, len(samples), 2)),
          "mono input is fed as identical left and right")
    r = fx.ok("clarity", mono, out)
    samples = read_wav(out)[3]
    check("full variant at 44100 Hz" in r.stderr and any(samples)
          and all(samples[i] == samples[i + 1] for i in range(0, len(samples), 2)),
          "clarity keeps mono input mono (no side signal): %r" % r.stderr)
    fx.ok("externalize", "--output", "speaker", mono, out)
    samples, source = read_wav(out)[3], read_wav(mono)[3]
    check(samples[0::2] == source and samples[1::2] == source,
          "externalize on the speaker output passes the input through")
    return mono


def refusals(fx, tmp, mono):
    odd = os.path.join(tmp, "odd.wav")
    write_wav(odd, 11025, 1, [0] * 100)
    low = os.path.join(tmp, "low.wav")
    write_wav(low, 8000, 1, [0] * 100)
    three = os.path.join(tmp, "three.wav")
    write_wav(three, 48000, 3, [0] * 300)
    source = os.path.join(tmp, "source.wav")
    shutil.copy(mono, source)
    link = os.path.join(tmp, "link-to-source.wav")
    os.symlink("source.wav", link)
    hard = os.path.join(tmp, "hard-source.wav")
    os.link(source, hard)
    missing = os.path.join(tmp, "missing.wav")
    target = os.path.join(tmp, "never.wav")
    never_dir = os.path.join(tmp, "never-dir")
    os.makedirs(os.path.join(tmp, "sub"), exist_ok=True)
    same_name = os.path.join(tmp, "sub", "mono.wav")
    shutil.copy(mono, same_name)
    plain = os.path.join(tmp, "plain.txt")
    with open(plain, "w") as f:
        f.write("not a folder")
    gains = lambda g: ("eq", "--gains", g, mono, target)
    cases = [
        (("compressor", missing, target), 1, "missing.wav: cannot read: No such file or directory"),
        (("compressor", tmp, target), 1, "cannot read: is a directory"),
        (("compressor", odd, target), 1, "odd.wav: 11025"),
        (("3d", low, target), 1, "low.wav: 8000 Hz: 3d takes"),
        (("reverb", low, target), 1, "low.wav: 8000 Hz: reverb takes"),
        (("externalize", low, target), 1, "low.wav: 8000 Hz: externalize takes"),
        (("wahwah", low, target), 1, "low.wav: 8000 Hz: wahwah takes"),
        (("flanger", "--frame", "65536", mono, target), 2, "--frame 65536"),
        (("compressor", three, target), 1, "channel"),
        (("compressor", mono, os.path.join(tmp, "no", "dir.wav")), 1, "dir.wav"),
        (("compressor", "--out-gain", "12", mono, target), 2, "-9 to 9"),
        (("compressor", "--frame", "7", mono, target), 2, "--frame"),
        (("compressor", "--frame", "7", missing, target), 2, "--frame"),
        (("clarity", "--frame", "6", mono, target), 2, "--frame 6: must be a multiple of 4"),
        (("eq", "--frame", "abc", mono, target), 2, "--frame abc: must be a multiple of 2 from 2"),
        (("eq", "--frame", "0", mono, target), 2, "--frame 0: must be a multiple of 2"),
        (gains("20,0,0,0,0,0,0,0"), 2, "--gains 20: band gains are whole dB from -6 to 6"),
        (gains("1.5,0,0,0,0,0,0,0"), 2, "--gains 1.5: band gains are whole dB"),
        (gains("1,2,3"), 2, "8 band gains"),
        (("eq", "--output-path", "7", mono, target), 2, "0 to 2"),
        (("eq", "--preset", "rok", mono, target), 2, "did you mean rock"),
        (("eq", "--preset", "15", mono, target), 2, "--preset 15"),
        (("reverb", "--room", "4", mono, target), 2, "--room 4"),
        (("reverb", "--tail", "-1", mono, target), 2, "--tail -1"),
        (("eq", "--prset", "rock", mono, target), 2, "did you mean --preset"),
        (("revreb",), 2, "did you mean reverb"),
        (("nosuch",), 2, "nosuch"),
        (("compressor", mono), 2, "output"),
        (("eq", mono, os.path.join(tmp, "never.xyz")), 2, ".xyz"),
        (("eq", "--format", "ogv", mono, target), 2, "--format ogv"),
        (("eq", source, source), 2, "is the input file"),
        (("eq", source, link), 2, "is the input file"),
        (("eq", source, hard), 2, "is the input file"),
        (("3d", "--print-response", "--rate", "8000"), 2, "--rate 8000"),
        (("bass", "--device", "earphone", "--profile", "4", mono, target), 2,
         "--profile 4: the earphone profiles are 0 to 3"),
        (("bass", "--preset", "deep", "--device", "mixed", mono, target), 2, "--device"),
        (("bass", "--gain", "0.5", mono, target), 2, "--device"),
        (("bass", "--device", "mixed", "--gain", "2", mono, target), 2, "--gain 2"),
        (("movie", "--frame", "2306", mono, target), 2, "--frame 2306"),
        (("movie", "--output", "surround", mono, target), 2, "--output surround"),
        (("-j", "0", "eq", mono, target), 2, "-j 0: jobs are whole numbers from 1 to 256"),
        (("-j", "x", "eq", mono, target), 2, "-j x: jobs are whole numbers"),
        # The options of the whole run, each refused with what it takes.
        (("compressor", "--rate", "11025", mono, target), 2,
         "--rate 11025: rates are 48000, 44100, 32000, 24000, 22050, 16000 or 8000 Hz"),
        (("reverb", "--rate", "8000", mono, target), 2,
         "--rate 8000: reverb takes 48000, 44100, 32000, 24000, 22050 or 16000 Hz"),
        (("compressor", odd, target), 1, "11025 Hz: compressor takes"),
        (("compressor", odd, target), 1, "--rate 8000 converts to the nearest"),
        (("reverb", odd, target), 1, "--rate 16000 converts to the nearest"),
        (("eq", "--start", "abc", mono, target), 2, "--start abc: times are seconds (12.5), m:ss.s"),
        (("eq", "--start", "1:75", mono, target), 2, "--start 1:75: times are"),
        (("eq", "--start", "-1", mono, target), 2, "--start -1: times are"),
        (("eq", "--duration", "0", mono, target), 2, "--duration 0: lengths are"),
        (("eq", "--duration", "0s", mono, target), 2, "--duration 0s: lengths are"),
        (("eq", "--start", "10", mono, target), 1, "--start 10: %s ends at 0:00.11" % mono),
        (("eq", "--input-gain", "0.05", mono, target), 2,
         "--input-gain 0.05: input gains are dB from -30 to 30 in steps of 0.1"),
        (("eq", "--input-gain", "31", mono, target), 2, "--input-gain 31: input gains are"),
        (("eq", "--input-gain", "loud", mono, target), 2, "--input-gain loud: input gains are"),
        (("eq", "--quality", "11", mono, target), 2,
         "--quality 11: qualities are numbers from 0 to 10"),
        (("eq", "--quality", "5", mono, target), 2, "--quality: wav is lossless"),
        (("eq", mono, os.path.join(tmp, "never.opus")), 2,
         "Opus takes 48000, 24000, 16000 or 8000 Hz, not 44100; --rate 48000 converts"),
        (("eq", mono, target, os.path.join(tmp, "extra.wav")), 2,
         "extra.wav: eq takes one input and one output (--output-dir"),
        # A chain names the step that is wrong.
        (("eq", "+", "revreb", mono, target), 2,
         "step 2: revreb: no such effect; did you mean reverb?"),
        (("eq", mono, "+", "reverb", mono, target), 2,
         "step 1 (eq): %s: the files go after the last effect of the chain" % mono),
        (("eq", "--rate", "48000", "+", "reverb", mono, target), 2,
         "step 1 (eq): --rate is the chain's: give it after the last effect"),
        (("eq", "+", "reverb", "--room", "4", mono, target), 2, "step 2 (reverb): --room 4"),
        (("eq", "+", "reverb", "--prset", mono, target), 2,
         "step 2 (reverb): unknown option --prset"),
        (("eq", "+", "compressor", "--frame", "3", mono, target), 2,
         "step 2 (compressor): --frame 3: must be"),
        (("meter", "+", "eq", mono, target), 2,
         "step 1 (meter): meter writes no audio, so it can only end a chain"),
        (("eq", "+"), 2, "step 2: no effect where one was expected after +"),
        (("eq", "--list", "+", "reverb", mono, target), 2, "step 1 (eq): --list is for one effect"),
        (("eq", "+", "reverb", "--rate", "8000", mono, target), 2,
         "--rate 8000: eq + reverb take 48000, 44100, 32000, 24000, 22050 or 16000 Hz"),
        # Several files into a folder: refused before anything is written.
        (("eq", "--output-dir", never_dir, mono, same_name), 2,
         "%s and %s would both be written to %s" % (mono, same_name,
                                                    os.path.join(never_dir, "mono.wav"))),
        (("eq", "--output-dir", never_dir, "-"), 2, "standard input has no name"),
        (("eq", "--output-dir", never_dir, plain), 2, "plain.txt: no output format for .txt"),
        (("eq", "--output-dir", plain, mono), 2, "plain.txt: is not a folder"),
        (("eq", "--output-dir", tmp, mono), 2, "mono.wav: is the input file"),
    ]
    before = read_bytes(source)
    for args, code, named in cases:
        r = fx.run(*args)
        lines = r.stderr.strip().splitlines()
        check(r.returncode == code, "%s exits %d, got %d" % (args, code, r.returncode))
        check(len(lines) == 1 and named in lines[0],
              "%s gives one line naming %s: %r" % (args, named, r.stderr))
    check(read_bytes(source) == before and os.path.islink(link), "refused runs leave the input")
    r = fx.run("eq", "--overwrite-input", "--preset", "rock", hard, link)
    check(r.returncode == 0 and read_bytes(source) != before and os.path.islink(link),
          "--overwrite-input replaces the input through its link: " + r.stderr)
    left = [f for f in os.listdir(tmp) if f.startswith(".") or f.startswith("never")]
    left += [f for f in os.listdir(os.path.join(tmp, "sub")) if f != "mono.wav"]
    check(not left, "no partial output left behind: %s" % left)


def encodings(fx, tmp, _):
    """Every encoding of the same 16-bit material (multiples of 256, so that
    8 bits hold it too) reads back as the same samples."""
    ref = os.path.join(tmp, "ref.wav")
    write_wav(ref, 32000, 2, [((i * 7919) % 256 - 128) * 256 for i in range(2 * 3000)])
    want = read_wav(ref)[3]
    encs = [("wav", ["-e", "unsigned", "-b", "8"]), ("wav", ["-b", "16"]), ("wav", ["-b", "24"]),
            ("wav", ["-b", "32"]), ("wav", ["-e", "floating-point", "-b", "32"]),
            ("wav", ["-e", "floating-point", "-b", "64"]), ("flac", ["-b", "8"]),
            ("flac", ["-b", "16"]), ("flac", ["-b", "24"]), ("aiff", ["-b", "8"]),
            ("aiff", ["-b", "16"]), ("aiff", ["-b", "24"]), ("aiff", ["-b", "32"]),
            ("aifc", ["-e", "floating-point", "-b", "32"]),
            ("aifc", ["-e", "floating-point", "-b", "64"])]
    out = os.path.join(tmp, "enc-out.wav")
    for ext, opts in encs:
        src = os.path.join(tmp, "enc." + ext)
        subprocess.run(["sox", "-D", ref, *opts, src], check=True)
        r = fx.run("eq", "--preset", "flat", src, out)
        check(r.returncode == 0 and read_wav(out)[3] == want,
              "%s %s reads as the same samples: %s" % (ext, " ".join(opts), r.stderr))

    # Rounding, clipping and full scale at the edges of the conversions.
    wide = [256 * 100 + 127, 256 * 100 + 128, -256 * 100 - 129, -256 * 100 - 128,
            0x7FFFFF, -0x800000, 0x7FFF80, 0x7FFF7F]
    src = os.path.join(tmp, "edges24.wav")
    write_wav(src, 48000, 1, wide, width=3)
    fx.ok("eq", "--preset", "flat", src, out)
    check(read_wav(out)[3][::2] == (100, 101, -101, -100, 32767, -32768, 32767, 32767),
          "24-bit samples are rounded to 16 bits: %s" % (read_wav(out)[3][::2],))
    values = [1.0, -1.0, 0.5, 2.0, -2.0, 100.5 / 32768, -100.5 / 32768, 1e-9]
    for code in "fd":
        float_wav(src, 48000, values, code)
        fx.ok("eq", "--preset", "flat", src, out)
        check(read_wav(out)[3][::2] == (32767, -32768, 16384, 32767, -32768, 101, -100, 0),
              "%s float: 1.0 is full scale, rounded and clipped: %s"
              % (code, read_wav(out)[3][::2]))


def safe_writing(fx, tmp, mono):
    d = os.path.join(tmp, "targets")
    os.mkdir(d)
    expected = os.path.join(d, "expected.wav")
    fx.ok("eq", mono, expected)
    want = read_bytes(expected)

    real = os.path.join(d, "real.wav")
    with open(real, "w") as f:
        f.write("old")
    os.chmod(real, 0o640)
    os.symlink("real.wav", os.path.join(d, "link.wav"))
    fx.ok("eq", mono, os.path.join(d, "link.wav"))
    check(os.path.islink(os.path.join(d, "link.wav")) and read_bytes(real) == want
          and stat.S_IMODE(os.stat(real).st_mode) == 0o640,
          "a symlinked output writes the file it names, keeping its permissions")
    os.symlink("made.wav", os.path.join(d, "dangling.wav"))
    fx.ok("eq", mono, os.path.join(d, "dangling.wav"))
    check(read_bytes(os.path.join(d, "made.wav")) == want, "a dangling link makes its file")

    fifo = os.path.join(d, "fifo")
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(read_bytes(fifo)), daemon=True)
    reader.start()
    fx.ok("eq", mono, fifo)
    reader.join(10)
    check(stat.S_ISFIFO(os.lstat(fifo).st_mode) and got == [want],
          "a pipe is written through, with the same WAV as a file")

    # As root a fault here would replace the device, so root tries a private
    # null device (and a link to it) in place of the machine's /dev/null.
    null = "/dev/null"
    if os.geteuid() == 0:
        null = os.path.join(d, "null")
        os.mknod(null, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        os.symlink("null", os.path.join(d, "to-null"))
        fx.ok("eq", mono, os.path.join(d, "to-null"))
        check(os.path.islink(os.path.join(d, "to-null")), "a link to a device stays a link")
    fx.ok("eq", mono, null)
    check(stat.S_ISCHR(os.lstat(null).st_mode), "a device stays a device")
    check(not [f for f in os.listdir(d) if ".part-" in f], "no temporary file left")


def signals(fx, tmp, mono):
    """A signal while the output is being written removes the temporary file
    and exits 128 + the signal number."""
    header = read_bytes(mono)[:2000]
    for sig, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
        d = os.path.join(tmp, "sig%d" % sig)
        os.mkdir(d)
        # As in a foreground shell, whatever disposition this test inherited.
        reset = lambda: [signal.signal(s, signal.SIG_DFL)
                         for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)]
        p = subprocess.Popen([fx.path, "eq", "-", os.path.join(d, "out.wav")],
                             stdin=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=reset)
        p.stdin.write(header)
        p.stdin.flush()
        for _ in range(200):  # the temporary file shows the tool is writing
            if os.listdir(d):
                break
            time.sleep(0.01)
        started = bool(os.listdir(d))
        p.send_signal(sig)
        try:
            rc = p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            rc = p.wait()
        p.stdin.close()
        check(started and rc == code and not os.listdir(d),
              "signal %d: exit %d (want %d), left %s" % (sig, rc, code, os.listdir(d)))


def truncated(fx, tmp, _):
    whole = os.path.join(tmp, "whole.wav")
    write_wav(whole, 48000, 2, [(i % 300) * 50 for i in range(2 * 4800)])
    cut = os.path.join(tmp, "cut.wav")
    with open(cut, "wb") as f:
        f.write(read_bytes(whole)[:44 + 4 * 1440])
    out = os.path.join(tmp, "cut-out.wav")
    r = fx.run("eq", cut, out)
    check(r.returncode == 0 and "truncated" in r.stderr and "4800" in r.stderr
          and "0.03 s read" in r.stderr and len(read_wav(out)[3]) == 2 * 1440,
          "a truncated file is processed and reported: %r" % r.stderr)
    os.remove(out)
    r = fx.ok("info", cut)
    check("4800 sample pairs) by its header, truncated to 0:00.03 (1440" in r.stdout,
          "info tells a truncated file: %r" % r.stdout)
    r = fx.run("eq", "--strict", cut, out)
    check(r.returncode == 1 and "truncated" in r.stderr and not os.path.exists(out),
          "--strict fails on a truncated file, leaving no output: %r" % r.stderr)
    r = fx.run("eq", "-", out, stdin=read_bytes(cut), text=False)
    check(r.returncode == 0 and b"truncated" in r.stderr,
          "truncation is seen through a pipe too: %r" % r.stderr)
    r = fx.run("eq", whole, out)
    check(r.returncode == 0 and "truncated" not in r.stderr, "a whole file is not truncated")
    for ext in ("aiff", "flac", "w64"):
        src = os.path.join(tmp, "whole." + ext)
        subprocess.run(["sox", whole, src], check=True)
        data = read_bytes(src)
        with open(src, "wb") as f:
            f.write(data[:len(data) * 6 // 10])
        r = fx.run("eq", src, out)
        check(r.returncode == 0 and "truncated" in r.stderr,
              "a truncated %s file is reported: %r" % (ext, r.stderr))


def pipelines(fx, tmp, mono):
    out = os.path.join(tmp, "file.wav")
    fx.ok("eq", "--preset", "3", mono, out)
    want = read_bytes(out)
    r = fx.run("eq", "--preset", "3", mono, "-", text=False)
    check(r.returncode == 0 and r.stdout == want and b"peak" in r.stderr,
          "- writes the same WAV to standard output, the summary to standard error")
    r = fx.run("-q", "eq", "--preset", "vocal", "-", "-", stdin=read_bytes(mono), text=False)
    check(r.returncode == 0 and r.stdout == want and not r.stderr,
          "- reads standard input; -q keeps standard error quiet")
    r = fx.run("eq", "-q", "--preset", "3", mono, "-", "--format", "flac", text=False)
    check(r.returncode == 2 and b"WAV" in r.stderr, "a pipe takes only WAV")
    r = fx.ok("--version")
    check(r.stdout.startswith("ondrava-fx "), "--version names the tool")


def names_and_formats(fx, tmp, mono):
    by_number, by_name = os.path.join(tmp, "n1.wav"), os.path.join(tmp, "n2.wav")
    fx.ok("eq", "--preset", "6", mono, by_number)
    fx.ok("eq", "--preset", "Smile", mono, by_name)
    check(read_bytes(by_number) == read_bytes(by_name), "a preset's name selects its number")
    fx.ok("3d", "--mode", "2", "--output", "0", mono, by_number)
    fx.ok("3d", "--mode", "dynamic", "--output", "speaker", mono, by_name)
    check(read_bytes(by_number) == read_bytes(by_name), "3d modes and outputs by name")
    for effect, line in (("eq", "1  rock"), ("eq", "14  scoop"), ("3d", "4  speaker"),
                         ("3d", "0  speaker"), ("reverb", "3  large"), ("movie", "1  updownmix")):
        r = fx.ok(effect, "--list")
        check(line in r.stdout, "%s --list shows %r" % (effect, line))
    r = fx.ok("eq", "--help")
    check("8000 Hz" in r.stdout and "12000 Hz" in r.stdout, "eq --help gives rates and bands")
    r = fx.ok("3d", "--help")
    check("16000 Hz" in r.stdout and "8000 Hz" not in r.stdout, "3d --help gives its rates")
    # Widening takes longer frames than the up/down-mix.
    fx.ok("movie", "--output", "widening", "--frame", "8192", mono, by_number)
    fx.ok("movie", "--output", "0", "--frame", "8192", mono, by_name)
    check(read_bytes(by_number) == read_bytes(by_name), "movie outputs by name and number")

    magic = {"x.flac": b"fLaC", "x.aiff": b"FORM", "x.w64": b"riff", "x.wav": b"RIFF",
             "x.WAV": b"RIFF", "x": b"RIFF"}
    for name, head in magic.items():
        fx.ok("compressor", mono, os.path.join(tmp, name))
        check(read_bytes(os.path.join(tmp, name))[:4] == head, name + " is written as " + str(head))
    fx.ok("compressor", "--format", "aiff", mono, os.path.join(tmp, "forced.wav"))
    check(read_bytes(os.path.join(tmp, "forced.wav"))[:4] == b"FORM", "--format overrides")


def listed_effects(info):
    """The effects an info report lists as taking the file."""
    line = next((l for l in info.splitlines() if l.strip().startswith("effects:")), "")
    return set(line.split(":", 1)[1].replace(",", " ").split())


def tail_end(samples, pairs_in, rate):
    """Where a tail must end, restated: the first count of output pairs from
    the input's end on after which the level over the last 100 ms (the larger
    channel's RMS about its own mean, the window silent before the start) is
    below -60 dBFS, or below -50 dBFS and not 3 dB below the level taken at
    the last 10 ms step half a second (50 steps) before."""
    w, step, n = rate // 10, rate // 100, len(samples) // 2
    sums = [[0] * (n + 1), [0] * (n + 1)]
    squares = [[0] * (n + 1), [0] * (n + 1)]
    for ch in (0, 1):
        s1, s2, acc1, acc2 = sums[ch], squares[ch], 0, 0
        for i in range(n):
            v = samples[2 * i + ch]
            acc1 += v
            acc2 += v * v
            s1[i + 1], s2[i + 1] = acc1, acc2
    def level(m):  # dBFS after m pairs
        worst = 0
        for ch in (0, 1):
            a = max(0, m - w)
            t1 = sums[ch][m] - sums[ch][a]
            t2 = squares[ch][m] - squares[ch][a]
            worst = max(worst, (w * t2 - t1 * t1) / (w * w))
        return 10 * math.log10(worst / 32768.0 ** 2) if worst > 0 else -1e9
    for m in range(pairs_in, n + 1):
        now = level(m)
        if now < -60:
            return m
        k = m // step
        if k >= 51 and now < -50 and now > level((k - 50) * step) - 3:
            return m
    return None


def tail_and_info(fx, tmp, mono):
    """The tail ends where the restatement says, at every rate and room and
    for the externalization's room: on the level of the reverb's change, which
    the steady residue of the fixed-point network (an offset, a limit cycle
    near -60 dBFS) cannot hold open."""
    out = os.path.join(tmp, "tail.wav")
    for rate in (48000, 44100, 32000, 24000, 22050, 16000):
        src = os.path.join(tmp, "burst%d.wav" % rate)
        pairs = rate // 4
        write_wav(src, rate, 2, [((i * 7919 + i // 7) % 40000) - 20000 for i in range(2 * pairs)])
        for args in (["reverb", "--room", "small"], ["reverb", "--room", "medium"],
                     ["reverb", "--room", "large"], ["externalize"]):
            fx.ok(*args, "--tail", src, out)
            s = read_wav(out)[3]
            got, want = len(s) // 2, tail_end(s, pairs, rate)
            check(want is not None and got == want and got - pairs < 2 * rate,
                  "%s --tail at %d Hz: %d pairs of tail, the level says %s"
                  % (" ".join(args), rate, got - pairs, want and want - pairs))
    rate = 16000
    src = os.path.join(tmp, "burst16000.wav")
    fx.ok("reverb", "--room", "large", "--tail", "0.05", src, out)
    check(len(read_wav(out)[3]) == 2 * (rate // 4 + rate // 20), "--tail 0.05 stops after 0.05 s")
    fx.ok("reverb", src, out)
    check(len(read_wav(out)[3]) == 2 * (rate // 4), "no tail unless asked")
    r = fx.ok("reverb", "--help")
    check("--tail [NUMBER]" in r.stdout and "=10" not in r.stdout,
          "reverb --help shows --tail's number as optional, with no default: %r" % r.stdout)

    def takers(out):  # the effects an info line lists, whatever families the tool has
        line = next((l for l in out.splitlines() if l.strip().startswith("effects:")), "")
        return line.split(":", 1)[-1].strip().split(", ")

    r = fx.ok("info", src)
    check("16000 Hz" in r.stdout and "stereo" in r.stdout and "0:00.25 (4000 sample pairs)" in r.stdout
          and {"3d", "bass", "clarity", "compressor", "eq", "externalize", "meter", "movie",
               "reverb", "wahwah"}
          <= listed_effects(r.stdout),
          "info: %r" % r.stdout)
    low = os.path.join(tmp, "low8k.wav")
    write_wav(low, 8000, 1, [0] * 80)
    r = fx.ok("info", low)
    check("(80 samples)" in r.stdout, "info counts a mono file's samples: %r" % r.stdout)
    at8k = takers(r.stdout)
    check({"bass", "clarity", "compressor", "eq", "flanger", "meter", "movie", "tremolo"}
          <= set(at8k) and not {"3d", "externalize", "reverb", "wahwah"} & set(at8k)
          and at8k == sorted(at8k), "info at 8000 Hz: %r" % r.stdout)
    r = fx.ok("3d", "--print-response", "--rate", "16000")
    check(r.stdout.startswith("3d filter paths at 16000 Hz") and "surround" in r.stdout,
          "3d --print-response needs no files")


def noise(n_pairs, seed=1, amp=12000):
    """Deterministic stereo noise, n_pairs pairs, uncorrelated channels."""
    out, x = [], seed
    for _ in range(2 * n_pairs):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 8) % (2 * amp + 1) - amp)
    return out


def sine_pairs(rate, freq, n_pairs, amp, side=False):
    """A sine on both channels (opposite on the right with side=True)."""
    out = []
    for i in range(n_pairs):
        v = int(round(amp * math.sin(2 * math.pi * freq * i / rate)))
        out += [v, -v if side else v]
    return out


def wav_out(fx, *args, stdin=None):
    """Runs the tool with its output to standard output; (result, samples)."""
    r = fx.run(*args, stdin=stdin, text=False)
    samples = parse_wav(r.stdout)[3] if r.returncode == 0 and r.stdout else ()
    return r, samples


def rms_db(values):
    values = list(values)
    if not values:
        return -1e9
    r = math.sqrt(sum(v * v for v in values) / len(values))
    return 20 * math.log10(r) if r > 0 else -1e9


def pipe_inputs(fx, tmp, _):
    """An input named by a path that is a pipe is read once: the same samples
    as from the file, and no warning."""
    song = os.path.join(tmp, "song.wav")
    write_wav(song, 44100, 2, noise(30000))
    want = read_wav(song)[3]
    out = os.path.join(tmp, "pipe-out.wav")
    fifo = os.path.join(tmp, "in.fifo")
    os.mkfifo(fifo)
    feeder = threading.Thread(target=lambda: open(fifo, "wb").write(read_bytes(song)),
                              daemon=True)
    feeder.start()
    r = fx.run("eq", "--preset", "flat", fifo, out)
    feeder.join(10)
    check(r.returncode == 0 and read_wav(out)[3] == want and "truncated" not in r.stderr,
          "a FIFO input reads as the file does: %r" % r.stderr)
    r = fx.run("eq", "--preset", "flat", "/dev/stdin", out, stdin=read_bytes(song), text=False)
    check(r.returncode == 0 and read_wav(out)[3] == want and b"truncated" not in r.stderr,
          "/dev/stdin reads as the file does: %r" % r.stderr)
    r = subprocess.run(["bash", "-c", '"$0" eq --preset flat <(cat "$1") "$2"', fx.path, song,
                        out], capture_output=True, text=True)
    check(r.returncode == 0 and read_wav(out)[3] == want and "truncated" not in r.stderr,
          "a process substitution reads as the file does: %r" % r.stderr)


def compressed_inputs(fx, tmp, _):
    """Compressed WAV reports its real length, in info and in the header of a
    stream written to standard output."""
    src = os.path.join(tmp, "plain8k.wav")
    write_wav(src, 8000, 1, noise(12000, amp=8000)[:12000])
    for enc in ("ima-adpcm", "ms-adpcm", "gsm-full-rate"):
        packed = os.path.join(tmp, enc + ".wav")
        subprocess.run(["sox", src, "-e", enc, packed], check=True)
        n = int(subprocess.run(["sox", "--i", "-s", packed], capture_output=True,
                               text=True).stdout)
        r, samples = wav_out(fx, "-q", "eq", packed, "-")
        check(r.returncode == 0 and len(samples) == 2 * n,
              "%s to standard output keeps all %d samples: %d" % (enc, n, len(samples) // 2))
        r = fx.ok("info", packed)
        check("(%d samples)" % n in r.stdout, "info gives %s's %d samples: %r" % (enc, n, r.stdout))


def streamed_headers(fx, tmp, _):
    """A header of unknown length, as sox and the tool itself stream it, reads
    as "until the end": no truncation, even with --strict."""
    whole = os.path.join(tmp, "streamed.wav")
    write_wav(whole, 32000, 2, noise(9000))
    want = read_wav(whole)[3]
    out = os.path.join(tmp, "streamed-out.wav")
    raw = b"".join(struct.pack("<h", v) for v in want)
    streams = {
        "sox AIFF": subprocess.run(["sox", whole, "-t", "aiff", "-"], capture_output=True).stdout,
        "sox WAV of unknown length": subprocess.run(
            ["sox", "-t", "raw", "-r", "32000", "-e", "signed", "-b", "16", "-c", "2", "-",
             "-t", "wav", "-"], input=raw, capture_output=True).stdout,
        "the tool's own": fx.run("-q", "reverb", "--room", "small", "--tail", "0.001", whole,
                                 "-", text=False).stdout,
    }
    for name, data in streams.items():
        r = fx.run("eq", "--strict", "--preset", "flat", "-", out, stdin=data, text=False)
        got = read_wav(out)[3] if r.returncode == 0 else ()
        check(r.returncode == 0 and b"truncated" not in r.stderr and len(got) >= len(want),
              "%s stream reads to its end under --strict: %r" % (name, r.stderr))
        if os.path.exists(out):
            os.remove(out)


def strict_streams(fx, tmp, _):
    """--strict refuses a truncated file before writing anything, standard
    output included; a part that lies before the cut passes."""
    whole = os.path.join(tmp, "strict-whole.wav")
    write_wav(whole, 48000, 2, noise(4800))
    cut = os.path.join(tmp, "strict-cut.wav")
    with open(cut, "wb") as f:
        f.write(read_bytes(whole)[:44 + 4 * 1440])
    r = fx.run("eq", "--strict", cut, "-", text=False)
    check(r.returncode == 1 and not r.stdout and b"truncated" in r.stderr,
          "--strict to standard output writes nothing: %d bytes, %r" % (len(r.stdout), r.stderr))
    r, samples = wav_out(fx, "-q", "eq", "--strict", "--duration", "1000s", cut, "-")
    check(r.returncode == 0 and len(samples) == 2000, "--strict takes a part before the cut")


def rates_documented(fx, tmp, _):
    """What the help says changes with the rate, measured with tones."""
    def gain_db(args, rate, freq):
        src = os.path.join(tmp, "tone.wav")
        n = rate // 2
        write_wav(src, rate, 2, sine_pairs(rate, freq, n, 3000))
        r, out = wav_out(fx, "-q", *args, src, "-")
        return rms_db(out[n:]) - rms_db(sine_pairs(rate, freq, n, 3000)[n:])

    # The 1000 Hz band at 8000 Hz: 0.18 times its frequency.
    band = ["eq", "--gains", "0,0,0,6,0,0,0,0"]
    low, nominal = gain_db(band, 8000, 181), gain_db(band, 8000, 1000)
    help_eq = fx.ok("eq", "--help").stdout
    check(low > 5 and nominal < 1 and "0.18 times" in help_eq and "181" in help_eq,
          "eq at 8000 Hz: +%.1f dB at 181 Hz, +%.1f at 1000 Hz, as the help says" % (low, nominal))
    # rock's 500 Hz cut: 1.38 times higher at 44100 Hz than at 48000.
    rock = ["eq", "--preset", "rock"]
    at48 = gain_db(rock, 48000, 502) - gain_db(rock, 48000, 692)
    at44 = gain_db(rock, 44100, 692) - gain_db(rock, 44100, 502)
    check(at48 < -1 and at44 < -1 and "1.38 times higher" in fx.ok("eq", "--list").stdout,
          "rock's cut moves from 502 to 692 Hz at 44100 Hz (%.1f, %.1f dB)" % (at48, at44))
    # The movie mode's surround: 15 ms late, 82.75 ms at 8000 Hz.
    for rate, late in ((48000, 721), (22050, 330), (8000, 662)):
        n = rate // 2
        d = [0] * (2 * n)
        d[200], d[201] = 12000, -12000  # a side impulse at pair 100
        src = os.path.join(tmp, "side.wav")
        write_wav(src, rate, 2, d)
        _, out = wav_out(fx, "-q", "movie", "--output", "updownmix", src, "-")
        side = [abs(out[2 * i] - out[2 * i + 1]) for i in range(n)]
        after = 100 + rate // 200
        peak = max(range(after, n), key=lambda i: side[i]) - 100
        check(peak == late, "movie at %d Hz: the surround %d pairs late, not %d"
              % (rate, peak, late))
    listed = fx.ok("movie", "--list").stdout
    check("82.75 ms" in listed and "5.63 ms at 8000 Hz" in listed,
          "movie --list says what 8000 Hz does: %r" % listed)
    for effect, line in (("flanger", "8000 Hz: delay 0.06-11.06 ms, every 32.77 s"),
                         ("tremolo", "48000 Hz: gain 0.368-1.050, 10.74 Hz"),
                         ("wahwah", "16000 Hz: 11 steps, one per 64 ms frame")):
        check(line in fx.ok(effect, "--help").stdout, "%s --help gives %r" % (effect, line))


def progress_bar(fx, tmp, _):
    """On a terminal the progress bar is erased before the summary."""
    if shutil.which("tmux") is None:
        check(False, "tmux is missing (scripts/deps.sh base installs it)")
        return
    src = os.path.join(tmp, "long.wav")
    write_wav(src, 8000, 1, [((i * 37) % 2000) - 1000 for i in range(8000 * 12)])
    out = os.path.join(tmp, "long-out.wav")
    session = "ondrava-fx-progress-%d" % os.getpid()
    cmd = "%s compressor %s %s; echo END; sleep 30" % (fx.path, src, out)
    subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "250", "-y", "10", cmd],
                   check=True)
    try:
        screen = ""
        for _ in range(100):
            screen = subprocess.run(["tmux", "capture-pane", "-p", "-t", session],
                                    capture_output=True, text=True).stdout
            if "END" in screen:
                break
            time.sleep(0.05)
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
    lines = [l for l in screen.splitlines() if l.strip()]
    check(len(lines) >= 2 and lines[0].startswith(src + " -> ") and "%" not in screen
          and lines[1] == "END", "the summary starts its own line, the bar erased: %r" % lines)


def several_files(fx, tmp, _):
    """IN... --output-dir DIR: each input under its own name, -j at once in
    processes of their own, a line per file and a total; a broken file stops
    none of the others and the exit status says so."""
    d = os.path.join(tmp, "batch")
    os.mkdir(d)
    a, b, bad = (os.path.join(d, n) for n in ("a.wav", "b.flac", "bad.wav"))
    write_wav(a, 44100, 2, noise(20000, seed=3))
    subprocess.run(["sox", a, b], check=True)
    with open(bad, "w") as f:
        f.write("not audio")
    singles = {}
    for src in (a, b):
        singles[src] = wav_out(fx, "-q", "reverb", "--room", "large", src, "-")[1]
    outs = {}
    for jobs in ("1", "3"):
        o = os.path.join(tmp, "out-j" + jobs, "new")  # made with its parent
        r = fx.run("-j", jobs, "reverb", "--room", "large", a, b, bad, "--output-dir", o)
        lines = r.stderr.splitlines()
        check(r.returncode == 1 and sorted(os.listdir(o)) == ["a.wav", "b.flac"],
              "-j %s: the good files written, exit 1: %s %r" % (jobs, os.listdir(o), r.stderr))
        check(len(lines) == 4 and sum(1 for l in lines if " -> " in l) == 2
              and any("bad.wav: cannot read" in l for l in lines)
              and lines[-1].startswith("ondrava-fx: 3 files into %s: 2 written, 1 failed" % o),
              "-j %s: a line per file and a total: %r" % (jobs, lines))
        for src in (a, b):
            got = wav_out(fx, "-q", "eq", "--preset", "flat",
                          os.path.join(o, os.path.basename(src)), "-")[1]
            check(got == singles[src], "-j %s: %s as its own run makes it"
                  % (jobs, os.path.basename(src)))
        outs[jobs] = [read_bytes(os.path.join(o, n)) for n in ("a.wav", "b.flac")]
    check(outs["1"] == outs["3"], "-j 3 writes what -j 1 does")
    o = os.path.join(tmp, "out-format")
    r = fx.run("-q", "eq", "--format", "wav", a, b, "--output-dir", o)
    check(r.returncode == 0 and sorted(os.listdir(o)) == ["a.wav", "b.wav"]
          and read_bytes(os.path.join(o, "b.wav"))[:4] == b"RIFF",
          "--format gives the outputs its extension: %s" % os.listdir(o))
    before = read_bytes(a)
    r = fx.run("-q", "eq", "--overwrite-input", a, "--output-dir", d)
    check(r.returncode == 0 and read_bytes(a) != before,
          "--overwrite-input lets --output-dir replace the inputs: %r" % r.stderr)


def chains(fx, tmp, _):
    """Effects joined by + give the pipe of the single commands, bit for bit,
    each with its own frame and the reverb's tail in the middle."""
    src = os.path.join(tmp, "chain-in.wav")
    write_wav(src, 44100, 2, noise(50000, seed=5, amp=9000))
    steps = [["eq", "--preset", "rock", "--frame", "1000"],
             ["reverb", "--room", "large", "--tail", "0.5", "--frame", "300"],
             ["compressor", "--out-gain", "3"]]
    data = read_bytes(src)
    for step in steps:
        data = fx.run("-q", *step, "-", "-", stdin=data, text=False).stdout
    chained = steps[0] + ["+"] + steps[1] + ["+"] + steps[2]
    r, samples = wav_out(fx, *chained, src, "-")
    check(r.returncode == 0 and samples == parse_wav(data)[3] and len(samples) > 2 * 50000,
          "the chain gives the pipe's samples, tail included: %r" % r.stderr)
    check(b"preset rock, path 1 + room large + out-gain 3" in r.stderr,
          "the summary gives every step's settings: %r" % r.stderr)
    r = fx.run("eq", "--preset", "bass", "+", "meter", "--no-animate", src)
    rows = [l for l in r.stdout.splitlines() if l and not l.startswith("#")]
    check(r.returncode == 0 and len(rows) == 29, "a chain can end in the meter: %d rows" % len(rows))


def conversion_and_trimming(fx, tmp, _):
    """--rate converts with libsoxr and writes at the new rate; --start and
    --duration take a part as sox's trim does; --input-gain scales and rounds."""
    src = os.path.join(tmp, "tone44.wav")
    write_wav(src, 44100, 2, sine_pairs(44100, 1000, 44100, 8000))
    r = fx.run("eq", "--preset", "flat", "--rate", "48000", src, "-", text=False)
    ch, _, rate, out = parse_wav(r.stdout)
    crossings = sum(1 for i in range(2, len(out) - 2, 2) if (out[i] < 0) != (out[i + 2] < 0))
    check(r.returncode == 0 and rate == 48000 and abs(len(out) // 2 - 48000) <= 2
          and abs(crossings - 2000) <= 2 and b"44100 -> 48000 Hz" in r.stderr,
          "--rate 48000: %d Hz, %d pairs, %d zero crossings" % (rate, len(out) // 2, crossings))
    same = fx.run("-q", "eq", "--preset", "flat", "--rate", "44100", src, "-", text=False).stdout
    check(same == read_bytes(src), "--rate at the input's rate leaves the samples alone")

    ramp = os.path.join(tmp, "ramp.wav")
    values = [(i * 13) % 20000 - 10000 for i in range(2 * 96000)]
    write_wav(ramp, 48000, 2, values)
    want = tuple(values[2 * 24000:2 * 36000])
    for start, duration, stdin in (("0.5", "0.25", None), ("0:00.5", "12000s", None),
                                   ("24000s", "0:0.25", read_bytes(ramp))):
        _, got = wav_out(fx, "-q", "eq", "--preset", "flat", "--start", start, "--duration",
                         duration, "-" if stdin else ramp, "-", stdin=stdin)
        check(got == want, "--start %s --duration %s%s takes pairs 24000 to 36000"
              % (start, duration, " from a pipe" if stdin else ""))
    _, got = wav_out(fx, "-q", "eq", "--preset", "flat", "--start", "1:00", "--duration", "1",
                     "-", "-", stdin=read_bytes(ramp))
    check(got == (), "--start past the end of a stream gives nothing")

    for db in (-6.1, 3.5):
        r, got = wav_out(fx, "eq", "--preset", "flat", "--input-gain", str(db), ramp, "-")
        g = 10 ** (db / 20)
        want = tuple(max(-32768, min(32767, math.floor(v * g + 0.5))) for v in values)
        clipped = sum(1 for v in values if abs(math.floor(v * g + 0.5)) > 32767)
        check(got == want, "--input-gain %s: each sample times %.4f, rounded" % (db, g))
        check((clipped > 0) == (b"clipped by --input-gain" in r.stderr),
              "--input-gain %s: %d clipped, said: %r" % (db, clipped, r.stderr))
    r, got = wav_out(fx, "-q", "eq", "--preset", "flat", "--input-gain", "0", ramp, "-")
    check(got == tuple(values), "--input-gain 0 leaves the samples untouched")


def lossy_outputs(fx, tmp, _):
    """Ogg Vorbis, Opus and MP3 by extension or --format, with --quality."""
    src = os.path.join(tmp, "lossy-in.wav")
    write_wav(src, 48000, 2, noise(48000, seed=9, amp=4000))
    for name, fmt, word in (("x.ogg", None, "Vorbis"), ("x.opus", None, "Opus"),
                            ("x.mp3", None, "MPEG"), ("y.wav", "mp3", "MPEG")):
        out = os.path.join(tmp, name)
        fx.ok("eq", *(["--format", fmt] if fmt else []), src, out)
        info = fx.ok("info", out).stdout
        check(word in info and "48000 Hz" in info, "%s is written as %s: %r" % (name, word, info))
    sizes = []
    for q in ("0", "10"):
        out = os.path.join(tmp, "q%s.ogg" % q)
        fx.ok("eq", "--quality", q, src, out)
        sizes.append(os.path.getsize(out))
    check(sizes[0] < sizes[1], "--quality 0 makes a smaller Ogg than 10: %s" % sizes)
    tone44 = os.path.join(tmp, "tone44.wav")
    fx.ok("eq", "--rate", "48000", tone44, os.path.join(tmp, "x44.opus"))


def loudness_and_full_scale(fx, tmp, _):
    """The summary gives the loudness and true peak in and out; a warning
    counts the samples at full scale."""
    src = os.path.join(tmp, "minus20.wav")
    write_wav(src, 48000, 2, sine_pairs(48000, 997, 48000 * 2, 3277))
    r = fx.ok("eq", "--preset", "flat", src, os.path.join(tmp, "loud.wav"))
    check("-20.0 LUFS -> -20.0 LUFS, true peak -20.0 dBTP -> -20.0 dBTP" in r.stderr,
          "a -20 dBFS 997 Hz tone is -20.0 LUFS in and out: %r" % r.stderr)
    r = fx.ok("compressor", "--out-gain", "6", src, os.path.join(tmp, "loud.wav"))
    levels = re.findall(r"(-?\d+\.\d) LUFS", r.stderr)
    check(len(levels) == 2 and 5 < float(levels[1]) - float(levels[0]) < 7,
          "the compressor's make-up gain shows in the loudness: %s" % levels)
    mix = os.path.join(tmp, "mix.wav")
    write_wav(mix, 44100, 2, [max(-32767, min(32767, int(v * 2.6))) for v in noise(44100, 11)])
    r = fx.ok("wahwah", mix, os.path.join(tmp, "wah.wav"))
    m = re.search(r"wah\.wav: (\d+) samples? at full scale \(clipping\)", r.stderr)
    check(m is not None, "a warning counts the samples at full scale: %r" % r.stderr)
    r = fx.ok("wahwah", "--input-gain", "-12", mix, os.path.join(tmp, "wah.wav"))
    check("clipping" not in r.stderr and " 0 samples at full scale" in r.stderr,
          "--input-gain -12 leaves the wah-wah headroom: %r" % r.stderr)
    one = os.path.join(tmp, "one.wav")
    write_wav(one, 48000, 2, [0] * 10 + [32767] + [0] * 11)
    r = fx.ok("eq", "--preset", "flat", one, os.path.join(tmp, "one-out.wav"))
    check(", 1 sample at full scale" in r.stderr and "one-out.wav: 1 sample at full scale" in
          r.stderr, "one sample at full scale is one sample: %r" % r.stderr)
    r = fx.ok("bass", "--device", "mixed", "--gain", "-0", one, os.path.join(tmp, "one-out.wav"))
    check("gain 0.00," in r.stderr, "--gain -0 is gain 0.00: %r" % r.stderr)


def listing(fx, tmp, _):
    """list and --list give every effect with its description and settings."""
    r, top = fx.ok("list"), fx.ok("--list")
    check(r.stdout == top.stdout, "--list is the list command")
    for effect, line in (("eq", "  --preset          flat (0), rock (1)"),
                         ("compressor", "  --out-gain        whole dB from -9 to 9; default 6"),
                         ("reverb", "  --tail            0 to 600 seconds; alone 10"),
                         ("movie", "  by rate           updownmix: the surround arrives 15 ms")):
        check(line in r.stdout, "list shows %s's %r" % (effect, line.strip()))
    names = [l.split()[0] for l in r.stdout.splitlines() if l and not l.startswith(" ")][1:]
    check(names == sorted(names) and {"3d", "eq", "meter", "wahwah"} <= set(names),
          "list has every effect: %s" % names)
    check(fx.ok("-V").stdout.startswith("ondrava-fx "), "-V prints the version")
    r = fx.ok("clarity", "--help")
    check("a multiple of 4 from 4" in r.stdout, "clarity --help says its frames are multiples of 4")


def main():
    fx = Tool(sys.argv[1])
    if shutil.which("sox") is None:
        print("FAIL: sox is missing (scripts/deps.sh base installs it)")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        mono = demo_and_mono(fx, tmp)
        for group in (refusals, encodings, safe_writing, signals, truncated, pipelines,
                      names_and_formats, tail_and_info, pipe_inputs, compressed_inputs,
                      streamed_headers, strict_streams, rates_documented, progress_bar,
                      several_files, chains, conversion_and_trimming, lossy_outputs,
                      loudness_and_full_scale, listing):
            try:
                group(fx, tmp, mono)
            except Exception as e:  # a group that cannot go on fails, the others still run
                FAILURES.append("%s: %r" % (group.__name__, e))
    for f in FAILURES:
        print("FAIL:", f)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
