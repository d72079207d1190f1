#!/usr/bin/env python3
"""The plugins as real hosts see them, from the build tree's lib/lv2 and
lib/ladspa:
- the description validates against LV2's schemas (lv2_validate);
- lilv finds every plugin with its stereo port groups, bypass switch,
  latency, presets, licence and version and the tool's names; LADSPA hosts
  see every control named by its LV2 symbol, with the LV2 default (or, for
  the two that LADSPA cannot express, the nearest, as the README says);
- FFmpeg's lv2 filter and sox's ladspa effect render a synthesised file to
  ondrava-fx's samples, bit for bit, one frame later, at 48000 and 44100 Hz
  in host blocks of 64, 1000 and 4096 sample pairs;
- many instances in one process: two equalizers in one FFmpeg graph, four
  tremolos in one sox chain, two equalizers in one ecasound chain; a small
  lilv host running different effects and the same effect on threads of
  their own at once; each the tool's output;
- every LADSPA plugin through FFmpeg with no controls given gives the tool's
  output at its defaults; mono fed as the README says;
- GStreamer's LV2 wrapper lists the plugins and renders one bit for bit;
- PipeWire's filter chain (pipewire_host.py), with jalv loading a preset;
- a rate the module has no tables for is refused with the reason.

  check_hosts.py --fx ONDRAVA_FX --build BUILD_DIR --lilv-host LILV_HOST"""
import argparse
import concurrent.futures
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

import pipewire_host
from wavs import read_values, read_wav, write_values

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


def write_input(path, rate, seconds=1.4):
    """1.4 s of stereo: chords, a kick, noise, a passage driven to full scale,
    and side content; not a whole number of frames long."""
    n = int(seconds * rate) + 77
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
    write_values(path, samples, rate)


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
        elif key in ("Symbol", "Name", "Minimum", "Maximum", "Default", "Group", "Designation"):
            port[key.lower()] = value
    presets = []
    if "\tPresets:" in r.stdout:
        block = r.stdout.split("\tPresets:", 1)[1].split("\n\n", 1)[0]
        presets = sorted(line.strip() for line in block.splitlines() if line.strip())
    return ports, presets


# What LADSPA hosts read where a default hint cannot give the LV2 default (the
# README's table says the same): label, port -> value.
LADSPA_NEAREST = {("ondrava_compressor", "out_gain"): 4.5, ("ondrava_bass", "gain"): 0.75}
# The tool's options whose names are offered as presets.
PRESET_OPTIONS = {"eq": "--preset", "bass": "--preset", "reverb": "--room", "3d": "--mode"}
PRESET_EXTRA = {"eq": "user", "bass": "device"}  # a value beyond the tool's names


