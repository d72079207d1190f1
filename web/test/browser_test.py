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
   must give the same samples, its spectrum meter the readings of
   `ondrava-fx meter` over them and its levels the tool's summary; with the
   loudness matched, the processed sound plays at the original's loudness.
   Files of the user's, in every encoding the tool reads, give the samples
   the tool reads (the original download equals the tool's flat equalizer),
   a truncated file the tool's warning; the command names a file the tool
   reads; bad files are said on the page, which goes on working.
3. As a person uses it, with real mouse and key events: the keys leave the
   controls alone, seeking by keyboard goes in seconds, the waveform seeks,
   the status says what the player does, every control has a name, the
   layout fits from 320 to 2560 px with tap targets of 40 px on a phone, the
   address keeps the choice, the command copies, a file chosen while the page
   loads is kept, the page works offline once loaded, and a long file is held
   once as 16-bit samples.
4. Served wrongly (file://, not a secure context, .js as text/plain, no
   modules), the page says what to do.
5. While the demo plays, every effect and named setting is chosen in turn,
   with A/B: nothing may go wrong, and the player never waits for the sound.
   Screenshots at phone and desktop sizes must not be blank.

    browser_test.py --site build-web/web/site --tool build/tools/ondrava-fx/ondrava-fx
                    [--chromium PATH] [--screenshots DIR] [--only CHECK,...]
                    [--memory-mb N]
"""
import argparse
import base64
import contextlib
import functools
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
HOST = "ondrava.test"  # resolves to 127.0.0.1 but is not localhost: no secure context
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

    def __init__(self, path, profile, size=(1280, 900)):
        to_browser, self._to_browser = os.pipe()
        self._from_browser, from_browser = os.pipe()

        def pipes():
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        args = [path, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", "--remote-debugging-pipe",
                "--autoplay-policy=no-user-gesture-required", f"--window-size={size[0]},{size[1]}",
                f"--host-resolver-rules=MAP {HOST} 127.0.0.1",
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
        self.url, self.downloads = None, 0  # the audition page, and what it downloaded since loaded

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

    def open_page(self, context=None):
        """A new tab (in browser context `context`, if given), which the
        commands go to from now on; returns its target id."""
        params = {"url": "about:blank", **({"browserContextId": context} if context else {})}
        target = self.send("Target.createTarget", params, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Network.enable")
        return target

    @contextlib.contextmanager
    def fresh_profile(self):
        """A tab in a new browser context: no cache, no service worker, no
        storage of the other tests'. The commands go back to the tab before."""
        before = self.session
        context = self.send("Target.createBrowserContext", session=False)["browserContextId"]
        self.open_page(context)
        try:
            yield context
        finally:
            self.session = before
            self.send("Target.disposeBrowserContext", {"browserContextId": context},
                      session=False)

    def key(self, key, shift=False):
        """Presses and releases `key` ("b", " ", "ArrowRight", "Enter"...) as
        a keyboard does, on whatever has the focus."""
        named = {" ": ("Space", 32, " "), "Enter": ("Enter", 13, "\r"), "ArrowLeft": (key, 37, ""),
                 "ArrowUp": (key, 38, ""), "ArrowRight": (key, 39, ""), "ArrowDown": (key, 40, ""),
                 "Home": (key, 36, ""), "End": (key, 35, "")}
        code, vk, text = named.get(key) or (f"Key{key.upper()}", ord(key.upper()), key)
        common = {"key": key, "code": code, "windowsVirtualKeyCode": vk, "modifiers": 8 if shift else 0}
        self.send("Input.dispatchKeyEvent", {"type": "keyDown", **common, **({"text": text} if text else {})})
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", **common})

    def mouse(self, kind, x, y, buttons=1):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                               "buttons": buttons, "clickCount": 1})

    def failed_responses(self, since=0):
        """The URLs answered with an error status since event `since`."""
        return [e["params"]["response"]["url"] for e in self.events[since:]
                if e["method"] == "Network.responseReceived"
                and e["params"]["response"]["status"] >= 400]

    def goto(self, url):
        self.downloads = 0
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

    def at(self, element_id, fx=0.5, fy=0.5):
        """The point at fractions (fx, fy) of the element, scrolled into view."""
        return self.eval(f"""(() => {{
          const e = document.getElementById('{element_id}');
          e.scrollIntoView({{block: 'center'}});
          const r = e.getBoundingClientRect();
          return [r.left + r.width * {fx}, r.top + r.height * {fy}];
        }})()""")

    def click(self, element_id):
        """Clicks the element as a mouse would, with the user's gesture."""
        x, y = self.at(element_id)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y, 0)

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=10)
            self.proc.wait(10)
        except (Failure, OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def serve(site):
    """A quiet HTTP server for `site` on 127.0.0.1, on a free port. Under
    /plain/ it sends .js as text/plain, under /nowasm/ no .wasm, under /slow/
    the .wasm files slowly; with `server.offline` it answers nothing."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".js": "text/javascript", ".wasm": "application/wasm"}

        def do_GET(self):
            if self.server.offline:
                self.close_connection = True
                return
            self.way = ""
            for way in ("plain", "nowasm", "slow"):
                if self.path.startswith(f"/{way}/"):
                    self.way, self.path = way, self.path[len(way) + 1:]
            if self.way == "nowasm" and self.path.endswith(".wasm"):
                self.send_error(404)
                return
            if self.way == "slow" and self.path.endswith(".wasm"):
                time.sleep(2)
            super().do_GET()

        def guess_type(self, path):
            if self.way == "plain" and str(path).endswith(".js"):
                return "text/plain"
            return super().guess_type(path)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=str(site)))
    server.offline = False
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
    if fresh or browser.downloads >= DOWNLOADS_PER_LOAD or \
            not browser.eval("location.href").startswith(browser.url):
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
    shows; returns the command's words, the tool's file and its summary."""
    command = browser.eval("document.getElementById('command').textContent")
    words = command.split()
    if words[0] != "ondrava-fx" or len(words) < 4:
        raise Failure(f"unexpected command line on the page: {command}")
    name, data = download(browser, downloads, "download")
    if name != words[-1]:
        raise Failure(f"the page downloads {name}, its command writes {words[-1]}")
    native = Path(work) / f"native-{name}"
    run = subprocess.run([tool, *words[1:-2], str(source), str(native)], check=True,
                         capture_output=True, text=True)
    if data != native.read_bytes():
        raise Failure(f"{command}: the page's download {name} differs from ondrava-fx's "
                      f"({len(data)} and {native.stat().st_size} bytes)")
    return " ".join(words[1:-2]), native, run.stderr


def check_audition(run):
    browser, tool, work, downloads = run.browser, run.tool, run.work, run.downloads
    since = len(browser.events)
    status = audition_page(browser, fresh=True)
    if "ready" not in status:
        raise Failure(f"the audition page did not start: {status}")
    if browser.failed_responses(since):
        raise Failure(f"the page asks for what is not there: {browser.failed_responses(since)}")
    for rate, wav in run.inputs.items():
        choose(browser, "eq", {}, None, rate)
        name, data = download(browser, downloads, "download-original")
        if data != wav.read_bytes() or name != wav.name:
            raise Failure(f"the page's demo signal at {rate} Hz ({name}) differs from "
                          f"ondrava-fx demo's {wav.name}")
    print("browser: the demo signal equals ondrava-fx demo's at 48000 and 44100 Hz, and no "
          "request of the page fails")

    for effect, controls, rate, frame in CASES:
        choose(browser, effect, controls, frame, rate)
        words, native, summary = rendered_as_tool(browser, downloads, tool, work, run.inputs[rate])
        line = f"browser: {words} at {rate} Hz equals ondrava-fx"
        if (effect, rate) in PLAYER_CASES:
            player = browser.eval(player_check(), timeout=120)
            if player["mismatch"]:
                raise Failure(f"{effect}: the player in an OfflineAudioContext: "
                              f"{player['mismatch']}")
            meter = tool_meter(tool, native)
            bars = player["bars"]
            if len(bars) < len(meter) - 1 or bars != meter[:len(bars)]:
                raise Failure(f"{effect}: the page's meter gives {len(bars)} analyses, ondrava-fx "
                              f"meter {len(meter)}; first difference at "
                              f"{next((i for i, b in enumerate(bars) if b != meter[i]), None)}")
            if player["summary"] not in summary:
                raise Failure(f"{effect}: the player's levels say {player['summary']!r}, "
                              f"ondrava-fx {summary.strip()!r}")
            line += (f"; so does the player in the AudioWorklet, its {len(bars)} meter "
                     f"readings equal ondrava-fx meter's and its levels the tool's summary "
                     f"({player['summary']})")
        print(line)


def check_match(run):
    """Loudness matched, the processed sound plays at the original's RMS;
    the download stays as processed."""
    browser = run.browser
    choose(browser, "compressor", {"set-out-gain": 9}, None, 48000)
    plain = browser.eval(player_check(), timeout=120)
    matched = browser.eval(player_check(match=True), timeout=120)
    if plain["mismatch"] or not matched["mismatch"].startswith("pair"):
        raise Failure(f"with the loudness matched the player still plays the processed samples, "
                      f"or without it not ({plain['mismatch']!r}, {matched['mismatch']!r})")
    gap_plain = plain["rms"][1] - plain["rms"][0]
    gap_matched = matched["rms"][1] - matched["rms"][0]
    if gap_plain < 3 or abs(gap_matched) > 1:
        raise Failure(f"compressor +9 dB: processed {gap_plain:+.1f} dB over the original, "
                      f"{gap_matched:+.1f} dB loudness matched")
    words, _, _ = rendered_as_tool(browser, run.downloads, run.tool, run.work, run.inputs[48000])
    print(f"browser: {words}: the processed sound {gap_plain:+.1f} dB over the original, "
          f"{gap_matched:+.1f} dB with the loudness matched; the download is as processed")


def open_file(browser, path):
    """Gives the page's file input `path`; returns its status, whether that
    is an error, and what it says of the sound."""
    root = browser.send("DOM.getDocument")["root"]["nodeId"]
    node = browser.send("DOM.querySelector", {"nodeId": root, "selector": "#file"})["nodeId"]
    browser.send("DOM.setFileInputFiles", {"files": [str(path)], "nodeId": node})
    return browser.eval("""ondrava.idle().then(() => [
      document.getElementById('status').textContent,
      document.getElementById('status').className === 'bad',
      document.getElementById('source-info').textContent + ' ' +
      (document.getElementById('source-warning')?.textContent ?? '')])""")


def sox(work, name, rate, channels, bits, *rest):
    """A file made by sox: `rest` starts with its encoding options, if any."""
    encoding = list(rest[:2]) if rest[:1] == ("-e",) else []
    path = Path(work) / name
    subprocess.run(["sox", "-q", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits),
                    *encoding, str(path), *rest[len(encoding):]], check=True)
    return path


