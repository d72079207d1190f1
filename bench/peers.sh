#!/bin/sh
# Ondrava beside the tools people use instead, on one core, in one run: the
# README's Performance table.
#
#   bench/peers.sh                 600 s of 48000 Hz stereo white noise, core 2
#   CORE=5 AUDIO_SECONDS=120 RUNS=5 bench/peers.sh
#
# Builds ondrava-fx and ondrava_bench (Release, build/), synthesises the file
# with sox, and times with hyperfine, every command pinned to the one core:
# each Ondrava effect through ondrava-fx and each peer (FFmpeg with one thread,
# sox) doing the same job, all writing WAV to /dev/null. Each tool's time to
# copy the file through unchanged (ondrava-fx's flat equalizer, FFmpeg and sox
# with no effect) is subtracted, so that what is left is the effect's own
# time; the table gives it as a multiple of real time. The "bench" columns are
# ondrava_bench's x_realtime_48k in the same run, over 1024-pair frames and
# over 64-pair ones (as a share of the 1024-pair figure), and the cycles a
# pair takes at 1024 pairs at the core's clock, which ondrava_bench measures
# first from a chain of dependent adds. Beside them, each family's
# loop-carried chain: the cycles a pair of its longest recursion takes (the
# operations one pair's value waits for before the next pair's can start),
# and the multiple of real time that bound alone would allow at that clock.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh base peers
core=${CORE:-2}
seconds=${AUDIO_SECONDS:-600}
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target ondrava-fx ondrava_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in=$work/noise.wav
sox -R -n -r 48000 -c 2 -b 16 "$in" synth "$seconds" whitenoise vol 0.5

fx="taskset -c $core $root/build/tools/ondrava-fx/ondrava-fx -q"
ff="taskset -c $core ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -filter_threads 1 -i $in"
ffout="-f wav -y /dev/null"
sx="taskset -c $core sox --single-threaded $in -t wav /dev/null"

# name|command: names starting with "copy " are the baselines.
cat >"$work/commands" <<EOF
copy ondrava-fx|$fx eq --preset flat $in /dev/null
copy ffmpeg|$ff $ffout
copy sox|$sx
ondrava equalizer|$fx eq --preset 6 $in /dev/null
ffmpeg superequalizer|$ff -af superequalizer=1b=1.8:3b=1.6:5b=1.4:7b=1.2:9b=0.9:11b=1.3:13b=1.6:15b=1.8 $ffout
ffmpeg 8 x equalizer|$ff -af equalizer=f=125:t=q:w=1:g=5,equalizer=f=200:t=q:w=1:g=4,equalizer=f=500:t=q:w=1:g=3,equalizer=f=1000:t=q:w=1:g=1,equalizer=f=2000:t=q:w=1:g=-1,equalizer=f=4000:t=q:w=1:g=2,equalizer=f=8000:t=q:w=1:g=4,equalizer=f=12000:t=q:w=1:g=5 $ffout
sox 8 x equalizer|$sx equalizer 125 1q 5 equalizer 200 1q 4 equalizer 500 1q 3 equalizer 1000 1q 1 equalizer 2000 1q -1 equalizer 4000 1q 2 equalizer 8000 1q 4 equalizer 12000 1q 5
ondrava 3d|$fx 3d --mode widening --output speaker $in /dev/null
ffmpeg surround|$ff -af surround $ffout
ondrava reverb|$fx reverb --room large $in /dev/null
sox reverb|$sx reverb
ondrava compressor|$fx compressor --out-gain 6 $in /dev/null
ffmpeg alimiter|$ff -af alimiter $ffout
ondrava bass|$fx bass $in /dev/null
ffmpeg bass|$ff -af bass=g=6 $ffout
ondrava clarity|$fx clarity $in /dev/null
ffmpeg aexciter|$ff -af aexciter $ffout
ondrava externalize|$fx externalize $in /dev/null
ffmpeg crossfeed|$ff -af crossfeed $ffout
ondrava movie|$fx movie $in /dev/null
ondrava flanger|$fx flanger $in /dev/null
ffmpeg flanger|$ff -af flanger $ffout
ondrava chorus|$fx chorus $in /dev/null
ffmpeg chorus|$ff -af chorus=0.5:0.9:40:0.4:0.42:2 $ffout
ondrava vibrato|$fx vibrato $in /dev/null
ffmpeg vibrato|$ff -af vibrato $ffout
ondrava tremolo|$fx tremolo $in /dev/null
ffmpeg tremolo|$ff -af tremolo $ffout
ondrava wahwah|$fx wahwah $in /dev/null
EOF

