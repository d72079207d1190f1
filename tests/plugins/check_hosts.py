#!/usr/bin/env python3
"""The plugins as real hosts see them, from the build tree's lib/lv2 and
lib/ladspa: lilv finds every plugin with its ports, latency and the tool's
names; FFmpeg's lv2 filter and sox's ladspa effect render a synthesised file
to ondrava-fx's samples, bit for bit, one frame later, at 48000 and 44100 Hz
in host blocks of 64, 1000 and 4096 sample pairs; a second plugin of a family
in one process, and a rate the module has no tables for, are refused with a
reason.

  check_hosts.py --fx ONDRAVA_FX --build BUILD_DIR"""
import argparse
import concurrent.futures
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave

FAILURES = []

# One row a rendering: the effect, its ondrava-fx options, and the same
# settings as plugin controls (symbol: value; the rest at their defaults).
CASES = [
    ("eq", ["--preset", "rock"], {"preset": 1}),
    ("eq", ["--gains", "6,3,0,-2,-3,0,3,6", "--output-path", "0"],
     {"preset": 15, "g0": 6, "g1": 3, "g3": -2, "g4": -3, "g6": 3, "g7": 6, "output_path": 0}),
    ("3d", ["--mode", "surround"], {"mode": 3}),
    ("3d", ["--mode", "widening", "--output", "speaker"], {"output": 0}),
    ("reverb", ["--room", "large"], {"room": 3}),
    ("reverb", [], {}),  # the defaults agree
    ("compressor", ["--out-gain", "-6"], {"out_gain": -6}),
    ("bass", ["--preset", "upper"], {"preset": 2}),
    ("bass", ["--device", "speaker", "--profile", "2", "--gain", "0.5"],
     {"preset": 3, "device": 1, "profile": 2, "gain": 0.5}),
    ("clarity", [], {}),  # the full variant at 44100 Hz, the light one at 48000 Hz
    ("externalize", ["--output", "earphone"], {"output": 1}),
    ("movie", ["--output", "updownmix"], {}),
    ("movie", ["--output", "widening"], {"output": 0}),
    ("flanger", [], {}),
    ("chorus", [], {}),
    ("tremolo", [], {}),
    ("wahwah", [], {}),
]
# Plugins with nothing to render here (the meter's bars are checked in process).
ALSO = ["meter", "vibrato"]
RATES = [48000, 44100]
BLOCKS = [64, 1000, 4096]
FAMILIES = sorted({c[0] for c in CASES} | set(ALSO))


def check(cond, what):
    if not cond:
        FAILURES.append(what)
    return cond


def run(cmd, env=None):
    return subprocess.run(cmd, capture_output=True, text=True, env=env)


