#!/usr/bin/env python3
"""The browser tests, in headless Chromium driven over the DevTools protocol.

1. test/digests.html runs the digest tests compiled to WebAssembly: every
   <Family>Digest.MatchesCommittedValue test of the native suite must run
   and pass, so the browser computes the committed values bit for bit.
2. The audition page loads the demo signal, whose original download must
   equal the input.wav of `ondrava-fx demo`; then, for every family, it
   renders the demo through the effect with chosen settings, and its WAV
   download must equal what ondrava-fx writes for the command line the page
   shows. The player in the AudioWorklet, rendered in an OfflineAudioContext,
   must give the same samples, and its spectrum meter the readings of
   `ondrava-fx meter` over them.
   Files of the user's (WAV of 8, 16 and 24 bits and floating point, FLAC of
   16 and 24 bits, mono and stereo) render as the tool renders them; a file
   the browser cannot decode, a rate the library has no code for, more than
   two channels and a very long file are said on the page, which goes on
   working.
3. While the demo plays, every effect and named setting is chosen in turn,
   with A/B: nothing may go wrong. A screenshot of the page playing is taken
   and must not be blank.

    browser_test.py --site build-web/web/site --tool build/tools/ondrava-fx/ondrava-fx
                    [--chromium PATH] [--screenshot FILE]
"""
import argparse
import base64
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests"))
from check_meter import read_png  # noqa: E402

TIMEOUT = 60
# Headless Chromium lets one page load download ten files, and drops the rest
# without a word: the page is loaded again after this many.
DOWNLOADS_PER_LOAD = 8

# (effect, {control id: value}, demo rate, frame); the frame is the tool's
# default unless given. Every family, some settings away from the defaults.
CASES = [
    ("eq", {"set-preset": "smile"}, 48000, None),
    ("eq", {"set-curve": "gains", "set-gains-0": 6, "set-gains-1": 3, "set-gains-3": -2,
            "set-gains-7": 6, "set-output-path": 0}, 44100, None),
    ("3d", {"set-mode": "dynamic"}, 48000, None),
    ("3d", {"set-mode": "widening", "set-output": "speaker"}, 44100, 1024),
    ("reverb", {"set-room": "large"}, 48000, None),
    ("externalize", {}, 48000, None),
    ("externalize", {"set-output": "speaker"}, 44100, None),
    ("movie", {}, 48000, None),
    ("movie", {"set-output": "widening"}, 44100, 4096),
    ("bass", {}, 48000, None),
    ("bass", {"set-by": "device", "set-device": "speaker", "set-profile": 2, "set-gain": 0.5},
     44100, None),
    ("clarity", {}, 44100, None),
    ("clarity", {}, 48000, 4096),
    ("compressor", {"set-out-gain": -6}, 48000, None),
    ("flanger", {}, 48000, None),
    ("chorus", {}, 44100, None),
    ("vibrato", {}, 48000, None),
    ("tremolo", {}, 44100, None),
    ("wahwah", {}, 44100, 1024),
]
# Rendered again by the player in an OfflineAudioContext, with its meter.
PLAYER_CASES = {("eq", 48000), ("reverb", 48000), ("movie", 48000), ("wahwah", 44100)}


class Failure(Exception):
    pass


