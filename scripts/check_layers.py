#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a layer above its own.

The layers, from the bottom: utils, sha3, poly, kyber768, platform, then the front doors
(c_api, email_crypto, ratchet, pii, python_bindings, and the public header), which may use
each other's headers but nothing may use theirs from below.

    check_layers.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

LAYERS = ["utils", "sha3", "poly", "kyber768", "platform",
          ("c_api", "email_crypto", "ratchet", "pii", "python_bindings", "quorvantis.h")]
LEVEL = {name: level for level, names in enumerate(LAYERS)
         for name in (names if isinstance(names, tuple) else (names,))}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    src = root / "src"
    upward = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".c", ".cpp", ".h", ".hpp"):
            continue
        own = path.relative_to(src).parts[0]
        if own not in LEVEL:
            upward.append(f"{path.relative_to(root)}: folder {own} has no layer")
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")[0]
            if target not in LEVEL:
                upward.append(f"{path.relative_to(root)}:{number}: {match.group(1)} is in no layer")
            elif LEVEL[target] > LEVEL[own]:
                upward.append(f"{path.relative_to(root)}:{number}: {own} includes {match.group(1)}")
    for line in upward:
        print(line)
    print(f"check_layers: {len(upward)} upward includes")
    return 1 if upward else 0


if __name__ == "__main__":
    sys.exit(main())