set --
while IFS='|' read -r name command; do set -- "$@" -n "$name" "$command"; done <"$work/commands"
hyperfine -N --style basic --warmup 1 --runs "$runs" --export-json "$work/times.json" "$@" >&2

taskset -c "$core" build/bench/ondrava_bench --benchmark_min_time=0.3 --pairs=64,1024 \
  --benchmark_filter='ClockChain|Frame|CompressorMoving|Flanger|Chorus|Vibrato|Tremolo|WahWah|GLMExe' \
  --benchmark_format=json >"$work/bench.json" 2>/dev/null

python3 - "$work/times.json" "$work/bench.json" "$seconds" <<'EOF'
import json, sys

results = json.load(open(sys.argv[1]))["results"]
times = {r["command"]: r["median"] for r in results}
spread = {r["command"]: r["stddev"] or 0.0 for r in results}
bench = {b["name"]: b for b in json.load(open(sys.argv[2]))["benchmarks"]}
seconds = float(sys.argv[3])
ghz = bench["BM_ClockChain"]["GHz"] if "BM_ClockChain" in bench else None

# The loop-carried chain of each row's family, in cycles per pair, as its
# fastest form runs it (the README's Performance section derives each).
chains = {
    "equalizer (8 bands)": 6,                 # quick step: vpmaddwd and three adds
    "3D sound, 64-tap modes": 1,              # no recursion: the accumulators' adds
    "reverb": 7,                              # the damping low-pass
    "compressor alone, gain moving": 7,       # the gain's distance to its target
    "compressor alone, gain at rest": None,   # one gain for the frame
    "bass": 21,                               # the mixed kernel's integrator
    "clarity (48000 Hz: light variant)": 24,  # one section, the channels in turn
    "clarity (44100 Hz: full variant)": 12,   # a wavefront step, the boost's input
    "externalization": 7,                     # its reverb's damping low-pass
    "movie, up/down-mix": 10,                 # the deep bass's low-pass
    "movie, widening": 1,                     # no recursion: a 64-tap FIR
    "flanger": 1, "chorus": 1, "vibrato": 1,  # the LFO
    "tremolo": 1,                             # the LFO
    "wahwah": 6,                              # the band-pass: vpmaddwd and three adds
}


def realtime(name):
    # An effect whose time differs from the tool's copy by less than twice
    # the two runs' spread has no figure of its own here: "< noise".
    tool = "ondrava-fx" if name.startswith("ondrava") else name.split()[0]
    copy = "copy " + tool
    own = times[name] - times[copy]
    noise = 2 * (spread[name] ** 2 + spread[copy] ** 2) ** 0.5
    return f"{seconds / own:,.0f}x" if own > noise else "< noise"


def figures(names, pairs):
    return [bench[f"{n}/pairs:{pairs}"]["x_realtime_48k"] for n in names
            if f"{n}/pairs:{pairs}" in bench]


def span(xs, fmt):
    if not xs:
        return "-"
    lo, hi = min(xs), max(xs)
    return fmt(lo) if fmt(lo) == fmt(hi) else f"{fmt(lo)}-{fmt(hi)}"


def bench_x(*names):
    return span(figures(names, 1024), lambda x: f"{x:,.0f}x")