NOISE = ("synth", "2", "pinknoise", "sine", "1000", "gain", "-1")


def ffmpeg(work, name, *encoding):
    """A 2 s stereo file at 44100 Hz made by FFmpeg, in a format sox lacks."""
    path = Path(work) / name
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2",
                    "-ac", "2", "-ar", "44100", *encoding, str(path)], check=True)
    return path


def tool_reads(tool, work, path):
    """The samples ondrava-fx reads from `path`, as a WAV (its flat equalizer
    passes them unchanged), and what it says on standard error."""
    out = Path(work) / f"read-{path.name}.wav"
    r = subprocess.run([tool, "-q", "eq", "--preset", "flat", str(path), str(out)], check=True,
                       capture_output=True, text=True)
    return out.read_bytes(), r.stderr


def check_encodings(run):
    """Every WAV, AIFF and FLAC encoding the tool reads: the page's original
    download holds the samples the tool reads, bit for bit; a truncated file
    plays what it holds, with the tool's warning."""
    browser, tool, work = run.browser, run.tool, run.work
    files = [
        sox(work, "u8.wav", 22050, 2, 8, *NOISE), sox(work, "s16.wav", 48000, 2, 16, *NOISE),
        sox(work, "s24.wav", 44100, 2, 24, *NOISE), sox(work, "s32.wav", 44100, 2, 32, *NOISE),
        sox(work, "float.wav", 32000, 2, 32, "-e", "floating-point", *NOISE),
        sox(work, "double.wav", 44100, 2, 64, "-e", "floating-point", *NOISE),
        sox(work, "alaw.wav", 8000, 2, 8, "-e", "a-law", *NOISE),
        sox(work, "ulaw.wav", 8000, 2, 8, "-e", "u-law", *NOISE),
        sox(work, "mono24.wav", 16000, 1, 24, *NOISE),
        sox(work, "s16.aiff", 16000, 2, 16, *NOISE), sox(work, "s24.aiff", 44100, 2, 24, *NOISE),
        sox(work, "s16.flac", 48000, 2, 16, *NOISE), sox(work, "s24.flac", 44100, 2, 24, *NOISE),
        sox(work, "mono.flac", 22050, 1, 16, *NOISE),
        ffmpeg(work, "rf64.wav", "-c:a", "pcm_s24le", "-rf64", "always"),
    ]
    # A FLAC after an ID3v2 tag (a 44100 Hz file); a WAV and a FLAC cut short.
    tagged = Path(work) / "tagged.flac"
    tag = b"ID3\x04\x00\x00\x00\x00\x01\x00" + b"TIT2" + bytes([0, 0, 0, 6, 0, 0, 3]) + b"song!"
    tag = tag[:10] + tag[10:] + bytes(128 - len(tag[10:]))
    tagged.write_bytes(tag + (Path(work) / "s24.flac").read_bytes())
    cut_wav, cut_flac = Path(work) / "cut.wav", Path(work) / "cut.flac"
    whole = (Path(work) / "s24.wav").read_bytes()
    cut_wav.write_bytes(whole[:len(whole) // 2 + 1])
    whole = (Path(work) / "s16.flac").read_bytes()
    cut_flac.write_bytes(whole[:len(whole) // 2])
    files += [tagged, cut_wav, cut_flac]
    for path in files:
        audition_page(browser)
        want, said = tool_reads(tool, work, path)
        status, bad, info = open_file(browser, path)
        warning = said.split(f"{path}: ", 1)[1].strip() if said else ""
        if bad or (warning and warning not in status) or (warning and warning not in info):
            raise Failure(f"{path.name}: the page says {status!r} of {info!r}; the tool {said!r}")
        rate = struct.unpack("<I", want[24:28])[0]
        if f"at {rate} Hz" not in info:
            raise Failure(f"{path.name}: the page says {info!r}, the tool reads {rate} Hz")
        name, data = download(browser, run.downloads, "download-original")
        if data != want:
            raise Failure(f"{path.name}: the page's {name} differs from what ondrava-fx reads "
                          f"({len(data)} and {len(want)} bytes)")
        command = browser.eval("document.getElementById('command').textContent").split()
        if command[-2] != path.name:
            raise Failure(f"{path.name}: the command names {command[-2]}")
        print(f"browser: {path.name}: {info.strip()}: the samples ondrava-fx reads"
              + (" and its warning" if warning else ""))
    # An effect over some of them, as the tool renders the file.
    for path, (effect, controls) in [(files[1], ("eq", {"set-preset": "rock"})),
                                     (files[3], ("bass", {})), (files[12], ("reverb", {}))]:
        audition_page(browser)
        open_file(browser, path)
        choose(browser, effect, controls, None)
        words, _, _ = rendered_as_tool(browser, run.downloads, tool, work, path)
        print(f"browser: {path.name}: {words} equals ondrava-fx")


def check_files(run):
    """Files the tool cannot take as the page plays them, and bad files:
    the command names the page's original download, which the tool renders
    as the page does; every refusal is said, and the page goes on working.
    Download names follow the settings, never the file's own name."""
    browser, tool, work, downloads = run.browser, run.tool, run.work, run.downloads

    # A user's input.wav: its original is not downloaded as input.wav, and
    # each preset has its own name.
    mine = sox(work, "input.wav", 48000, 2, 16, *NOISE)
    audition_page(browser)
    open_file(browser, mine)
    names = [download(browser, downloads, "download-original")[0]]
    for preset in ("rock", "bright"):
        choose(browser, "eq", {"set-preset": preset}, None)
        names.append(download(browser, downloads, "download")[0])
    if names != ["input-16bit.wav", "input-eq-rock.wav", "input-eq-bright.wav"]:
        raise Failure(f"input.wav: the page downloads {names}")
    print(f"browser: input.wav downloads as {', '.join(names)}")

    # (file, what the page must say of it, in the source's note)
    others = [
        (sox(work, "surround.wav", 48000, 6, 16, "synth", "1", "sine", "440"), "5.1 mixed down"),
        (sox(work, "long.wav", 8000, 1, 16, "synth", "1201", "sine", "440"), "only the first 20 minutes"),
        (sox(work, "song.ogg", 44100, 2, 16, *NOISE), "may differ by a rounding"),
        (ffmpeg(work, "clip.m4a", "-c:a", "aac"), "MP4, 0:02.0 at 44100 Hz"),
    ]
    for path, says in others:
        audition_page(browser)
        status, bad, info = open_file(browser, path)
        if bad or says not in info:
            raise Failure(f"{path.name}: the page says {status!r} of {info!r}")
        command = browser.eval("document.getElementById('command').textContent").split()
        original = f"{path.stem}-16bit.wav"
        if path.suffix == ".ogg":  # the tool reads it itself, with its own decoder
            if command[-2] != path.name:
                raise Failure(f"{path.name}: the command names {command[-2]}")
            print(f"browser: {path.name}: {info.strip()}; the command names it")
            continue
        if command[-2] != original:
            raise Failure(f"{path.name}: the command names {command[-2]}, not {original}")
        name, data = download(browser, downloads, "download-original")
        (Path(work) / name).write_bytes(data)
        choose(browser, "compressor", {}, None)
        rendered_as_tool(browser, downloads, tool, work, Path(work) / name)
        print(f"browser: {path.name}: {info.strip()}; the command names {name}, which the tool "
              "renders as the page does")

    broken = Path(work) / "broken.mp3"
    broken.write_bytes(bytes((i * 7919) % 251 for i in range(50000)))
    refused = [(sox(work, "three.wav", 48000, 3, 16, "synth", "1", "sine", "440"), "3 channels"),
               (broken, "cannot decode")]
    for path, says in refused:
        audition_page(browser)
        before = browser.eval("document.getElementById('source-info').textContent")
        status, bad, info = open_file(browser, path)
        if not bad or says not in status or not info.startswith(before):
            raise Failure(f"{path.name}: the page says {status!r} of {info!r}")
        print(f"browser: {status}")

    # A rate the library has no code for: said, and offered at 48000 Hz.
    high = sox(work, "high.wav", 96000, 2, 16, "synth", "1", "sine", "440")
    audition_page(browser)
    status, is_bad, _ = open_file(browser, high)
    if not is_bad or "no code for this rate" not in status:
        raise Failure(f"high.wav at 96000 Hz: the page says {status!r}")
    status, is_bad, info, command = browser.eval("""(async () => {
      document.querySelector('#status button').click();
      await ondrava.idle();
      return [document.getElementById('status').textContent,
              document.getElementById('status').className === 'bad',
              document.getElementById('source-info').textContent,
              document.getElementById('command').textContent];
    })()""")
    if is_bad or "48000 Hz" not in info or "high-16bit.wav" not in command:
        raise Failure(f"high.wav at 48000 Hz: the page says {status!r} of {info!r}: {command}")
    print(f"browser: high.wav at 96000 Hz refused with an offer, taken: {info}; the command "
          "names high-16bit.wav")


def tool_meter(tool, wav):
    """The bar heights of `ondrava-fx meter --no-animate`, one list per row."""
    table = subprocess.run([tool, "-q", "meter", "--no-animate", str(wav)], check=True,
                           capture_output=True, text=True).stdout
    return [[int(v) for v in line.split()[1:]] for line in table.splitlines()
            if line.strip() and not line.startswith("#")]


def player_check(match=False):
    """The worklet's player rendered offline with the page's sound and
    effect, compared sample for sample with the direct render of the download;
    the meter's readings of what it played, its levels at the end (as the
    tool's summary line gives them), and the RMS in dB of the original and
    of what it played over the last 3 s."""
    return """(async () => {
  const {renderWhole, dbfs} = await import('./host.js');
  const src = ondrava.source, rate = src.rate, pairs = src.pcm.length / 2;
  const name = document.getElementById('effect').value;
  const frame = Number(document.getElementById('frame').value);
  const settings = JSON.parse(JSON.stringify(ondrava.settings(name)));
  const want = await renderWhole(ondrava.library, src.pcm, rate, name, settings, frame);
  const context = new OfflineAudioContext(2, pairs + 256, rate);
  await context.audioWorklet.addModule('worklet.js');
  const node = new AudioWorkletNode(context, 'ondrava-player', {
    numberOfInputs: 0, outputChannelCount: [2],
    processorOptions: {module: ondrava.library, source: src.pcm, effect: {name, settings, frame},
                       match: MATCH}});
  const bars = [];
  let levels = null;
  node.port.onmessage = (e) => {
    if (e.data.type === 'meter') bars[e.data.index] = e.data.bars;
    if (e.data.type === 'ended') levels = e.data.levels;
  };
  node.connect(context.destination);
  const out = await context.startRendering();
  // The readings come by message: wait for those of every 256 pairs heard.
  const readings = Math.floor((pairs - 256) * 25 / rate) + 1;
  for (let wait = 0; (bars.filter(Boolean).length < readings || !levels) && wait < 100; ++wait) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const l = out.getChannelData(0), r = out.getChannelData(1);
  let mismatch = '';
  for (let i = 0; i < pairs && !mismatch; ++i) {
    if (l[i] * 32768 !== want[2 * i] || r[i] * 32768 !== want[2 * i + 1]) {
      mismatch = `pair ${i}: ${l[i] * 32768}, ${r[i] * 32768} where the render has ` +
                 `${want[2 * i]}, ${want[2 * i + 1]}`;
    }
  }
  const db = (f) => {
    let sum = 0;
    for (let i = pairs - 3 * rate; i < pairs; ++i) sum += f(i) ** 2;
    return 10 * Math.log10(sum / (3 * rate));
  };
  const p = levels.processed;
  return {mismatch, bars, summary: `peak ${dbfs(p.peak)}, ${p.full} samples at full scale`,
          rms: [db((i) => src.pcm[2 * i] / 32768) , db((i) => l[i])]};
})()""".replace("MATCH", json.dumps(match))


def page_state(browser):
    return browser.eval("""({
      status: document.getElementById('status').textContent,
      play: document.getElementById('play').textContent,
      ab: document.getElementById('ab').getAttribute('aria-pressed'),
      effect: document.getElementById('effect').value,
      position: Number(document.getElementById('position').value),
      valuetext: document.getElementById('position').getAttribute('aria-valuetext'),
      meter: document.getElementById('meter-text')?.textContent,
      focus: document.activeElement.id,
    })""")


def wait_for(browser, test, what, timeout=10):
    """Polls page_state until `test` holds; returns it."""
    end = time.monotonic() + timeout
    while True:
        s = page_state(browser)
        if test(s):
            return s
        if time.monotonic() > end:
            raise Failure(f"{what}: the page shows {s}")
        time.sleep(0.05)


def check_keys(run):
    """With real keys and clicks: B and the space bar never change a control
    that has the focus, and act once the mouse has used one; the space bar on
    a focused button is the button's; seeking by keyboard goes in seconds
    (Shift: ten) and says the time; the status follows the player, and the
    meter falls silent when it stops."""
    browser = run.browser
    audition_page(browser, fresh=True)
    choose(browser, "eq", {}, None, 48000)
    browser.eval("document.getElementById('effect').focus()")
    before = page_state(browser)
    browser.key("b")
    after = page_state(browser)
    if (after["effect"], after["ab"]) != (before["effect"], before["ab"]):
        raise Failure(f"B with the effect menu focused: {before} became {after}")
    # The mouse on A/B, then the space bar: it plays, and A/B stays as clicked.
    browser.click("ab")
    browser.key(" ")
    s = wait_for(browser, lambda s: s["play"] == "Pause", "Space after clicking A/B")
    if s["ab"] != "false" or "playing at 48000 Hz" not in s["status"]:
        raise Failure(f"Space after clicking A/B: {s}")
    browser.key("b")
    wait_for(browser, lambda s: s["ab"] == "true", "B while it plays")
    meter = wait_for(browser, lambda s: "loudest bands" in s["meter"], "the meter while it plays")
    browser.key(" ")
    s = wait_for(browser, lambda s: s["play"] == "Play", "Space to pause")
    if "paused at" not in s["status"]:
        raise Failure(f"paused, the status says {s['status']!r}")
    wait_for(browser, lambda s: s["meter"] == "silent", "the meter after a pause")
    # Space on a button that has the focus from the keyboard: its own action.
    browser.eval("document.getElementById('stop').focus()")
    browser.key(" ")
    s = wait_for(browser, lambda s: s["position"] == 0 and "stopped" in s["status"], "Space on Stop")
    # Seeking by keyboard.
    browser.eval("document.getElementById('position').focus()")
    steps = [("ArrowRight", False, 48000), ("ArrowRight", False, 96000), ("ArrowLeft", True, 0),
             ("End", False, 288000), ("ArrowLeft", False, 240000), ("Home", False, 0),
             ("ArrowUp", True, 288000)]
    for key, shift, want in steps:
        browser.key(key, shift)
        s = wait_for(browser, lambda s: s["position"] == want, f"{key} on the seek slider")
    if s["valuetext"] != "0:06.0 of 0:06.0":
        raise Failure(f"the seek slider says {s['valuetext']!r}")
    # Played to the end, then another effect's note replaced by the player's state.
    browser.eval("document.getElementById('position').blur()")
    browser.key("ArrowLeft")  # nothing: no control has the focus
    browser.eval("document.getElementById('position').value = 280000;"
                 "document.getElementById('position').dispatchEvent(new Event('input'));"
                 "document.getElementById('position').blur()")
    browser.key(" ")
    wait_for(browser, lambda s: "played to the end" in s["status"] and s["play"] == "Play",
             "played to the end")
    browser.eval("""(() => {
      const set = (id, value) => {
        document.getElementById(id).value = value;
        document.getElementById(id).dispatchEvent(new Event('change'));
      };
      set('frame', '4096');
      set('effect', 'movie');
    })()""")
    s = page_state(browser)
    if "frames up to 2304" not in s["status"]:
        raise Failure(f"movie with frames of 4096: the page says {s['status']!r}")
    choose(browser, "eq", {}, None)
    s = page_state(browser)
    if "2304" in s["status"] or "movie" in s["status"]:
        raise Failure(f"the movie's note stays after eq is chosen: {s['status']!r}")
    print(f"browser: keys: B leaves a focused menu alone; after a click, Space plays and B "
          f"switches A/B; Space on a focused button is its own; the seek slider goes by 1 s and "
          f"10 s and says {s['valuetext']!r}; the status follows play, pause, stop and the end; "
          f"the meter says {meter['meter']!r} and falls silent when paused")


def check_waveform(run):
    """The waveform seeks where it is pressed and dragged to, and shows the
    part played in colour."""
    browser = run.browser
    audition_page(browser, fresh=True)
    choose(browser, "eq", {}, None, 48000)
    total = 288000
    x, y = browser.at("waveform", 0.75)
    browser.mouse("mousePressed", x, y)
    browser.mouse("mouseReleased", x, y, 0)
    s = wait_for(browser, lambda s: abs(s["position"] - 0.75 * total) < 0.01 * total, "a click at 3/4")
    x0, _ = browser.at("waveform", 0.2)
    x1, _ = browser.at("waveform", 0.5)
    browser.mouse("mousePressed", x0, y)
    for k in range(1, 6):
        browser.mouse("mouseMoved", x0 + (x1 - x0) * k / 5, y)
    browser.mouse("mouseReleased", x1, y, 0)
    s = wait_for(browser, lambda s: abs(s["position"] - 0.5 * total) < 0.01 * total, "a drag to 1/2")
    colours = browser.eval("""new Promise((resolve) => requestAnimationFrame(() => {
      const c = document.getElementById('waveform'), g = c.getContext('2d');
      const column = (f) => {
        const d = g.getImageData(Math.floor(c.width * f), 0, 1, c.height).data;
        for (let i = 0; i < d.length; i += 4) if (d[i + 3] && d[i + 2] > d[i] + 60) return 'blue';
        return 'not blue';
      };
      resolve([column(0.25), column(0.75), c.getAttribute('aria-label')]);
    }))""")
    if colours != ["blue", "not blue", "waveform"]:
        raise Failure(f"the waveform at 1/2: played part and rest are {colours}")
    print("browser: the waveform seeks where clicked and dragged, the part played in colour")


def check_layout(run, shots):
    """From 320 to 2560 px wide: no horizontal scroll; on a phone every
    control (with its label) is a tap target of 40 px; the canvases are drawn
    for the screen's pixel density. Keeps screenshots at phone and desktop
    sizes."""
    browser = run.browser
    for width, height, dpr in [(320, 640, 2), (390, 844, 3), (768, 1024, 2), (1280, 900, 1),
                               (2560, 1440, 1)]:
        phone = width < 600
        browser.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": phone})
        audition_page(browser, fresh=True)
        choose(browser, "eq", {"set-curve": "gains"}, None, 48000)
        browser.eval("document.getElementById('play').click()")
        got = browser.eval("""new Promise((resolve) => setTimeout(() => requestAnimationFrame(() => {
          const small = [];
          for (const e of document.querySelectorAll('button, select, input, canvas')) {
            const r = e.getBoundingClientRect();
            if (!r.width || e.tagName === 'CANVAS') continue;
            const l = e.closest('label.check')?.getBoundingClientRect() || r;
            if (Math.max(r.height, l.height) < 39.5 || Math.max(r.width, l.width) < 39.5) {
              small.push(`${e.id || e.tagName} ${Math.round(r.width)}x${Math.round(r.height)}`);
            }
          }
          const sharp = [...document.querySelectorAll('canvas')]
            .filter((c) => c.clientWidth && c.width !== Math.round(c.clientWidth * devicePixelRatio))
            .map((c) => `${c.id} ${c.width} for ${c.clientWidth} CSS px`);
          resolve({scroll: document.documentElement.scrollWidth, small, sharp});
        }), 300))""")
        if got["scroll"] > width or (phone and got["small"]) or got["sharp"]:
            raise Failure(f"at {width} px: {got}")
        if width in (390, 1280) and shots:
            browser.eval("document.getElementById('play').click()")  # pause: a still for the picture
            choose(browser, "eq", {"set-preset": "rock"}, None)
            browser.eval("document.getElementById('play').click(); document.activeElement.blur();"
                         "new Promise((resolve) => setTimeout(resolve, 1200))")
            check_screenshot(browser, Path(shots) / f"screenshot-{'phone' if phone else 'desktop'}.png")
        browser.eval("document.getElementById('stop').click()")
    browser.send("Emulation.clearDeviceMetricsOverride")
    print("browser: from 320 to 2560 px no horizontal scroll, tap targets of 40 px on a phone, "
          "canvases at the screen's pixel density")


AX_CONTROLS = {"button", "combobox", "slider", "checkbox", "textbox", "spinbutton", "radio",
               "switch", "listbox", "image", "group"}


def check_names(run):
    """Every control has a name for assistive technology; "Open a file..." is
    a button reached by keyboard that opens the file chooser."""
    browser = run.browser
    audition_page(browser, fresh=True)
    unnamed = []
    for controls in ({"set-curve": "preset"}, {"set-curve": "gains"}):
        choose(browser, "eq", controls, None, 48000)
        nodes = browser.send("Accessibility.getFullAXTree")["nodes"]
        for n in nodes:
            role = n.get("role", {}).get("value", "")
            if n.get("ignored") or role not in AX_CONTROLS:
                continue
            if not n.get("name", {}).get("value", "").strip():
                unnamed.append(f"{role} {n.get('backendDOMNodeId')}")
    if unnamed:
        raise Failure(f"controls without a name: {unnamed}")
    names = browser.eval("""[...document.querySelectorAll('[id^=set-gains-]')]
      .map((e) => e.getAttribute('aria-label'))""")
    browser.send("Page.setInterceptFileChooserDialog", {"enabled": True})
    since = len(browser.events)
    browser.eval("document.getElementById('open').focus()")
    browser.key("Enter")
    browser.wait_event("Page.fileChooserOpened", since=since, timeout=10)
    browser.send("Page.setInterceptFileChooserDialog", {"enabled": False})
    print(f"browser: every control is named (the gains: {names[0]!r} ... {names[-1]!r}); "
          "Open a file... opens the file chooser from the keyboard")


def check_address(run):
    """The sound, effect and settings are in the address: a reload or a
    shared link brings them back; what an address holds that the page does
    not take is said, and the defaults used."""
    browser = run.browser
    audition_page(browser, fresh=True)
    command = choose(browser, "bass", {"set-by": "device", "set-device": "speaker",
                                       "set-profile": 2, "set-gain": 0.5}, 1024, 44100)
    url = browser.eval("location.href")
    browser.goto(url)
    browser.eval("ondrava.ready.then(() => ondrava.idle())")
    again = browser.eval("[document.getElementById('command').textContent, "
                         "document.getElementById('set-device')?.value, ondrava.source.rate]")
    if again != [command, "speaker", 44100]:
        raise Failure(f"{url} brings back {again}, not {command}")
    base = url.split("?")[0]
    browser.goto(f"{base}?sound=demo&rate=9999&effect=eq&preset=nonsense&output-path=0")
    browser.eval("ondrava.ready.then(() => ondrava.idle())")
    said = browser.eval("[document.getElementById('status').textContent, "
                        "document.getElementById('command').textContent]")
    if "rate=9999" not in said[0] or "preset=nonsense" not in said[0] or \
            "eq --preset rock --output-path 0 input.wav" not in said[1]:
        raise Failure(f"an address the page takes in part: {said}")
    browser.goto(f"{base}?sound=file&file=song.wav&effect=reverb&room=large")
    browser.eval("ondrava.ready.then(() => ondrava.idle())")
    said = browser.eval("[document.getElementById('status').textContent, "
                        "document.getElementById('command').textContent]")
    if "song.wav" not in said[0] or "reverb --room large" not in said[1]:
        raise Failure(f"an address made with a file: {said}")
    browser.url = base
    print(f"browser: the address {url.split('/')[-1]} brings the choice back; a bad one is said")


def check_explained(run):
    """Each setting says what it does, in the tool's words: the page's
    explanation of every named value is the tool's --list line; the page
    offers the effects the tool has, each once."""
    browser, tool = run.browser, run.tool
    audition_page(browser)
    page = browser.eval("""import('./host.js').then(({EFFECTS}) => ({
      menu: [...document.getElementById('effect').options].map((o) => o.value),
      effects: Object.keys(EFFECTS),
      explain: Object.fromEntries(Object.entries(EFFECTS).map(([n, fx]) => [n,
        Object.fromEntries(fx.settings.filter((f) => f.option).map((f) => [f.option, f.explain || null]))])),
      about: Object.fromEntries(Object.entries(EFFECTS).map(([n, fx]) => [n,
        fx.settings.filter((f) => !f.about).map((f) => f.key)])),
    }))""")
    helps = subprocess.run([tool, "--help"], capture_output=True, text=True, check=True).stdout
    tool_effects = re.findall(r"^  (\w+) {2,}", helps.split("Subcommands:")[1], re.M)
    tool_effects = sorted(set(tool_effects) - {"meter", "demo", "info"})
    if page["menu"] != page["effects"] or sorted(page["menu"]) != tool_effects:
        raise Failure(f"the page offers {page['menu']}; host.js has {page['effects']}, "
                      f"the tool {tool_effects}")
    if any(page["about"].values()):
        raise Failure(f"settings without a word of what they do: {page['about']}")
    compared = 0
    for effect in page["effects"]:
        listed = subprocess.run([tool, effect, "--list"], capture_output=True, text=True)
        if listed.returncode:
            continue
        option = None
        for line in listed.stdout.splitlines():
            if m := re.match(r".*\((--[\w-]+) NAME or NUMBER\):", line):
                option = m.group(1)
            elif m := re.match(r"\s+\d+\s+(\S+)\s+(.*)", line):
                said = (page["explain"][effect].get(option) or {}).get(m.group(1))
                if said != m.group(2).strip():
                    raise Failure(f"{effect} {option} {m.group(1)}: the page says {said!r}, "
                                  f"ondrava-fx --list {m.group(2).strip()!r}")
                compared += 1
    choose(browser, "bass", {"set-by": "device", "set-device": "earphone"}, None)
    shown = browser.eval("document.getElementById('about-device').textContent")
    if not shown.startswith("earphone: profiles 0-3"):
        raise Failure(f"bass, earphone: the page explains {shown!r}")
    print(f"browser: the page offers the tool's {len(tool_effects)} effects; its {compared} "
          "named values are explained as ondrava-fx --list explains them")


def check_copy(run):
    """The copy button puts the command on the clipboard."""
    browser = run.browser
    audition_page(browser)
    command = choose(browser, "reverb", {"set-room": "small"}, None, 48000)
    origin = browser.eval("location.origin")
    browser.send("Browser.grantPermissions", {"origin": origin, "permissions": [
        "clipboardReadWrite", "clipboardSanitizedWrite"]}, session=False)
    browser.click("copy")
    wait_for(browser, lambda s: "copied" in s["status"], "Copy")
    got = browser.eval("navigator.clipboard.readText()")
    if got != command:
        raise Failure(f"Copy put {got!r} on the clipboard, not {command!r}")
    print(f"browser: Copy puts {command!r} on the clipboard")


def check_loading(run):
    """On a slow server the page says it is loading; a file chosen meanwhile
    is the one it plays."""
    browser, work = run.browser, run.work
    song = sox(work, "while-loading.wav", 44100, 2, 16, *NOISE)
    with browser.fresh_profile():
        since = len(browser.events)
        browser.send("Page.navigate", {"url": f"{run.base}/slow/index.html"})
        browser.wait_event("Page.domContentEventFired", since=since)
        busy = browser.eval("""new Promise((resolve) => setTimeout(() => resolve([
          document.getElementById('status').className,
          document.getElementById('status').textContent,
          Boolean(document.querySelector('#status progress'))]), 300))""")
        if busy[0] != "busy" or "loading" not in busy[1] or not busy[2]:
            raise Failure(f"while the page loads, the status says {busy}")
        root = browser.send("DOM.getDocument")["root"]["nodeId"]
        node = browser.send("DOM.querySelector", {"nodeId": root, "selector": "#file"})["nodeId"]
        browser.send("DOM.setFileInputFiles", {"files": [str(song)], "nodeId": node})
        info = browser.eval("ondrava.ready.then(() => ondrava.idle()).then(() => "
                            "document.getElementById('source-info').textContent)", timeout=60)
        if not info.startswith(song.name):
            raise Failure(f"a file chosen while the page loads: the page plays {info!r}")
    print(f"browser: while the page loads it says {busy[1]!r}; a file chosen then is played")


def check_cannot_run(run):
    """Served so that it cannot run, the page says why and what to do."""
    browser = run.browser
    port = run.base.rsplit(":", 1)[1]
    ways = [(f"http://{HOST}:{port}/index.html", "not in a secure context"),
            (Path(run.site).resolve().joinpath("index.html").as_uri(), "file://"),
            (f"{run.base}/plain/index.html", "text/javascript"),
            (f"{run.base}/nowasm/index.html", "libondrava.wasm")]
    with browser.fresh_profile():
        for url, why in ways:
            browser.goto(url)
            said = browser.eval("""new Promise((resolve) => setTimeout(() => resolve([
              document.getElementById('status').className,
              document.getElementById('status').textContent]), 500))""")
            if said[0] != "bad" or why not in said[1] or "scripts/web.sh" not in said[1]:
                raise Failure(f"{url}: the page says {said}")
            print(f"browser: {url.split('/')[2] or 'file://'}{'/plain' if 'plain' in url else ''}"
                  f"{'/nowasm' if 'nowasm' in url else ''}: {said[1][:70]}...")


def check_offline(run):
    """Once loaded, the page works with the server gone."""
    browser = run.browser
    with browser.fresh_profile():
        browser.goto(f"{run.base}/index.html")
        cached = browser.eval("""ondrava.ready.then(async () => {
          await navigator.serviceWorker.ready;
          for (let i = 0; i < 100; ++i) {
            const keys = await caches.open('ondrava-audition').then((c) => c.keys());
            if (keys.length >= 10) return keys.length;
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
          return 0;
        })""")
        run.server.offline = True
        try:
            browser.goto(f"{run.base}/index.html")
            status = browser.eval("ondrava.ready.then(() => ondrava.idle()).then(() => "
                                  "document.getElementById('status').textContent)")
        finally:
            run.server.offline = False
        if not cached or "ready" not in status:
            raise Failure(f"offline: {cached} files kept, and the page says {status!r}")
    print(f"browser: offline, with the server gone, the page loads from its {cached} kept "
          "files and says it is ready")


def chromium_rss(browser):
    """The resident memory of Chromium and all its processes, in bytes."""
    pids, todo = set(), [browser.proc.pid]
    while todo:
        pid = todo.pop()
        pids.add(pid)
        try:
            children = Path(f"/proc/{pid}/task/{pid}/children").read_text().split()
        except OSError:
            continue
        todo += [int(c) for c in children]
    total = 0
    for pid in pids:
        try:
            total += int(Path(f"/proc/{pid}/statm").read_text().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            pass
    return total


def check_memory(run, megabytes):
    """A long WAV is held once as 16-bit samples: opening it costs Chromium
    (all its processes) at most twice the samples at its peak (reading it
    whole and decoding it in floating point costs six times and more)."""
    browser, work = run.browser, run.work
    seconds = megabytes * 2 ** 20 // (4 * 48000)
    path = sox(work, "long-song.wav", 48000, 2, 16, "synth", str(seconds), "sine", "440")
    samples = path.stat().st_size
    with browser.fresh_profile():
        browser.goto(f"{run.base}/index.html")
        browser.eval("ondrava.ready.then(() => ondrava.idle())")
        browser.send("HeapProfiler.collectGarbage")
        time.sleep(0.5)
        before = peak = chromium_rss(browser)
        root = browser.send("DOM.getDocument")["root"]["nodeId"]
        node = browser.send("DOM.querySelector", {"nodeId": root, "selector": "#file"})["nodeId"]
        browser.send("DOM.setFileInputFiles", {"files": [str(path)], "nodeId": node})
        done = browser.send("Runtime.evaluate", {"expression": "window.loaded = false; "
                            "ondrava.idle().then(() => (window.loaded = true))"})
        while not browser.eval("window.loaded"):
            peak = max(peak, chromium_rss(browser))
            time.sleep(0.02)
        info = browser.eval("document.getElementById('source-info').textContent")
        time.sleep(1)
        kept = chromium_rss(browser)
    path.unlink()
    cost, held = (peak - before) / samples, (kept - before) / samples
    line = (f"{path.name}, {samples / 2 ** 20:.0f} MB ({info}): Chromium's memory grows by "
            f"{(peak - before) / 2 ** 20:.0f} MB at its peak ({cost:.2f} times the file) and keeps "
            f"{(kept - before) / 2 ** 20:.0f} MB")
    if cost > 2:
        raise Failure(line)
    print(f"browser: {line}")
    del done


def check_timing(run):
    """The library's time in the page per second of audio, for each effect
    (the demo at 48000 Hz, or 44100 Hz where the effect needs it)."""
    browser = run.browser
    audition_page(browser, fresh=True)
    times = browser.eval("""(async () => {
      const {EFFECTS, defaultSettings, renderWhole} = await import('./host.js');
      const src = ondrava.source, out = {};
      for (const name of Object.keys(EFFECTS)) {
        const render = () => renderWhole(ondrava.library, src.pcm, src.rate, name, defaultSettings(name), 2048);
        await render(); // compiled and warm
        const t0 = performance.now();
        await render();
        out[name] = (performance.now() - t0) / (src.pcm.length / 2 / src.rate);
      }
      return out;
    })()""", timeout=120)
    print("browser: the page's time per second of audio at 48000 Hz, frames of 2048: " +
          ", ".join(f"{n} {ms:.1f} ms" for n, ms in times.items()))


def check_live(run):
    """While the demo plays, every effect and every named setting in turn,
    with A/B now and then, as a person tries them: nothing may go wrong. Then
    the equalizer's rock curve plays on for the screenshot."""
    browser = run.browser
    audition_page(browser, fresh=True)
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
      if (ondrava.underruns) said.push(`the player waited for the sound ${ondrava.underruns} times`);
      return said;
    })()""", timeout=120)
    if said or browser.console[logged:]:
        raise Failure(f"switching while it plays: {said} {browser.console[logged:]}")
    print("browser: every effect and named setting switched while the demo plays, with A/B, "
          "and the player never waited for the sound")


def check_screenshot(browser, path):
    """The whole page as a PNG at `path`, one pixel for a CSS pixel."""
    page = browser.send("Page.getLayoutMetrics")["cssContentSize"]
    dpr = browser.eval("devicePixelRatio")
    shot = browser.send("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": page["width"], "height": page["height"], "scale": 1 / dpr}})
    data = base64.b64decode(shot["data"])
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_bytes(data)
    _, _, rows = read_png(path)
    colours = len({pixel for row in rows for pixel in row})
    if colours < 20:
        raise Failure(f"the screenshot {path} looks blank ({colours} colours)")
    print(f"browser: screenshot {path} ({colours} colours)")


class Run:
    """What the checks share."""

    def __init__(self, **kw):
        self.__dict__.update(kw)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--site", required=True, help="the built site (build-web/web/site)")
    ap.add_argument("--tool", required=True, help="the native ondrava-fx")
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--screenshots", default=None,
                    help="where to keep screenshot-phone.png and screenshot-desktop.png")
    ap.add_argument("--only", default="", help="run only these checks (comma-separated)")
    ap.add_argument("--memory-mb", type=int, default=100, help="the long WAV's size")
    args = ap.parse_args()
    start = time.monotonic()
    server, base = serve(Path(args.site).resolve())
    with tempfile.TemporaryDirectory(prefix="ondrava-web-") as work:
        browser = Chromium(args.chromium, Path(work) / "profile")
        demo = Path(work) / "demo"
        subprocess.run([args.tool, "demo", "--out-dir", str(demo)], check=True,
                       stdout=subprocess.DEVNULL)
        downloads = Path(work) / "downloads"
        downloads.mkdir()
        run = Run(browser=browser, base=base, site=args.site, server=server, tool=args.tool,
                  work=work, downloads=downloads,
                  inputs={48000: demo / "input.wav", 44100: demo / "input-44100.wav"})
        checks = {
            "digests": lambda: check_digests(browser, base),
            "cannot-run": lambda: check_cannot_run(run),
            "audition": lambda: check_audition(run),
            "match": lambda: check_match(run),
            "encodings": lambda: check_encodings(run),
            "files": lambda: check_files(run),
            "explained": lambda: check_explained(run),
            "keys": lambda: check_keys(run),
            "waveform": lambda: check_waveform(run),
            "names": lambda: check_names(run),
            "address": lambda: check_address(run),
            "copy": lambda: check_copy(run),
            "loading": lambda: check_loading(run),
            "offline": lambda: check_offline(run),
            "memory": lambda: check_memory(run, args.memory_mb),
            "timing": lambda: check_timing(run),
            "live": lambda: check_live(run),
            "layout": lambda: check_layout(run, args.screenshots or work),
        }
        only = [c for c in args.only.split(",") if c]
        if set(only) - set(checks):
            sys.exit(f"browser_test: no check {set(only) - set(checks)}; {', '.join(checks)}")
        try:
            browser.open_page()
            browser.send("Browser.setDownloadBehavior", {"behavior": "allowAndName",
                                                         "downloadPath": str(downloads),
                                                         "eventsEnabled": True}, session=False)
            browser.url = f"{base}/index.html"
            for name, check in checks.items():
                if not only or name in only:
                    check()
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
