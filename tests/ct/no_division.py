#!/usr/bin/env python3
"""Fails when a compiled routine that handles secrets contains a division instruction.

A hardware division takes a time that depends on its operands, so the compression and
message-decoding routines must divide by q through multiplication only. The compiler
chooses the instructions, so this looks at what it chose: the disassembly of the object
files (or archives) given, in the functions whose demangled names match one of the
--function expressions, and in every function of the same files that those call.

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
# Where each archive member and each section of it starts.
MEMBER = re.compile(r"^(\S+):\s+file format ")
SECTION = re.compile(r"^Disassembly of section (\S+):$")


def functions_of(objdump, path):
    """{name: [(mnemonic, text)], ...} and {name: set of called names} for one file.

    A jump or call to a function of the same object whose symbol is local or hidden is
    relocated against its section (".text+0x2ac"), not its name; such targets are resolved
    to the function at that offset. Conditional jumps count too: a tail call may be one.
    """
    listing = subprocess.run([objdump, "-d", "-r", "-C", "--no-show-raw-insn", path], check=True,
                             capture_output=True, text=True).stdout
    bodies, calls, current, last_jump = {}, {}, None, False
    member, section = path, None
    starts = {}  # (member, section) -> [(offset, name)]
    section_targets = []  # (caller, member, section, offset)
    for line in listing.splitlines():
        if m := MEMBER.match(line):
            member = m.group(1)
            continue
        if m := SECTION.match(line):
            section = m.group(1)
            continue
        start = FUNCTION_START.match(line)
        if start:
            current = start.group(2)
            bodies.setdefault(current, [])
            calls.setdefault(current, set())
            starts.setdefault((member, section), []).append((int(start.group(1), 16), current))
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
                    section_targets.append((current, member, target, offset))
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
    for caller, target_member, target_section, offset in section_targets:
        candidates = [name for start_offset, name in starts.get((target_member, target_section), ()) if start_offset <= offset]
        if candidates:
            calls[caller].add(candidates[-1])
    return bodies, calls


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

    wanted = [re.compile(expression) for expression in args.function]
    selected = set()
    for expression in wanted:
        matches = {name for name in bodies if expression.search(name)}
        if not matches:
            print(f"no_division: no function matches {expression.pattern!r}; the check would see nothing",
                  file=sys.stderr)
            return 2
        selected |= matches
    # Follow calls into the same files: a helper the compiler kept out of line counts too.
    pending = list(selected)
    while pending:
        for callee in calls.get(pending.pop(), ()):
            if callee in bodies and callee not in selected:
                selected.add(callee)
                pending.append(callee)

    found = [(name, text) for name in sorted(selected) for mnemonic, text in bodies[name] if DIVISION.match(mnemonic)]
    for name, text in found:
        print(f"division in {name}: {text}")
    instructions = sum(len(bodies[name]) for name in selected)
    print(f"no_division: {len(selected)} functions, {instructions} instructions, {len(found)} divisions")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