def short_share(*names):
    long, short = figures(names, 1024), figures(names, 64)
    if len(long) != len(short) or not long:
        return "-"
    return span([s / l for s, l in zip(short, long)], lambda r: f"{100 * r:.0f} %")


def cycles(*names):
    if ghz is None:
        return "-"
    return span([ghz * 1e9 / (x * 48000) for x in figures(names, 1024)], lambda c: f"{c:.1f}")


def chain(fx):
    c = chains.get(fx)
    if c is None or ghz is None:
        return "-", "-"
    return f"{c}", f"{ghz * 1e9 / (c * 48000):,.0f}x"


def peers(*names):
    return ", ".join(f"{n} {realtime(n)}" for n in names)


families = [
    ("equalizer (8 bands)", ["BM_EqualizerFrame"], "ondrava equalizer",
     ("ffmpeg superequalizer", "ffmpeg 8 x equalizer", "sox 8 x equalizer")),
    ("3D sound, 64-tap modes", [f"BM_3DModuleFrame/mode:{m}" for m in (1, 2, 3, 4)], "ondrava 3d",
     ("ffmpeg surround",)),
    ("reverb", ["BM_ReverbFrame"], "ondrava reverb", ("sox reverb",)),
    ("compressor alone, gain moving", ["BM_CompressorMoving"], "ondrava compressor",
     ("ffmpeg alimiter",)),
    ("compressor alone, gain at rest", ["BM_CompressorFrame"], None, ()),
    ("bass", [f"BM_BassModuleFrame/device:{d}" for d in (0, 1, 2)], "ondrava bass",
     ("ffmpeg bass",)),
    ("clarity (48000 Hz: light variant)", ["BM_ClarityFrame/rate:0"], "ondrava clarity",
     ("ffmpeg aexciter",)),
    ("clarity (44100 Hz: full variant)", ["BM_ClarityFrame/rate:1"], None, ()),
    ("externalization", ["BM_ExtFrame"], "ondrava externalize", ("ffmpeg crossfeed",)),
    ("movie, up/down-mix", ["BM_MovieModuleFrame/output_mode:1"], "ondrava movie",
     ("ffmpeg surround",)),
    ("movie, widening", ["BM_MovieModuleFrame/output_mode:0"], None, ()),
    ("flanger", ["BM_Flanger/fast:1"], "ondrava flanger", ("ffmpeg flanger",)),
    ("chorus", ["BM_Chorus/fast:1"], "ondrava chorus", ("ffmpeg chorus",)),
    ("vibrato", ["BM_Vibrato/fast:1"], "ondrava vibrato", ("ffmpeg vibrato",)),
    ("tremolo", ["BM_Tremolo"], "ondrava tremolo", ("ffmpeg tremolo",)),
    ("wahwah", ["BM_WahWah/fast:1"], "ondrava wahwah", ()),
]
rows = []
for fx, names, own, peer_names in families:
    rows.append((fx, bench_x(*names), short_share(*names), cycles(*names), *chain(fx),
                 realtime(own) if own else "-", peers(*peer_names) if peer_names else "-"))
glm = bench.get("BM_GLMExe")
rows.append(("spectrum meter", f"{glm['items_per_second']:,.0f} calls/s" if glm else "-",
             "-", "-", "-", "-", "-", "-"))

print(f"One core, {seconds:.0f} s of 48000 Hz stereo white noise; each tool's copy time "
      "subtracted; bench = ondrava_bench over 1024-pair frames, and 64-pair frames as a share "
      "of it; c/p = cycles a pair at 1024 pairs, chain = cycles a pair of the family's "
      "loop-carried chain and the multiple of real time it alone allows, at the clock of "
      + (f"{ghz:.2f} GHz" if ghz else "(not measured)") + ".\n")
print("| family | bench | 64 pairs | c/p | chain c/p | chain bound | ondrava-fx "
      "| the peers doing the same job |")
print("|---|---|---|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
EOF
