#!/usr/bin/env python3
"""Fails when a compiled routine that handles secrets contains a division instruction.

A hardware division takes a time that depends on its operands, so the compression and
message-decoding routines must divide by q through multiplication only. The compiler
chooses the instructions, so this looks at what it chose: the disassembly of the object
files, archives or linked libraries given, each object read on its own, in the functions
whose demangled names match one of the --function expressions, and in every function of
the same files that those call. It lists every function it checked.

    no_division.py --objdump objdump --function 'compress_poly' ... FILE...
"""
import argparse
import re
import subprocess
import sys

FUNCTION_START = re.compile(r"^([0-9a-f]+) <(.+)>:$")
INSTRUCTION = re.compile(r"^\s+[0-9a-f]+:\s+([a-z][a-z0-9.]*)\b")
# A call's target is its relocation in an object file, or <name> once linked.
CALL_RELOCATION = re.compile(r"^\s+[0-9a-f]+: R_X86_64_(?:PLT32|PC32)\s+(.+?)(?:([-+])0x([0-9a-f]+))?$")
# A direct call within the same section needs no relocation: its target is named in place.
DIRECT_TARGET = re.compile(r"<([^<>]+)>$")
DIVISION = re.compile(r"^v?i?div")
# Where each object starts: a file of its own, or the next member of an archive. Members are
# told apart by their place, not their name: an archive may hold two "encoding.cpp.o".
MEMBER = re.compile(r"^(\S+):\s+file format ")
SECTION = re.compile(r"^Disassembly of section (\S+):$")


def functions_of(objdump, path):
    """({(object, name): [(mnemonic, text)]}, {(object, name): set of called names or keys})
    for one file, where object is "path" or "path[n]: member" (the n-th member).

    A jump or call to a function of the same object whose symbol is local or hidden is
    relocated against its section (".text+0x2ac"), not its name; such targets are resolved
    to the function at that offset in that same object. Conditional jumps count too: a tail
    call may be one.
    """
    listing = subprocess.run([objdump, "-d", "-r", "-C", "--no-show-raw-insn", path], check=True,
                             capture_output=True, text=True).stdout
    bodies, calls, current, last_jump = {}, {}, None, False
    obj, section, members = path, None, 0
    starts = {}  # (object, section) -> [(offset, key)]
    section_targets = []  # (caller key, object, section, offset)
    for line in listing.splitlines():
        if m := MEMBER.match(line):
            obj = m.group(1) if m.group(1) == path else f"{path}[{members}]: {m.group(1)}"
            members += 1
            current = None
            continue
        if m := SECTION.match(line):
            section = m.group(1)
            continue
        start = FUNCTION_START.match(line)
        if start:
            current = (obj, start.group(2))
            bodies.setdefault(current, [])
            calls.setdefault(current, set())
            starts.setdefault((obj, section), []).append((int(start.group(1), 16), current))
            last_jump = False
            continue
        if current is None:
            continue
        relocation = CALL_RELOCATION.match(line)
        if relocation:
            if last_jump:
                target, sign, addend = relocation.groups()
                if target.startswith(".text"):
                    # The displacement is relative to the end of its four bytes.
                    offset = (-1 if sign == "-" else 1) * int(addend or "0", 16) + 4
                    section_targets.append((current, obj, target, offset))
                else:
                    calls[current].add(target)
            continue
        instruction = INSTRUCTION.match(line)
        if instruction:
            mnemonic = instruction.group(1)
            bodies[current].append((mnemonic, line.strip()))
            last_jump = mnemonic.startswith(("call", "j"))
            target = DIRECT_TARGET.search(line) if last_jump else None
            if target and "+0x" not in target.group(1):
                calls[current].add(target.group(1))
    for caller, target_obj, target_section, offset in section_targets:
        candidates = [key for start_offset, key in starts.get((target_obj, target_section), ()) if start_offset <= offset]
        if candidates:
            calls[caller].add(candidates[-1])
    return bodies, calls


def resolve(callee, caller_obj, bodies, by_name):
    """The functions a call may reach: the object's own function of that name when it has one
    (a local symbol), else every function of that name in the files read."""
    if isinstance(callee, tuple):
        return [callee]
    if (caller_obj, callee) in bodies:
        return [(caller_obj, callee)]
    return by_name.get(callee, [])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--function", action="append", required=True, help="regular expression")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    bodies, calls = {}, {}
    for path in args.files:
        b, c = functions_of(args.objdump, path)
        bodies.update(b)
        calls.update(c)
    by_name = {}
    for key in bodies:
        by_name.setdefault(key[1], []).append(key)

    selected = set()
    for expression in map(re.compile, args.function):
        matches = {key for key in bodies if expression.search(key[1])}
        if not matches:
            print(f"no_division: no function matches {expression.pattern!r}; the check would see nothing",
                  file=sys.stderr)
            return 2
        selected |= matches
    # Follow calls into the same files: a helper the compiler kept out of line counts too.
    pending = list(selected)
    while pending:
        caller = pending.pop()
        for callee in calls.get(caller, ()):
            for key in resolve(callee, caller[0], bodies, by_name):
                if key not in selected:
                    selected.add(key)
                    pending.append(key)

    found = []
    for obj, name in sorted(selected):
        divisions = [text for mnemonic, text in bodies[(obj, name)] if DIVISION.match(mnemonic)]
        print(f"checked {name} ({obj}): {len(bodies[(obj, name)])} instructions, {len(divisions)} divisions")
        found += [(name, text) for text in divisions]
    for name, text in found:
        print(f"division in {name}: {text}")
    instructions = sum(len(bodies[key]) for key in selected)
    print(f"no_division: {len(selected)} functions, {instructions} instructions, {len(found)} divisions")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
