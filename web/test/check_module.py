#!/usr/bin/env python3
"""Checks libondrava.wasm against the public headers: it exports every name
that a header declares with ONDRAVA_API, and its memory, and nothing else, and
it imports nothing (no allocation, no I/O: the page gives it nothing).

    check_module.py --module build-web/web/site/libondrava.wasm src/*/*.h
"""
import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
from check_exports import declared  # noqa: E402


def leb128(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def name(data, at):
    size, at = leb128(data, at)
    return data[at:at + size].decode(), at + size


def sections(data):
    if data[:8] != b"\0asm\x01\0\0\0":
        sys.exit("check_module: not a WebAssembly module")
    at = 8
    while at < len(data):
        kind = data[at]
        size, at = leb128(data, at + 1)
        yield kind, data[at:at + size]
        at += size


def imports_and_exports(data):
    imports, exports = [], []
    for kind, body in sections(data):
        if kind == 2:
            count, at = leb128(body, 0)
            for _ in range(count):
                module, at = name(body, at)
                field, at = name(body, at)
                imports.append(f"{module}.{field}")
                desc = body[at]
                at += 1
                if desc == 0:  # function: type index
                    _, at = leb128(body, at)
                elif desc == 1:  # table: element type, limits
                    flags = body[at + 1]
                    _, at = leb128(body, at + 2)
                    if flags & 1:
                        _, at = leb128(body, at)
                elif desc == 2:  # memory: limits
                    flags = body[at]
                    _, at = leb128(body, at + 1)
                    if flags & 1:
                        _, at = leb128(body, at)
                else:  # global: value type, mutability
                    at += 2
        elif kind == 7:
            count, at = leb128(body, 0)
            for _ in range(count):
                field, at = name(body, at)
                _, at = leb128(body, at + 1)
                exports.append(field)
    return imports, exports


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--module", required=True)
    ap.add_argument("headers", nargs="+")
    args = ap.parse_args()
    imports, exports = imports_and_exports(Path(args.module).read_bytes())
    want = declared(args.headers) | {"memory"}
    have = set(exports)
    problems = []
    if imports:
        problems.append(f"imports {', '.join(imports)}")
    if want - have:
        problems.append(f"does not export {', '.join(sorted(want - have))}")
    if have - want:
        problems.append(f"also exports {', '.join(sorted(have - want))}")
    if problems:
        sys.exit(f"check_module: {args.module}: " + "; ".join(problems))
    print(f"{args.module}: exports the {len(want) - 1} names of the headers and its memory, "
          "imports nothing")


if __name__ == "__main__":
    main()