def check_descriptions(fx, env, build):
    r = run(["lv2ls"], env=env)
    uris = sorted(r.stdout.split())
    check(uris == sorted("urn:ondrava:" + f for f in FAMILIES), "lv2ls lists " + " ".join(uris))
    bundle = os.path.join(build, "lib", "lv2", "ondrava.lv2")
    with open(os.path.join(bundle, "ondrava.ttl")) as f:
        ttl = f.read()
    r = run(["lv2_validate"] + [os.path.join(bundle, n) for n in
                                ("manifest.ttl", "ondrava.ttl", "presets.ttl")])
    check(r.returncode == 0 and "Found 0 errors" in r.stdout + r.stderr,
          "lv2_validate: " + (r.stdout + r.stderr)[-2000:])
    for what in ("doap:license", "doap:maintainer", "lv2:minorVersion", "lv2:microVersion"):
        check(ttl.count(what) == len(FAMILIES), "every plugin's description has " + what)
    described = {}
    for family in FAMILIES:
        uri = "urn:ondrava:" + family
        ports, presets = lv2_ports(env, uri)
        names = tool_names(fx, family)
        audio = [(ports[i]["symbol"], ports[i].get("group"), ports[i].get("designation", "")
                  .split("#")[-1]) for i in range(4) if "AudioPort" in ports.get(i, {"type": []})
                 ["type"]]
        check(audio == [("in_l", uri + "#in", "left"), ("in_r", uri + "#in", "right"),
                        ("out_l", uri + "#out", "left"), ("out_r", uri + "#out", "right")],
              "%s audio ports in stereo groups: %s" % (uri, audio))
        last = ports[max(ports)]
        check(last.get("symbol") == "latency" and "reportsLatency" in last["props"],
              "%s: the last port reports the latency" % uri)
        inputs = [ports[i] for i in sorted(ports) if i >= 4 and "InputPort" in ports[i]["type"]]
        enabled = inputs[-1] if inputs else {}
        check(enabled.get("symbol") == "enabled" and enabled.get("designation", "")
              .endswith("#enabled") and enabled.get("default", "").startswith("1"),
              "%s: the last input is the bypass switch, on" % uri)
        controls = inputs[:-1]
        for p in controls:
            option = "--" + p["symbol"].replace("_", "-")
            if "enumeration" in p["props"]:
                lo, hi = int(float(p["minimum"])), int(float(p["maximum"]))
                check(sorted(p["points"]) == list(range(lo, hi + 1)),
                      "%s %s: a label for every value: %s" % (uri, p["symbol"], p["points"]))
                if option in names:
                    want = names[option]
                    check(all(p["points"].get(k) == v for k, v in want.items()),
                          "%s %s: labels %s, ondrava-fx %s --list %s" %
                          (uri, p["symbol"], p["points"], family, want))
                    check(set(p["points"]) - set(want) <= {hi}, "%s %s: labels beyond the "
                          "tool's" % (uri, p["symbol"]))
        want_presets = sorted(v for v in names.get(PRESET_OPTIONS.get(family), {}).values()
                              if v != PRESET_EXTRA.get(family))
        check(presets == want_presets, "%s: presets %s, want %s" % (uri, presets, want_presets))
        described[family] = {"latency": int(float(last["maximum"])), "controls": controls}
    check(len(lv2_ports(env, "urn:ondrava:eq")[1]) == 15, "the equalizer's 15 curves as presets")
    # The LADSPA side: the same names, and the LV2 defaults (or the nearest).
    r = run(["analyseplugin", os.path.join(build, "lib", "ladspa", "ondrava.so")], env=env)
    check(r.returncode == 0, "analyseplugin: " + r.stderr)
    for block in r.stdout.split("Plugin Name:")[1:]:
        label = re.search(r'Plugin Label: "(\w+)"', block).group(1)
        family = label[len("ondrava_"):]
        seen = re.findall(r'"(\w+)" input, control, ([-\d.e]+) to ([-\d.e]+)'
                          r'(?:, default ([-\d.e]+))?', block)
        want = [(p["symbol"], float(p["default"])) for p in described[family]["controls"]]
        got = [(n, float(d) if d else None) for n, _, _, d in seen]
        want = [(n, LADSPA_NEAREST.get((label, n), d)) for n, d in want]
        check(got == want, "%s: LADSPA controls and defaults %s, want %s" % (label, got, want))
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


def tool(fx, tmp, name, src, *options):
    out = os.path.join(tmp, name + ".wav")
    r = run([fx, "-q", *options, src, out])
    check(r.returncode == 0, "ondrava-fx %s: %s" % (" ".join(options), r.stderr))
    return out


