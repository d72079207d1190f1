#!/usr/bin/env python3
"""Drives ondrava-fx as a user would: the demo, files in every encoding, the
ways a command line can go wrong (each must give one line, the right exit
status and no partial output), the care it takes of files already there,
signals, truncated input, pipelines, names, formats, the reverb tail, info.

Needs sox for the encodings (scripts/deps.sh installs it)."""
import io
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
    gains = lambda g: ("eq", "--gains", g, mono, target)
    cases = [
        (("compressor", missing, target), 1, "missing.wav"),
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
        (("eq", mono, os.path.join(tmp, "never.mp3")), 2, ".mp3"),
        (("eq", "--format", "ogg", mono, target), 2, "--format ogg"),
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


def tail_and_info(fx, tmp, mono):
    rate = 16000
    src = os.path.join(tmp, "burst.wav")
    write_wav(src, rate, 2, [((i * 7919) % 20000) - 10000 for i in range(2 * rate // 5)])
    out = os.path.join(tmp, "tail.wav")
    quiet = rate // 10
    loud = lambda s: abs(s) > 32
    for args, cap in ((["--tail"], 10 * rate), (["--tail", "0.25"], rate // 4)):
        fx.ok("reverb", "--room", "large", *args, src, out)
        s = read_wav(out)[3]
        pairs = len(s) // 2 - rate // 5
        ends_quiet = not any(loud(v) for v in s[-2 * quiet:]) and any(
            loud(v) for v in s[-2 * quiet - 2:-2 * quiet])
        check(0 < pairs <= cap and (pairs == cap or ends_quiet),
              "reverb %s: %d pairs of tail, ending once 100 ms stay below -60 dBFS"
              % (args, pairs))
    fx.ok("reverb", src, out)
    check(len(read_wav(out)[3]) == 2 * rate // 5, "no tail unless asked")

    def takers(out):  # the effects an info line lists, whatever families the tool has
        line = next((l for l in out.splitlines() if l.strip().startswith("effects:")), "")
        return line.split(":", 1)[-1].strip().split(", ")

    r = fx.ok("info", src)
    check("16000 Hz" in r.stdout and "stereo" in r.stdout and "0:00.20" in r.stdout
          and {"3d", "bass", "clarity", "compressor", "eq", "externalize", "meter", "movie",
               "reverb", "wahwah"}
          <= listed_effects(r.stdout),
          "info: %r" % r.stdout)
    low = os.path.join(tmp, "low8k.wav")
    write_wav(low, 8000, 1, [0] * 80)
    r = fx.ok("info", low)
    at8k = takers(r.stdout)
    check({"bass", "clarity", "compressor", "eq", "flanger", "meter", "movie", "tremolo"}
          <= set(at8k) and not {"3d", "externalize", "reverb", "wahwah"} & set(at8k)
          and at8k == sorted(at8k), "info at 8000 Hz: %r" % r.stdout)
    r = fx.ok("3d", "--print-response", "--rate", "16000")
    check(r.stdout.startswith("3d filter paths at 16000 Hz") and "surround" in r.stdout,
          "3d --print-response needs no files")


def main():
    fx = Tool(sys.argv[1])
    if shutil.which("sox") is None:
        print("FAIL: sox is missing (scripts/deps.sh base installs it)")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        mono = demo_and_mono(fx, tmp)
        for group in (refusals, encodings, safe_writing, signals, truncated, pipelines,
                      names_and_formats, tail_and_info):
            try:
                group(fx, tmp, mono)
            except Exception as e:  # a group that cannot go on fails, the others still run
                FAILURES.append("%s: %r" % (group.__name__, e))
    for f in FAILURES:
        print("FAIL:", f)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