class Chromium:
    """Chromium with the DevTools protocol on a pipe (fd 3 in, fd 4 out)."""

    def __init__(self, path, profile, size=(1180, 900)):
        to_browser, self._to_browser = os.pipe()
        self._from_browser, from_browser = os.pipe()

        def pipes():
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        args = [path, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", "--remote-debugging-pipe",
                "--autoplay-policy=no-user-gesture-required", f"--window-size={size[0]},{size[1]}",
                "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium will not start as root without it
        self.proc = subprocess.Popen(args, preexec_fn=pipes, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     close_fds=False)  # Python's own descriptors close on exec
        os.close(to_browser)
        os.close(from_browser)
        self._next = 0
        self._replies = {}
        self.events = []
        self.console = []
        self._cv = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._drain_stderr, daemon=True).start()
        self.session = None
        self.url, self.downloads = None, 0  # the page loaded, and what it downloaded since

    def _drain_stderr(self):
        self.stderr = []
        for line in self.proc.stderr:
            self.stderr = (self.stderr + [line.decode(errors="replace").rstrip()])[-20:]

    def _read(self):
        buf = b""
        with os.fdopen(self._from_browser, "rb", buffering=0) as f:
            while chunk := f.read(65536):
                buf += chunk
                *messages, buf = buf.split(b"\0")
                with self._cv:
                    for raw in messages:
                        m = json.loads(raw)
                        if "id" in m:
                            self._replies[m["id"]] = m
                        else:
                            self.events.append(m)
                            if m["method"] == "Runtime.consoleAPICalled":
                                self.console.append(" ".join(
                                    str(a.get("value", a.get("description", "")))
                                    for a in m["params"]["args"]))
                            elif m["method"] == "Runtime.exceptionThrown":
                                d = m["params"]["exceptionDetails"]
                                self.console.append(d.get("exception", {}).get(
                                    "description", d.get("text", "")))
                    self._cv.notify_all()

    def send(self, method, params=None, session=True, timeout=TIMEOUT):
        with self._cv:
            self._next += 1
            ident = self._next
        message = {"id": ident, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        with self._cv:
            if not self._cv.wait_for(lambda: ident in self._replies, timeout):
                raise Failure(f"{method}: no answer from Chromium in {timeout} s")
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise Failure(f"{method}: {reply['error'].get('message')}")
        return reply["result"]

    def wait_event(self, method, test=lambda p: True, timeout=TIMEOUT, since=0):
        with self._cv:
            found = []

            def seen():
                found[:] = [e for e in self.events[since:] if e["method"] == method
                            and test(e["params"])]
                return found

            if not self._cv.wait_for(seen, timeout):
                raise Failure(f"no {method} within {timeout} s")
            return found[0]["params"]

    def open_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": target["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")

    def goto(self, url):
        self.url, self.downloads = url, 0
        since = len(self.events)
        self.send("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired", since=since)

    def eval(self, expression, timeout=TIMEOUT):
        r = self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                           "returnByValue": True}, timeout=timeout)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise Failure(d.get("exception", {}).get("description", d.get("text")))
        return r["result"].get("value")

    def click(self, element_id):
        """Clicks the element as a mouse would, with the user's gesture."""
        x, y = self.eval(f"""(() => {{
          const e = document.getElementById('{element_id}');
          e.scrollIntoView({{block: 'center'}});
          const r = e.getBoundingClientRect();
          return [r.left + r.width / 2, r.top + r.height / 2];
        }})()""")
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=10)
            self.proc.wait(10)
        except (Failure, OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def serve(site):
    """A quiet HTTP server for `site` on 127.0.0.1, on a free port."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".js": "text/javascript", ".wasm": "application/wasm"}

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def expected_digest_tests():
    names = set()
    for path in sorted((SOURCE / "tests").glob("*_test.cpp")):
        names |= set(re.findall(r"TEST\((\w+Digest), MatchesCommittedValue\)", path.read_text()))
    return names


def check_digests(browser, base):
    browser.goto(f"{base}/test/digests.html")
    result = browser.eval("window.digestResult", timeout=120)
    ran = set(re.findall(r"\[       OK \] (\w+)\.MatchesCommittedValue", result["output"]))
    want = expected_digest_tests()
    if result["code"] != 0 or ran != want:
        raise Failure(f"digest tests in the browser: exit {result['code']}, passed "
                      f"{sorted(ran)}, expected {sorted(want)}\n{result['output']}")
    print(f"browser: {len(ran)} digest tests pass in WebAssembly ({', '.join(sorted(ran))})")


def download(browser, folder, click):
    """Clicks what `click` names and returns the bytes of the file it downloads."""
    since = len(browser.events)
    browser.downloads += 1
    browser.click(click)
    status = browser.eval("""ondrava.idle().then(() => document.getElementById('status'))
                    .then((s) => s.className === 'bad' ? s.textContent : '')""", timeout=120)
    if status:
        raise Failure(f"{click}: the page says {status}")
    begun = browser.wait_event("Browser.downloadWillBegin", since=since)
    browser.wait_event("Browser.downloadProgress", since=since,
                       test=lambda p: p["guid"] == begun["guid"] and p["state"] == "completed")
    path = Path(folder) / begun["guid"]
    data = path.read_bytes()
    path.unlink()
    return begun["suggestedFilename"], data


def audition_page(browser, fresh=False):
    """Loads the audition page (again, when `fresh` or when it has downloaded
    its share), and waits until it is ready."""
    if fresh or browser.downloads >= DOWNLOADS_PER_LOAD:
        browser.goto(browser.url)
        return browser.eval("ondrava.ready.then(() => ondrava.idle()).then(() => "
                            "document.getElementById('status').textContent)")
    return ""


def choose(browser, effect, controls, frame, rate=None):
    """Sets the page's controls as a person would (the demo signal at `rate`
    unless None), waiting for what they start; returns the command line shown."""
    if rate:
        audition_page(browser)
    script = f"""(async () => {{
      const set = (id, value) => {{
        const e = document.getElementById(id);
        if (!e) throw new Error('no control ' + id);
        e.value = String(value);
        e.dispatchEvent(new Event(e.type === 'range' ? 'input' : 'change'));
      }};
      if ({json.dumps(rate)} && ondrava.source.rate !== {json.dumps(rate)}) {{
        set('demo-rate', {json.dumps(rate)});  // the demo plays: it follows
        await ondrava.idle();
      }}
      set('frame', {frame or 2048});
      set('effect', {json.dumps(effect)});
      document.getElementById('defaults').click();
      for (const [id, value] of {json.dumps(list(controls.items()))}) set(id, value);
      await ondrava.idle();
      return document.getElementById('command').textContent;
    }})()"""
    return browser.eval(script)


def rendered_as_tool(browser, downloads, tool, work, source):
    """The page's download equals ondrava-fx's output for the command it
    shows; returns the command's words and the tool's file."""
    command = browser.eval("document.getElementById('command').textContent")
    words = command.split()
    if words[0] != "ondrava-fx" or len(words) < 4:
        raise Failure(f"unexpected command line on the page: {command}")
    name, data = download(browser, downloads, "download")
    native = Path(work) / f"native-{name}"
    subprocess.run([tool, "-q", *words[1:-2], str(source), str(native)], check=True)
    if data != native.read_bytes():
        raise Failure(f"{command}: the page's download {name} differs from ondrava-fx's "
                      f"({len(data)} and {native.stat().st_size} bytes)")
    return " ".join(words[1:-2]), native


def check_audition(browser, base, tool, work):
    demo = Path(work) / "demo"
    subprocess.run([tool, "demo", "--out-dir", str(demo)], check=True, stdout=subprocess.DEVNULL)
    downloads = Path(work) / "downloads"
    downloads.mkdir()
    browser.send("Browser.setDownloadBehavior", {"behavior": "allowAndName",
                                                 "downloadPath": str(downloads),
                                                 "eventsEnabled": True}, session=False)
    browser.url = f"{base}/index.html"
    status = audition_page(browser, fresh=True)
    if "ready" not in status:
        raise Failure(f"the audition page did not start: {status}")
    inputs = {48000: demo / "input.wav", 44100: demo / "input-44100.wav"}
    for rate, wav in inputs.items():
        choose(browser, "eq", {}, None, rate)
        name, data = download(browser, downloads, "download-original")
        if data != wav.read_bytes():
            raise Failure(f"the page's demo signal at {rate} Hz ({name}) differs from "
                          f"ondrava-fx demo's {wav.name}")
    print("browser: the demo signal equals ondrava-fx demo's at 48000 and 44100 Hz")

    for effect, controls, rate, frame in CASES:
        choose(browser, effect, controls, frame, rate)
        words, native = rendered_as_tool(browser, downloads, tool, work, inputs[rate])
        line = f"browser: {words} at {rate} Hz equals ondrava-fx"
        if (effect, rate) in PLAYER_CASES:
            player = browser.eval(PLAYER_CHECK, timeout=120)
            if player["mismatch"]:
                raise Failure(f"{effect}: the player in an OfflineAudioContext: "
                              f"{player['mismatch']}")
            meter = tool_meter(tool, native)
            bars = player["bars"]
            if len(bars) < len(meter) - 1 or bars != meter[:len(bars)]:
                raise Failure(f"{effect}: the page's meter gives {len(bars)} analyses, ondrava-fx "
                              f"meter {len(meter)}; first difference at "
                              f"{next((i for i, b in enumerate(bars) if b != meter[i]), None)}")
            line += (f"; so does the player in the AudioWorklet, and its {len(bars)} meter "
                     "readings equal ondrava-fx meter's")
        print(line)
    check_files(browser, downloads, tool, work)


def open_file(browser, path):
    """Gives the page's file input `path`; returns its status, whether that
    is an error, and what it says of the sound."""
    root = browser.send("DOM.getDocument")["root"]["nodeId"]
    node = browser.send("DOM.querySelector", {"nodeId": root, "selector": "#file"})["nodeId"]
    browser.send("DOM.setFileInputFiles", {"files": [str(path)], "nodeId": node})
    return browser.eval("""ondrava.idle().then(() => [
      document.getElementById('status').textContent,
      document.getElementById('status').className === 'bad',
      document.getElementById('source-info').textContent])""")


def check_files(browser, downloads, tool, work):
    """Files as a person brings them: decoded at their own rate as the tool
    reads them, and every kind of bad file said on the page, which goes on
    working."""
    def sox(name, rate, channels, bits, *rest):
        """A file made by sox: `rest` starts with its encoding options, if any."""
        encoding = list(rest[:2]) if rest[:1] == ("-e",) else []
        path = Path(work) / name
        subprocess.run(["sox", "-q", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits),
                        *encoding, str(path), *rest[len(encoding):]], check=True)
        return path

    # (file, effect and controls to compare with the tool, or None; what the
    #  page must say: in the status (bad or not), and of the sound)
    noise = ("synth", "2", "pinknoise", "sine", "1000", "gain", "-3")
    expect = [
        (sox("song.wav", 48000, 2, 16, *noise), ("eq", {"set-preset": "rock"}), False, "", "WAV"),
        (sox("song-24bit.wav", 44100, 2, 24, *noise), ("eq", {}), False, "", "44100 Hz"),
        (sox("song-8bit.wav", 22050, 2, 8, *noise), ("compressor", {}), False, "", "WAV"),
        (sox("song-float.wav", 32000, 2, 32, "-e", "floating-point", *noise), ("reverb", {}),
         False, "", "32000 Hz"),
        (sox("mono.flac", 22050, 1, 16, "synth", "2", "sine", "300-3000"), ("bass", {}), False,
         "", "mono"),
        (sox("song-24bit.flac", 48000, 2, 24, *noise), ("3d", {}), False, "", "FLAC"),
        # Chromium decodes no AIFF.
        (sox("song.aiff", 16000, 2, 16, *noise), None, True, "cannot decode this file (AIFF)",
         None),
        (sox("surround.wav", 48000, 6, 16, "synth", "1", "sine", "440"), None, False, "",
         "5.1 mixed down"),
        (sox("three.wav", 48000, 3, 16, "synth", "1", "sine", "440"), None, True, "3 channels",
         None),
        (sox("long.wav", 8000, 1, 16, "synth", "1201", "sine", "440"), None, False, "",
         "only the first 20 minutes"),
    ]
    broken = Path(work) / "broken.mp3"
    broken.write_bytes(bytes((i * 7919) % 251 for i in range(50000)))
    expect.append((broken, None, True, "cannot decode", None))
    for path, compare, bad, status_says, info_says in expect:
        audition_page(browser)
        before = browser.eval("document.getElementById('source-info').textContent")
        status, is_bad, info = open_file(browser, path)
        if is_bad != bad or status_says not in status or (info_says and info_says not in info):
            raise Failure(f"{path.name}: the page says {status!r} of {info!r}")
        if bad and info != before:
            raise Failure(f"{path.name}: refused, but the sound changed to {info!r}")
        line = f"browser: {status if bad else info}"
        if compare:
            choose(browser, *compare, None)
            line += f"; {rendered_as_tool(browser, downloads, tool, work, path)[0]} equals ondrava-fx"
        print(line)

    # A rate the library has no code for: said, and offered at 48000 Hz.
    high = sox("high.wav", 96000, 2, 16, "synth", "1", "sine", "440")
    audition_page(browser)
    status, is_bad, _ = open_file(browser, high)
    if not is_bad or "no code for this rate" not in status:
        raise Failure(f"high.wav at 96000 Hz: the page says {status!r}")
    status, is_bad, info = browser.eval("""(async () => {
      document.querySelector('#status button').click();
      await ondrava.idle();
      return [document.getElementById('status').textContent,
              document.getElementById('status').className === 'bad',
              document.getElementById('source-info').textContent];
    })()""")
    if is_bad or "48000 Hz" not in info:
        raise Failure(f"high.wav at 48000 Hz: the page says {status!r} of {info!r}")
    print(f"browser: high.wav at 96000 Hz refused with an offer, taken: {info}")


def tool_meter(tool, wav):
    """The bar heights of `ondrava-fx meter --no-animate`, one list per row."""
    table = subprocess.run([tool, "-q", "meter", "--no-animate", str(wav)], check=True,
                           capture_output=True, text=True).stdout
    return [[int(v) for v in line.split()[1:]] for line in table.splitlines()
            if line.strip() and not line.startswith("#")]


# The worklet's player rendered offline with the page's sound and effect,
# compared sample for sample with the direct render of the download; and the
# meter's readings of what it played.
PLAYER_CHECK = """(async () => {
  const {renderWhole, commandWords} = await import('./host.js');
  const src = ondrava.source, rate = src.rate, pairs = src.pcm.length / 2;
  const name = document.getElementById('effect').value;
  const words = document.getElementById('command').textContent.split(' ');
  const frame = Number(document.getElementById('frame').value);
  const settings = JSON.parse(JSON.stringify(ondrava.settings(name)));
  const want = await renderWhole(ondrava.library, src.pcm, rate, name, settings, frame);
  const context = new OfflineAudioContext(2, pairs, rate);
  await context.audioWorklet.addModule('worklet.js');
  const node = new AudioWorkletNode(context, 'ondrava-player', {
    numberOfInputs: 0, outputChannelCount: [2],
    processorOptions: {module: ondrava.library, source: src.pcm, effect: {name, settings, frame}}});
  const bars = [];
  node.port.onmessage = (e) => { if (e.data.type === 'meter') bars[e.data.index] = e.data.bars; };
  node.connect(context.destination);
  const out = await context.startRendering();
  // The readings come by message: wait for those of every 256 pairs heard.
  const readings = Math.floor((pairs - 256) * 25 / rate) + 1;
  for (let wait = 0; bars.filter(Boolean).length < readings && wait < 100; ++wait) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const l = out.getChannelData(0), r = out.getChannelData(1);
  for (let i = 0; i < pairs; ++i) {
    if (l[i] * 32768 !== want[2 * i] || r[i] * 32768 !== want[2 * i + 1]) {
      return {mismatch: `pair ${i}: ${l[i] * 32768}, ${r[i] * 32768} where the render has ` +
                        `${want[2 * i]}, ${want[2 * i + 1]}`, bars};
    }
  }
  return {mismatch: '', bars};
})()"""


def check_live(browser):
    """While the demo plays, every effect and every named setting in turn,
    with A/B now and then, as a person tries them: nothing may go wrong. Then
    the equalizer's rock curve plays on for the screenshot."""
    logged = len(browser.console)
    said = browser.eval("""(async () => {
      const pause = () => new Promise((resolve) => setTimeout(resolve, 40));
      const set = (id, value) => {
        const e = document.getElementById(id);
        e.value = value;
        e.dispatchEvent(new Event('change'));
      };
      set('demo-rate', '48000');
      document.getElementById('demo').click();
      await ondrava.idle();
      set('frame', '2048');
      document.getElementById('loop').click();
      document.getElementById('play').click();
      const said = [];
      for (const effect of [...document.getElementById('effect').options].map((o) => o.value)) {
        set('effect', effect);
        // A choice can hide others (bass: preset or device): only those shown.
        for (const id of [...document.querySelectorAll('#settings select')].map((e) => e.id)) {
          const values = [...(document.getElementById(id)?.options || [])].map((o) => o.value);
          for (const value of values) {
            if (!document.getElementById(id)) break;
            set(id, value);
            await pause();
          }
        }
        document.getElementById('ab').click();
        await pause();
        const status = document.getElementById('status');
        if (status.className === 'bad') said.push(effect + ': ' + status.textContent);
      }
      if (document.getElementById('ab').getAttribute('aria-pressed') === 'false') {
        document.getElementById('ab').click();
      }
      set('effect', 'eq');
      document.getElementById('defaults').click();
      set('set-preset', 'rock');
      await new Promise((resolve) => setTimeout(resolve, 1500));
      return said;
    })()""", timeout=120)
    if said or browser.console[logged:]:
        raise Failure(f"switching while it plays: {said} {browser.console[logged:]}")
    print("browser: every effect and named setting switched while the demo plays, with A/B")


