#!/usr/bin/env python3
"""Checks the dynamic symbol table of libondrava against its public headers.

Every name a public header declares with ONDRAVA_API must be exported, nothing
else may be, and the library must not import an allocation or thread function.
With --allowed-imports, it may import nothing else than the names listed (weak
references, which the loader may leave unresolved, aside).
"""
import argparse
import re
import subprocess
import sys

DECL = re.compile(r"ONDRAVA_API\b[^;(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(|\[|;|=)")
FORBIDDEN = re.compile(
    r"^(malloc|calloc|realloc|free|aligned_alloc|posix_memalign|memalign|valloc|"
    r"_Znwm|_Znam|_Znwj|_Znaj|_ZdlPv.*|_ZdaPv.*|_Znw.*|_Zna.*|pthread_.*)$")


def declared(headers):
    names = set()
    for path in headers:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
        text = re.sub(r"//[^\n]*", " ", text)
        for line in text.splitlines():
            if "ONDRAVA_API" in line and not line.lstrip().startswith("#"):
                m = DECL.search(line)
                if not m:
                    sys.exit(f"{path}: cannot read the declared name in: {line.strip()}")
                names.add(m.group(1))
    return names


def symbols(nm, library, undefined):
    flag = "--undefined-only" if undefined else "--defined-only"
    out = subprocess.run([nm, "-D", flag, library], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if not parts:
            continue
        name = parts[-1].split("@")[0]
        kind = parts[-2] if len(parts) >= 2 else "U"
        if not undefined and kind in ("w", "v"):
            continue
        names.add(name)
    return names


def strong_imports(nm, library):
    out = subprocess.run([nm, "-D", "--undefined-only", library], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1].split("@")[0] for line in out.splitlines()
            if len(line.split()) >= 2 and line.split()[-2] == "U"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", required=True)
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--allowed-imports", help="comma-separated names the library may import")
    ap.add_argument("headers", nargs="+")
    args = ap.parse_args()

    want = declared(args.headers)
    have = symbols(args.nm, args.library, undefined=False)
    # Linker-provided markers that every shared object carries, and the
    # AddressSanitizer's one-definition markers beside exported variables.
    have -= {"_init", "_fini", "__bss_start", "_edata", "_end"}
    have = {n for n in have if not n.startswith("__odr_asan")}
    missing = sorted(want - have)
    stray = sorted(have - want)
    imports = sorted(n for n in symbols(args.nm, args.library, undefined=True)
                     if FORBIDDEN.match(n))
    unexpected = []
    if args.allowed_imports is not None:
        allowed = set(args.allowed_imports.split(","))
        unexpected = sorted(strong_imports(args.nm, args.library) - allowed)
    ok = True
    if unexpected:
        ok = False
        print("imports a name outside the allowed list:", " ".join(unexpected))
    if missing:
        ok = False
        print("declared but not exported:", " ".join(missing))
    if stray:
        ok = False
        print("exported but not declared:", " ".join(stray))
    if imports:
        ok = False
        print("imports an allocation or thread function:", " ".join(imports))
    print(f"{len(want)} declared names, {len(have)} exported symbols")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