def same(what, got_path, want, latency_pairs=0):
    """The output at `got_path` is `want` (values) after `latency_pairs` of silence."""
    got = read_values(got_path)
    lat = 2 * latency_pairs
    ok = got[:lat] == [0] * min(lat, len(got)) and got[lat:] == want[:len(got) - lat] and \
        len(got) - lat >= len(want) * 9 // 10
    if not ok:
        first = next((i for i, (a, b) in enumerate(zip(got[lat:], want)) if a != b), None)
        check(False, "%s: %d values, not the tool's %d after %d pairs of silence (first "
              "difference at pair %s)" % (what, len(got), len(want), latency_pairs,
                                          None if first is None else first // 2))
    return ok


FF = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
LV2 = "lv2=p=urn\\\\:ondrava\\\\:"


def check_many_instances(fx, env, tmp):
    src = os.path.join(tmp, "in-48000.wav")
    out = os.path.join(tmp, "many.wav")
    eq5 = read_values(tool(fx, tmp, "eq5", src, "eq", "--preset", "bass"))
    eq59 = read_values(tool(fx, tmp, "eq59", os.path.join(tmp, "eq5.wav"), "eq", "--preset", "9"))
    # FFmpeg's ladspa filter with l=1 takes the latency off: the tool twice, at full length.
    r = run(FF + ["-i", src, "-af", "ladspa=f=ondrava:p=ondrava_eq:c=c0=5:l=1,"
                  "ladspa=f=ondrava:p=ondrava_eq:c=c0=9:l=1", "-c:a", "pcm_s16le", out], env=env)
    if check(r.returncode == 0, "ffmpeg with two equalizers: " + r.stderr):
        same("ffmpeg: two equalizers", out, eq59)
    # sox with -l on each: four tremolos, the tool four times.
    t = src
    for k in range(4):
        t = tool(fx, tmp, "tremolo%d" % k, t, "tremolo")
    chain = []
    for _ in range(4):
        chain += ["ladspa", "-l", "ondrava.so", "ondrava_tremolo"]
    r = run(["sox", "-D", src, out, *chain], env=env)
    if check(r.returncode == 0, "sox with four tremolos: " + r.stderr):
        same("sox: four tremolos", out, read_values(t))
    # ecasound, which compensates nothing: the second equalizer takes the first one's
    # frame of silence too; every control given (ecasound sets the others to 0).
    padded = os.path.join(tmp, "eq5-padded.wav")
    write_values(padded, [0] * 2048 + eq5, 48000)
    eq9_padded = read_values(tool(fx, tmp, "eq9-padded", padded, "eq", "--preset", "9"))
    r = run(["ecasound", "-q", "-i", src, "-o", out, "-el:ondrava_eq,5,0,0,0,0,0,0,0,0,1",
             "-el:ondrava_eq,9,0,0,0,0,0,0,0,0,1"], env=env)
    if check(r.returncode == 0, "ecasound with two equalizers: " + r.stdout + r.stderr):
        same("ecasound: two equalizers", out, eq9_padded, 1024)


def check_threads(fx, env, tmp, lilv_host):
    """Different effects and the same effect, each on a thread of its own at once."""
    src = os.path.join(tmp, "threads.wav")
    write_input(src, 48000, seconds=6)
    raw = os.path.join(tmp, "threads.raw")
    with open(raw, "wb") as f:
        f.write(struct.pack("<%dh" % len(read_values(src)), *read_values(src)))
    jobs = [("3d", "mode=3", ["--mode", "surround"]), ("externalize", "", []),
            ("eq", "preset=1", ["--preset", "rock"]), ("eq", "preset=5", ["--preset", "bass"]),
            ("chorus", "", []), ("vibrato", "", []), ("flanger", "", []), ("flanger", "", [])]
    args = []
    for k, (family, setting, _) in enumerate(jobs):
        args.append("%s=urn:ondrava:%s%s" % (os.path.join(tmp, "thread%d.raw" % k), family,
                                             "," + setting if setting else ""))
    r = run([lilv_host, "48000", "512", raw, *args], env=env)
    if not check(r.returncode == 0, "lilv_host: " + r.stderr):
        return
    for k, (family, _, options) in enumerate(jobs):
        want = read_values(tool(fx, tmp, "thread-ref%d" % k, src, family, *options))
        with open(os.path.join(tmp, "thread%d.raw" % k), "rb") as f:
            data = f.read()
        got = list(struct.unpack("<%dh" % (len(data) // 2), data))
        check(got[:2048] == [0] * 2048 and got[2048:] == want[:len(got) - 2048],
              "lilv host, %s %s on its own thread: not the tool's output" % (family, options))


def check_defaults(fx, env, tmp):
    """Every LADSPA plugin with no controls given gives the tool's output at its defaults
    (the compressor: at the out gain 4.5 rounds to)."""
    src = os.path.join(tmp, "in-44100.wav")
    for family in FAMILIES:
        if family == "meter":
            continue
        options = ["--out-gain", "5"] if family == "compressor" else []
        want = read_values(tool(fx, tmp, "default-" + family, src, family, *options))
        out = os.path.join(tmp, "default-%s-ladspa.wav" % family)
        r = run(FF + ["-i", src, "-af", "ladspa=f=ondrava:p=ondrava_%s:l=1" % family,
                      "-c:a", "pcm_s16le", out], env=env)
        if check(r.returncode == 0, "ffmpeg, ondrava_%s with no controls: %s" % (family, r.stderr)):
            same("ffmpeg, ondrava_%s with no controls" % family, out, want)
    # sox too, with no values: the defaults.
    out = os.path.join(tmp, "default-sox.wav")
    r = run(["sox", "-D", src, out, "ladspa", "-l", "ondrava.so", "ondrava_reverb"], env=env)
    if check(r.returncode == 0, "sox, ondrava_reverb with no values: " + r.stderr):
        same("sox, ondrava_reverb with no values", out, read_values(
            os.path.join(tmp, "default-reverb.wav")))


def check_mono(fx, env, tmp):
    """Mono, fed to both sides as the README says, is the tool's output of the mono file."""
    stereo = read_values(os.path.join(tmp, "in-48000.wav"))
    mono = os.path.join(tmp, "mono.wav")
    write_values(mono, stereo[0::2], 48000, channels=1)
    want = read_values(tool(fx, tmp, "mono-ref", mono, "reverb", "--room", "large"))
    out = os.path.join(tmp, "mono-sox.wav")
    r = run(["sox", "-D", mono, out, "remix", "1", "1", "ladspa", "-l", "ondrava.so",
             "ondrava_reverb", "3"], env=env)
    if check(r.returncode == 0, "sox, mono with remix 1 1: " + r.stderr):
        same("sox, mono with remix 1 1", out, want)
    r = run(FF + ["-i", mono, "-af", "pan=stereo|c0=c0|c1=c0,ladspa=f=ondrava:p=ondrava_reverb:"
                  "c=c0=3:l=1", "-c:a", "pcm_s16le", out], env=env)
    if check(r.returncode == 0, "ffmpeg, mono with pan: " + r.stderr):
        same("ffmpeg, mono with pan=stereo|c0=c0|c1=c0", out, want)


def check_gstreamer(fx, env, tmp):
    genv = dict(env, GST_REGISTRY=os.path.join(tmp, "gst-registry.bin"))
    r = run(["gst-inspect-1.0", "lv2"], env=genv)
    listed = sorted(re.findall(r"urn-ondrava-(\w+):", r.stdout))
    check(listed == FAMILIES, "gst-inspect-1.0 lv2 lists %s" % listed)
    src = os.path.join(tmp, "in-48000.wav")
    out = os.path.join(tmp, "gst.wav")
    r = run(["gst-launch-1.0", "-q", "filesrc", "location=" + src, "!", "wavparse", "!",
             "audioconvert", "!", "urn-ondrava-eq", "preset=bass", "!", "audioconvert",
             "dithering=none", "!", "audio/x-raw,format=S16LE", "!", "wavenc", "!", "filesink",
             "location=" + out], env=genv)
    if check(r.returncode == 0, "gst-launch-1.0 with the equalizer: " + r.stdout + r.stderr):
        same("GStreamer: the equalizer's bass preset", out,
             read_values(os.path.join(tmp, "eq5.wav")), 1024)


def check_refusals(env, tmp):
    src8k = os.path.join(tmp, "in-8000.wav")
    write_input(src8k, 8000)
    out = os.path.join(tmp, "refused.wav")
    r = run(FF + ["-i", src8k, "-af", LV2 + "reverb", out], env=env)
    check(r.returncode != 0 and "8000 Hz: the reverb plugin takes 48000" in r.stderr,
          "ffmpeg with the reverb at 8000 Hz: exit %d, %s" % (r.returncode, r.stderr))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fx", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--lilv-host", required=True)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    env = dict(os.environ, LV2_PATH=os.path.join(build, "lib", "lv2"),
               LADSPA_PATH=os.path.join(build, "lib", "ladspa"))
    described = check_descriptions(a.fx, env, build)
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
            # PipeWire runs in real time: beside the rest.
            desktop = pool.submit(pipewire_host.check_pipewire, a.fx, build, tmp, check,
                                  write_input)
            list(pool.map(render_case, jobs))
            for step in (lambda: check_many_instances(a.fx, env, tmp),
                         lambda: check_threads(a.fx, env, tmp, a.lilv_host),
                         lambda: check_defaults(a.fx, env, tmp),
                         lambda: check_mono(a.fx, env, tmp),
                         lambda: check_gstreamer(a.fx, env, tmp),
                         lambda: check_refusals(env, tmp)):
                step()
            desktop.result()
    for f in FAILURES:
        print("FAIL:", f)
    print("plugin hosts: %s" % ("ok" if not FAILURES else "%d failures" % len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
