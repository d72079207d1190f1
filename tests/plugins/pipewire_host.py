"""The plugins in PipeWire's filter chain, as a Linux desktop runs them: a
headless PipeWire of its own (its own runtime folder, a null sink as the
only driver, no session manager: the test configures the nodes' ports and
links them itself, as a session manager would), the shipped drop-in
configuration of the equalizer twice (two sinks of the same effect, on
other presets), a graph of a chorus then a vibrato, and a sink whose plugin
is missing (left out, PipeWire runs on). A file is played into
each sink and each sink's output is recorded; each recording must be
ondrava-fx's output of the same input, bit for bit. PipeWire runs a plugin
on silence before the stream's first frame, so the reference is the tool's
output of the input after as many pairs of silence (found among the
multiples of the frame). jalv, on PipeWire's JACK, lists
the equalizer's presets and loads one."""
import os
import re
import shutil
import signal
import struct
import subprocess
import time

from wavs import read_values, write_values

# A long quantum (85 ms) gives the player and the recorder, separate processes, time to
# keep up when the machine is busy.
QUANTUM = 4096
FRAME = 1024  # the effects' frame, in sample pairs: their latency
RATE = 48000

DAEMON_CONF = """
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
    default.clock.rate = %(rate)d
    default.clock.allowed-rates = [ %(rate)d ]
    default.clock.quantum = %(quantum)d
    default.clock.min-quantum = %(quantum)d
    default.clock.max-quantum = %(quantum)d
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access args = { } }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "ondrava-test-sink"
            media.class      = "Audio/Sink"
            audio.position   = [ FL FR ]
            audio.rate       = %(rate)d
            node.driver      = true
            priority.driver  = 30000
            adapter.auto-port-config = { mode = dsp monitor = true control = false position = preserve }
        }
    }
]
"""

CHORUS_THEN_VIBRATO = """
context.modules = [
    { name = libpipewire-module-filter-chain
        flags = [ nofail ]
        args = {
            node.description = "chorus then vibrato"
            audio.rate = 48000
            audio.channels = 2
            audio.position = [ FL FR ]
            filter.graph = {
                nodes = [
                    { type = lv2 name = chorus plugin = "urn:ondrava:chorus" }
                    { type = lv2 name = vibrato plugin = "urn:ondrava:vibrato" }
                ]
                links = [
                    { output = "chorus:out_l" input = "vibrato:in_l" }
                    { output = "chorus:out_r" input = "vibrato:in_r" }
                ]
            }
            capture.props = { node.name = "test-chain" media.class = Audio/Sink }
            playback.props = { node.name = "test-chain.output" node.passive = true }
        }
    }
]
"""

PORT_FORMAT = ('"format": { "mediaType": "audio", "mediaSubtype": "raw", "format": "F32P", '
               '"rate": %d, "channels": 2, "position": [ "FL", "FR" ] }' % RATE)