def check_screenshot(browser, path):
    page = browser.send("Page.getLayoutMetrics")["cssContentSize"]
    shot = browser.send("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": page["width"], "height": page["height"], "scale": 1}})
    data = base64.b64decode(shot["data"])
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_bytes(data)
    _, _, rows = read_png(path)
    colours = len({pixel for row in rows for pixel in row})
    if colours < 20:
        raise Failure(f"the screenshot {path} looks blank ({colours} colours)")
    print(f"browser: screenshot {path} ({colours} colours)")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--site", required=True, help="the built site (build-web/web/site)")
    ap.add_argument("--tool", required=True, help="the native ondrava-fx")
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--screenshot", default=None, help="where to write the screenshot")
    args = ap.parse_args()
    start = time.monotonic()
    server, base = serve(Path(args.site).resolve())
    with tempfile.TemporaryDirectory(prefix="ondrava-web-") as work:
        browser = Chromium(args.chromium, Path(work) / "profile")
        try:
            browser.open_page()
            check_digests(browser, base)
            check_audition(browser, base, args.tool, work)
            check_live(browser)
            check_screenshot(browser, args.screenshot or Path(work) / "screenshot.png")
        except Failure as e:
            print(f"browser_test: {e}", file=sys.stderr)
            for line in browser.console[-20:]:
                print(f"  page: {line}", file=sys.stderr)
            return 1
        finally:
            browser.close()
            server.shutdown()
    print(f"browser: all checks passed in {time.monotonic() - start:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
