#!/usr/bin/env python3
"""Installs the build into a temporary prefix with scripts/install.sh, moves
the prefix elsewhere (the package files and the tool must not care), and
builds and runs a small C host against it twice: through
find_package(Ondrava CONFIG) and through pkg-config. Checks that the tool
starts from the moved prefix, that the plugins, the PipeWire sinks and the man
page are where hosts and man look for them (sox finds the LADSPA library as
the README says), and that scripts/uninstall.sh removes everything the
install put there, folders included, and nothing else.

  check_package.py --build DIR --source DIR --cmake CMAKE --cc CC --version V
                   --libdir LIBDIR [--plugins] [--man]"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
    return cond


def run(cmd, env=None, what=None):
    r = subprocess.run(cmd, capture_output=True, text=True, env=env)
    check(r.returncode == 0, "%s: exit %d\n%s%s" % (what or " ".join(cmd), r.returncode,
                                                     r.stdout, r.stderr))
    return r


def main():
    ap = argparse.ArgumentParser()
    for opt in ("--build", "--source", "--cmake", "--cc", "--version", "--libdir"):
        ap.add_argument(opt, required=True)
    ap.add_argument("--plugins", action="store_true")
    ap.add_argument("--man", action="store_true")
    a = ap.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        installed = os.path.join(tmp, "installed")
        scripts = os.path.join(a.source, "scripts")
        run(["sh", os.path.join(scripts, "install.sh"), "--no-build", "--build", a.build,
             installed], what="scripts/install.sh --no-build")
        prefix = os.path.join(tmp, "moved")
        os.rename(installed, prefix)
        libdir = os.path.join(prefix, a.libdir)

        expected = [
            os.path.join(a.libdir, "cmake", "Ondrava", "OndravaConfig.cmake"),
            os.path.join(a.libdir, "cmake", "Ondrava", "OndravaConfigVersion.cmake"),
            os.path.join(a.libdir, "pkgconfig", "ondrava.pc"),
            "include/ondrava/ondravacomp.h",
            "share/ondrava/installed.txt",
        ]
        if a.plugins:
            expected += ["lib/lv2/ondrava.lv2/manifest.ttl", "lib/lv2/ondrava.lv2/ondrava.ttl",
                         "lib/lv2/ondrava.lv2/presets.ttl", "lib/lv2/ondrava.lv2/ondrava.so",
                         "lib/ladspa/ondrava.so", "share/ondrava/pipewire/ondrava-eq.conf",
                         "share/ondrava/pipewire/ondrava-reverb.conf"]
        if a.man:
            expected.append("share/man/man1/ondrava-fx.1")
        for path in expected:
            check(os.path.isfile(os.path.join(prefix, path)), "installed: " + path)

        consumer = os.path.join(a.source, "tests", "package", "consumer")
        build = os.path.join(tmp, "cmake-consumer")
        run([a.cmake, "-S", consumer, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
             "-DCMAKE_C_COMPILER=" + a.cc, "-DONDRAVA_VERSION=" + a.version],
            what="find_package(Ondrava %s CONFIG)" % a.version)
        run([a.cmake, "--build", build], what="building the CMake consumer")
        r = run([os.path.join(build, "consumer")], what="the CMake consumer")
        check(r.stdout.strip() == "consumer ok", "the CMake consumer's output: " + r.stdout)

        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(libdir, "pkgconfig"),
                   LD_LIBRARY_PATH=libdir)
        env.pop("PKG_CONFIG_LIBDIR", None)
        r = run(["pkg-config", "--modversion", "ondrava"], env=env)
        check(r.stdout.strip() == a.version, "pkg-config --modversion: " + r.stdout)
        flags = run(["pkg-config", "--cflags", "--libs", "ondrava"], env=env).stdout.split()
        exe = os.path.join(tmp, "pc-consumer")
        run([a.cc, os.path.join(consumer, "consumer.c"), *flags, "-o", exe], env=env,
            what="cc consumer.c $(pkg-config --cflags --libs ondrava)")
        r = run([exe], env=env, what="the pkg-config consumer")
        check(r.stdout.strip() == "consumer ok", "the pkg-config consumer's output: " + r.stdout)

        # The tool starts from the moved prefix by itself.
        plain = dict(os.environ)
        plain.pop("LD_LIBRARY_PATH", None)
        fx = os.path.join(prefix, "bin", "ondrava-fx")
        if os.path.exists(fx):
            r = run([fx, "--version"], env=plain, what="the installed ondrava-fx --version")
            check(r.stdout.strip() != "", "ondrava-fx --version says nothing")

        if a.plugins and shutil.which("lv2ls"):
            r = run(["lv2ls"], env=dict(os.environ, LV2_PATH=os.path.join(prefix, "lib", "lv2")))
            check("urn:ondrava:eq" in r.stdout.split(), "lv2ls finds the installed bundle: " +
                  r.stdout)
        if a.plugins and shutil.which("sox"):
            # As the README says: LADSPA_PATH, or the library's own path.
            ladspa = os.path.join(prefix, "lib", "ladspa")
            out = os.path.join(tmp, "sox.wav")
            synth = ["-n", "-r", "48000", "-c", "2", "-b", "16", out, "synth", "0.1", "sine",
                     "440"]
            run(["sox", *synth, "ladspa", "ondrava.so", "ondrava_eq"],
                env=dict(plain, LADSPA_PATH=ladspa), what="sox with LADSPA_PATH=PREFIX/lib/ladspa")
            plain.pop("LADSPA_PATH", None)
            run(["sox", *synth, "ladspa", os.path.join(ladspa, "ondrava.so"), "ondrava_eq"],
                env=plain, what="sox with the library's path")

        # The uninstall removes the install and the folders it made, and nothing else.
        keep = os.path.join(prefix, "lib", "kept-by-the-user")
        with open(keep, "w") as f:
            f.write("not installed\n")
        run(["sh", os.path.join(scripts, "uninstall.sh"), prefix], what="scripts/uninstall.sh")
        left = sorted(os.path.relpath(os.path.join(d, n), prefix)
                      for d, dirs, files in os.walk(prefix) for n in dirs + files)
        check(left == ["lib", "lib/kept-by-the-user"], "left after uninstall: %s" % left)

    for f in FAILURES:
        print("FAIL:", f)
    print("package: %s" % ("ok" if not FAILURES else "%d failures" % len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