def _read_pairs(path):
    """A recorded float WAV as 16-bit values (exact multiples of 1/32768), or None."""
    with open(path, "rb") as f:
        data = f.read()
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] not in (3, 0xFFFE) or fmt[5] != 32:
        return None
    floats = struct.unpack("<%df" % (len(samples) // 4), samples[:len(samples) // 4 * 4])
    values = [v * 32768.0 for v in floats]
    if any(v != int(v) for v in values):
        return None
    return [int(v) for v in values]


def _leading_zeros(v):
    return next((i for i, x in enumerate(v) if x != 0), len(v))


class PipeWire:
    """A headless PipeWire in `tmp`, with `confs` ({name: text}) as its drop-ins."""

    def __init__(self, tmp, build, confs):
        self.dir = os.path.join(tmp, "pipewire")
        self.run_dir = os.path.join(self.dir, "run")
        os.makedirs(os.path.join(self.dir, "test.conf.d"))
        os.makedirs(self.run_dir)
        with open(os.path.join(self.dir, "test.conf"), "w") as f:
            f.write(DAEMON_CONF % {"rate": RATE, "quantum": QUANTUM})
        for name, text in confs.items():
            with open(os.path.join(self.dir, "test.conf.d", name), "w") as f:
                f.write(text)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.run_dir, PIPEWIRE_RUNTIME_DIR=self.run_dir,
                        LV2_PATH=os.path.join(build, "lib", "lv2"))
        for k in ("PIPEWIRE_REMOTE", "PIPEWIRE_CONFIG_DIR", "PULSE_SERVER", "JACK_DEFAULT_SERVER"):
            self.env.pop(k, None)
        self.log = open(os.path.join(self.dir, "pipewire.log"), "w")
        self.daemon = subprocess.Popen(["pipewire", "-c", "test.conf"], stdout=self.log,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                       env=dict(self.env, PIPEWIRE_CONFIG_DIR=self.dir))
        self.clients = []

    def tool(self, *args, timeout=10):
        return subprocess.run(list(args), capture_output=True, text=True, env=self.env,
                              timeout=timeout)

    def wait_for_ports(self, names, timeout=10):
        """True once every port of `names` exists."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.daemon.poll() is not None:
                return False
            r = self.tool("pw-link", "-io", timeout=5)
            if all(n in r.stdout.split() for n in names):
                return True
            time.sleep(0.05)
        return False

    def wait_for_node(self, name, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.daemon.poll() is None:
            r = self.tool("pw-cli", "ls", "Node", timeout=5)
            if 'node.name = "%s"' % name in r.stdout:
                return True
            time.sleep(0.05)
        return False

    def dsp_ports(self, node, direction):
        """Gives a node its ports, one per channel, as a session manager does."""
        self.tool("pw-cli", "set-param", node, "PortConfig",
                  '{ "direction": "%s", "mode": "dsp", %s }' % (direction, PORT_FORMAT))

    def link(self, out_port, in_port):
        r = self.tool("pw-link", out_port, in_port)
        return r.returncode == 0 or "File exists" in r.stderr

    def start(self, cmd):
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             stdin=subprocess.DEVNULL, env=self.env)
        self.clients.append(p)
        return p

    def stop(self):
        for p in self.clients + [self.daemon]:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in self.clients + [self.daemon]:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.log.close()


def _sink(pw, node, src, rec, check):
    """Plays `src` into the filter sink `node` and records its output into
    `rec`: the player and the recorder linked first, the sink's output to the
    null sink (the driver) last, so that the graph starts at once."""
    play_name, rec_name = node + "-player", node + "-recorder"
    player = pw.start(["pw-play", "-P", "{ node.name = \"%s\" }" % play_name, "--rate", str(RATE),
                       "--channels", "2", src])
    recorder = pw.start(["pw-record", "-P", "{ node.name = \"%s\" }" % rec_name, "--rate",
                         str(RATE), "--channels", "2", "--format", "f32", rec])
    for name in (node, node + ".output", play_name, rec_name):
        if not check(pw.wait_for_node(name), "pipewire: no node %s" % name):
            return None
    pw.dsp_ports(node, "Input")
    pw.dsp_ports(node + ".output", "Output")
    pw.dsp_ports(play_name, "Output")
    pw.dsp_ports(rec_name, "Input")
    ports = ["%s:playback_FL" % node, "%s.output:output_FL" % node, "%s:output_FL" % play_name,
             "%s:input_FL" % rec_name]
    if not check(pw.wait_for_ports(ports), "pipewire: the ports of %s: %s" %
                 (node, pw.tool("pw-link", "-io").stdout)):
        return None
    ok = True
    for ch in ("FL", "FR"):
        ok &= pw.link("%s:output_%s" % (play_name, ch), "%s:playback_%s" % (node, ch))
        ok &= pw.link("%s.output:output_%s" % (node, ch), "%s:input_%s" % (rec_name, ch))
    for ch in ("FL", "FR"):
        ok &= pw.link("%s.output:output_%s" % (node, ch), "ondrava-test-sink:playback_%s" % ch)
    check(ok, "pipewire: linking %s" % node)
    return player, recorder


def check_jalv_preset(pw, check):
    """jalv lists the equalizer's presets and loads one: the preset port takes its value."""
    script = "presets\npreset urn:ondrava:eq#bass\ncontrols\n"
    p = subprocess.Popen(["pw-jack", "jalv", "-n", "ondrava-jalv", "urn:ondrava:eq"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, env=pw.env)
    out = ""
    try:
        # jalv reads its commands once the plugin runs; it ends at the end of its input.
        time.sleep(0.5)
        p.stdin.write(script)
        p.stdin.flush()
        time.sleep(0.5)
        p.stdin.close()
        out = p.stdout.read()
        p.wait(timeout=5)
    except (subprocess.TimeoutExpired, BrokenPipeError):
        p.kill()
        p.wait()
    listed = re.findall(r"(urn:ondrava:eq#\S+) \(", out)
    check(len(listed) == 15 and "urn:ondrava:eq#bass" in listed,
          "jalv lists the equalizer's 15 presets: %s" % out[-1500:])
    after = out.split("urn:ondrava:eq#bass", 1)[-1] if listed else ""
    check("preset = 5.000000" in after, "jalv loads the bass preset: %s" % out[-1500:])


def check_pipewire(fx, build, tmp, check, write_input, attempts=3):
    """Runs the check; `check(cond, what)` records failures. A real-time graph on a
    busy machine can miss a cycle (the player's data comes late, and PipeWire
    plays silence in its place): a failed attempt is tried again, and reported
    if every attempt fails."""
    for attempt in range(attempts):
        failures = []

        def keep(cond, what):
            if not cond:
                failures.append(what)
            return cond

        _check_pipewire(fx, build, os.path.join(tmp, "pw-%d" % attempt), keep, write_input)
        if not failures:
            return
        print("pipewire, attempt %d of %d: %s" % (attempt + 1, attempts, "; ".join(failures)))
    for f in failures:
        check(False, f)


def _check_pipewire(fx, build, tmp, check, write_input):
    os.makedirs(tmp)
    conf_dir = os.path.join(build, "share", "ondrava", "pipewire")
    with open(os.path.join(conf_dir, "ondrava-eq.conf")) as f:
        eq = f.read()
    second = eq.replace('"ondrava-eq', '"ondrava-eq2').replace('"preset" = 1', '"preset" = 5')
    check(second != eq, "pipewire: the equalizer's configuration names its sink and preset")
    # A sink whose plugin is missing: `nofail` leaves it out, and PipeWire runs on.
    missing = eq.replace("urn:ondrava:eq", "urn:ondrava:missing").replace('"ondrava-eq',
                                                                          '"ondrava-missing')
    pw = PipeWire(tmp, build, {"ondrava-eq.conf": eq, "ondrava-eq2.conf": second,
                               "chain.conf": CHORUS_THEN_VIBRATO, "missing.conf": missing})
    src = os.path.join(tmp, "pw-in.wav")
    write_input(src, RATE, seconds=0.6)
    x = read_values(src)
    sinks = {"ondrava-eq": [["eq", "--preset", "1"]], "ondrava-eq2": [["eq", "--preset", "5"]],
             "test-chain": [["chorus"], ["vibrato"]]}
    try:
        if not check(pw.wait_for_ports(["ondrava-test-sink:playback_FL"]),
                     "pipewire did not start: " + open(pw.log.name).read()[-2000:]):
            return
        runs = {}
        for node in sinks:
            runs[node] = _sink(pw, node, src, os.path.join(tmp, node + ".wav"), check)
        for node, run in runs.items():
            if run is None:
                continue
            player, recorder = run
            try:
                player.wait(timeout=10)
            except subprocess.TimeoutExpired:
                check(False, "pipewire: playing into %s did not end" % node)
        # The output of the last pairs comes one frame (the latency) and a few quanta later;
        # meanwhile jalv, on PipeWire's JACK, loads a preset.
        check_jalv_preset(pw, check)
        time.sleep(3 * QUANTUM / RATE + 0.1)
        for node, run in runs.items():
            if run is not None:
                run[1].send_signal(signal.SIGINT)
                run[1].wait(timeout=5)
    finally:
        pw.stop()
    for node, stages in sinks.items():
        if runs.get(node) is None:
            continue
        got = _read_pairs(os.path.join(tmp, node + ".wav"))
        if not check(got, "pipewire: %s: no recording of 16-bit values" % node):
            continue
        got = got[_leading_zeros(got) // 2 * 2:]
        matched = None
        for silence in range(0, 3 * QUANTUM, FRAME):
            want = [0] * (2 * silence) + x
            for k, stage in enumerate(stages):
                if k > 0:  # a stage of the graph takes the previous one's latency as input
                    want = [0] * 2 * FRAME + want
                a, b = os.path.join(tmp, "pw-a.wav"), os.path.join(tmp, "pw-b.wav")
                write_values(a, want, RATE)
                r = subprocess.run([fx, "-q", *stage, a, b], capture_output=True, text=True)
                check(r.returncode == 0, "ondrava-fx %s: %s" % (stage, r.stderr))
                want = read_values(b)
            want = want[_leading_zeros(want) // 2 * 2:]
            # The tool pads the stream's last frame with silence; what PipeWire feeds the
            # plugin once the player has ended is its own: the last frame is left out.
            n = min(len(got), len(want)) - 2 * FRAME
            if n >= len(x) * 9 // 10 and got[:n] == want[:n]:
                matched = silence
                break
        check(matched is not None, "pipewire: %s: the recording (%d values) is not ondrava-fx %s "
              "after any leading silence" % (node, len(got), " then ".join(map(" ".join, stages))))