def write_input(path, rate):
    """1.4 s of stereo: chords, a kick, noise, a passage driven to full scale,
    and side content; not a whole number of frames long."""
    n = int(1.4 * rate) + 77
    seed = 7
    samples = []
    for i in range(n):
        t = i / rate
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = seed / 0x3FFFFFFF - 1.0
        drive = 3.0 if 0.6 < t < 0.8 else 0.5
        mid = drive * (0.4 * math.sin(2 * math.pi * 220 * t) + 0.2 * math.sin(2 * math.pi * 3300 * t))
        kick = 0.5 * math.exp(-(t % 0.35) * 20) * math.sin(2 * math.pi * 60 * t)
        side = 0.2 * math.sin(2 * math.pi * 700 * t) + 0.05 * noise
        for v in (mid + kick + side, mid + kick - side):
            samples.append(max(-32768, min(32767, round(v * 32767))))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def read_wav(path):
    with wave.open(path, "rb") as w:
        data = w.readframes(w.getnframes())
        return w.getnchannels(), w.getframerate(), struct.unpack("<%dh" % (len(data) // 2), data)


def tool_names(fx, family):
    """option -> {number: name} from `ondrava-fx FAMILY --list`."""
    r = run([fx, family, "--list"])
    lists, current = {}, None
    for line in r.stdout.splitlines():
        m = re.match(r"^\S.*\((--[a-z-]+) NAME or NUMBER\):$", line)
        if m:
            current = lists.setdefault(m.group(1), {})
            continue
        m = re.match(r"^\s+(-?\d+)\s+(\S+)", line)
        if m and current is not None:
            current[int(m.group(1))] = m.group(2)
    return lists


def lv2_ports(env, uri):
    """index -> dict of what lv2info says about the plugin's ports."""
    r = run(["lv2info", uri], env=env)
    check(r.returncode == 0, "lv2info %s: %s" % (uri, r.stderr))
    ports, port, key = {}, None, None
    for line in r.stdout.splitlines():
        m = re.match(r"^\tPort (\d+):$", line)
        if m:
            port = ports.setdefault(int(m.group(1)), {"type": [], "props": [], "points": {}})
            key = None
            continue
        if port is None:
            continue
        m = re.match(r"^\t\t(\w[\w ]*):\s*(.*)$", line)
        if m:
            key, value = m.group(1), m.group(2).strip()
        elif re.match(r"^\t\t[\t ]", line) and key is not None:
            value = line.strip()
        else:
            continue
        if key == "Type":
            port["type"].append(value.split("#")[-1])
        elif key == "Properties":
            port["props"].append(value.split("#")[-1])
        elif key == "Scale Points":
            p = re.match(r'^(-?[\d.]+) = "(.*)"$', value)
            if p:
                port["points"][int(float(p.group(1)))] = p.group(2)
        elif key in ("Symbol", "Name", "Minimum", "Maximum", "Default"):
            port[key.lower()] = value
    return ports


def check_descriptions(fx, env):
    r = run(["lv2ls"], env=env)
    uris = sorted(r.stdout.split())
    check(uris == sorted("urn:ondrava:" + f for f in FAMILIES), "lv2ls lists " + " ".join(uris))
    described = {}
    for family in FAMILIES:
        uri = "urn:ondrava:" + family
        ports = lv2_ports(env, uri)
        names = tool_names(fx, family)
        audio = [ports[i]["symbol"] for i in range(4) if "AudioPort" in ports.get(i, {"type": []})["type"]]
        check(audio == ["in_l", "in_r", "out_l", "out_r"], "%s audio ports %s" % (uri, audio))
        last = ports[max(ports)]
        check(last.get("symbol") == "latency" and "reportsLatency" in last["props"],
              "%s: the last port reports the latency" % uri)
        controls = [ports[i] for i in sorted(ports) if 4 <= i < max(ports)]
        for p in controls:
            option = "--" + p["symbol"].replace("_", "-")
            if "enumeration" in p["props"]:
                want = dict(names.get(option, {}))
                extra = set(p["points"]) - set(want)
                check(want and all(p["points"].get(k) == v for k, v in want.items()),
                      "%s %s: labels %s, ondrava-fx %s --list %s" %
                      (uri, p["symbol"], p["points"], family, want))
                check(extra <= {int(float(p["maximum"]))}, "%s %s: labels beyond the tool's %s" %
                      (uri, p["symbol"], extra))
        described[family] = {"latency": int(float(last["maximum"])), "controls": controls}
    return described


def render_case(args):
    fx, env, tmp, described, (family, options, controls), rate, block, host = args
    name = "%s-%s-%d-%d-%s" % (family, "_".join(options).replace(",", "") or "defaults", rate,
                               block, host)
    src = os.path.join(tmp, "in-%d.wav" % rate)
    ref = os.path.join(tmp, "ref-%s-%s-%d.wav" % (family, "_".join(options).replace(",", ""), rate))
    out = os.path.join(tmp, name + ".wav")
    info = described[family]
    if host == "ffmpeg":
        c = "|".join("%s=%g" % kv for kv in controls.items())
        af = "asetnsamples=n=%d:p=0,lv2=p=urn\\\\:ondrava\\\\:%s%s" % (block, family,
                                                                    ":c=" + c if c else "")
        cmd = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", src,
               "-af", af, "-c:a", "pcm_s16le", out]
    else:
        values = ["%g" % controls.get(p["symbol"], float(p["default"])) for p in info["controls"]]
        # sox's buffer counts samples of all channels.
        cmd = ["sox", "--buffer", str(2 * block), "-D", src, out, "ladspa", "ondrava.so",
               "ondrava_" + family, *values]
    r = run(cmd, env=env)
    if not check(r.returncode == 0, "%s: %s" % (" ".join(cmd), r.stderr)):
        return
    _, _, want = read_wav(ref)
    ch, got_rate, got = read_wav(out)
    lat = 2 * info["latency"]
    check(ch == 2 and got_rate == rate and len(got) == len(want), "%s: %d channels at %d Hz, %d "
          "values (ondrava-fx: %d)" % (name, ch, got_rate, len(got), len(want)))
    check(all(v == 0 for v in got[:lat]), "%s: silence for the latency" % name)
    if got[lat:] != want[:len(got) - lat]:
        first = next(i for i, (a, b) in enumerate(zip(got[lat:], want)) if a != b)
        check(False, "%s: differs from ondrava-fx %s %s at pair %d after the latency" %
              (name, family, " ".join(options), first // 2))


def check_refusals(env, tmp):
    src = os.path.join(tmp, "in-48000.wav")
    out = os.path.join(tmp, "refused.wav")
    uri = "lv2=p=urn\\\\:ondrava\\\\:"
    ff = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", src, "-af"]
    r = run(ff + [uri + "eq," + uri + "eq", out], env=env)
    check(r.returncode != 0 and "ondrava eq: already running in this process" in r.stderr,
          "ffmpeg with two equalizers: exit %d, %s" % (r.returncode, r.stderr))
    r = run(ff + [uri + "eq," + uri + "reverb", out], env=env)
    check(r.returncode == 0, "ffmpeg with an equalizer and a reverb: " + r.stderr)
    r = run(["sox", "-D", src, out, "ladspa", "ondrava.so", "ondrava_reverb", "1", "ladspa",
             "ondrava.so", "ondrava_reverb", "2"], env=env)
    check(r.returncode != 0 and "ondrava reverb: already running in this process" in r.stderr,
          "sox with two reverbs: exit %d, %s" % (r.returncode, r.stderr))
    r = run(ff + [uri + "chorus," + uri + "vibrato", out], env=env)
    check(r.returncode != 0 and "ondrava vibrato: already running in this process: the library "
          "keeps one delay line of the chorus and vibrato" in r.stderr,
          "ffmpeg with a chorus and a vibrato: exit %d, %s" % (r.returncode, r.stderr))
    src8k = os.path.join(tmp, "in-8000.wav")
    write_input(src8k, 8000)
    r = run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", src8k,
             "-af", uri + "reverb", out], env=env)
    check(r.returncode != 0 and "8000 Hz: the reverb plugin takes 48000" in r.stderr,
          "ffmpeg with the reverb at 8000 Hz: exit %d, %s" % (r.returncode, r.stderr))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fx", required=True)
    ap.add_argument("--build", required=True)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    env = dict(os.environ, LV2_PATH=os.path.join(build, "lib", "lv2"),
               LADSPA_PATH=os.path.join(build, "lib", "ladspa"))
    described = check_descriptions(a.fx, env)
    with tempfile.TemporaryDirectory() as tmp:
        for rate in RATES:
            src = os.path.join(tmp, "in-%d.wav" % rate)
            write_input(src, rate)
            for family, options, _ in CASES:
                ref = os.path.join(tmp, "ref-%s-%s-%d.wav" % (
                    family, "_".join(options).replace(",", ""), rate))
                r = run([a.fx, "-q", family, *options, src, ref])
                check(r.returncode == 0, "ondrava-fx %s %s: %s" % (family, options, r.stderr))
        jobs = [(a.fx, env, tmp, described, case, rate, block, host)
                for case in CASES for rate in RATES for block in BLOCKS
                for host in ("ffmpeg", "sox")]
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            list(pool.map(render_case, jobs))
        check_refusals(env, tmp)
    for f in FAILURES:
        print("FAIL:", f)
    print("plugin hosts: %s" % ("ok" if not FAILURES else "%d failures" % len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
