#!/usr/bin/env python3
"""Fails when a compiled routine that handles secrets divides: a division instruction, or a
call to the compiler's division routines.

A hardware division takes a time that depends on its operands, so the compression and
message-decoding routines must divide by q through multiplication only. The compiler
chooses the instructions, so this looks at what it chose: the disassembly of the object
files, archives or linked libraries given, each object read on its own, in the functions
whose demangled names match one of the --function expressions, and in every function of
the same files that those call. It lists every function it checked.

A call to one of those routines (a 128-bit division is __udivti3) counts as a division. Any
other call it cannot follow, into a function outside the files or through a register, fails
the check by name, except to the few routines known to divide nothing.

    no_division.py --objdump objdump --function 'compress_poly' ... FILE...
"""
import argparse
import re
import subprocess
import sys

FUNCTION_START = re.compile(r"^([0-9a-f]+) <(.+)>:$")
INSTRUCTION = re.compile(r"^\s+[0-9a-f]+:\s+([a-z][a-z0-9.]*)\b")
# A call's target is its relocation in an object file (through the GOT where calls skip the
# PLT), or <name> once linked. GNU objdump puts one space after the offset, llvm-objdump two.
CALL_RELOCATION = re.compile(r"^\s+[0-9a-f]+:\s+R_X86_64_(?:PLT32|PC32|GOTPCRELX|REX_GOTPCRELX)\s+(.+?)"
                             r"(?:([-+])0x([0-9a-f]+))?$")
# A direct call within the same section needs no relocation: its target is named in place,
# after its address ("17" from GNU objdump, "0x17" from llvm-objdump); a template's name
# holds angle brackets of its own.
DIRECT_TARGET = re.compile(r"\s(?:0x)?[0-9a-f]+ <(.+)>$")
DIVISION = re.compile(r"^v?i?div")
# libgcc's and compiler-rt's division routines: __udivti3, __modti3, __udivmoddi4, __divsf3...
DIVISION_ROUTINE = re.compile(r"^__u?(?:div|mod|divmod)[a-z]{2}[34]$")
# Calls out of the files that divide nothing: copies and the stack protector, and the hooks
# sanitizer builds add (their reports and their stack frames, not the routine's arithmetic).
DIVISION_FREE = re.compile(r"^(?:mem(?:cpy|move|set)|__mem(?:cpy|move|set)_chk|__stack_chk_fail"
                           r"|__(?:asan|ubsan|tsan|msan|sanitizer)_\w+)$")
# A call or jump through a register or memory (a tail call or a jump table alike): nothing
# here can tell where it goes.
INDIRECT = re.compile(r"^\s*[0-9a-f]+:\s+(?:notrack\s+|bnd\s+)?(?:call|jmp)\w*\s+(\*\S+)")
# Where each object starts: a file of its own, or the next member of an archive ("member.o"
# from GNU objdump, "archive.a(member.o)" from llvm-objdump). Members are told apart by their
# place, not their name: an archive may hold two "encoding.cpp.o".
MEMBER = re.compile(r"^(\S+?)(?:\((\S+)\))?:\s+file format ")
SECTION = re.compile(r"^Disassembly of section (\S+):$")


def relocated(instruction, target):
    """A relocated call's text with its real target in place of the displacement objdump shows."""
    mnemonic, text = instruction
    return f"{text.split()[0]}\t{mnemonic} {target}"


def functions_of(objdump, path):
    """({(object, name): [(mnemonic, text)]}, {(object, name): {callee: text of the call}})
    for one file, where object is "path" or "path[n]: member" (the n-th member) and a callee
    is a key, a name, or (when nothing can resolve it) the target as written.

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
    section_targets = []  # (caller key, object, section, offset, target as written, call)
    lines = listing.splitlines()
    for number, line in enumerate(lines):
        if m := MEMBER.match(line):
            member = m.group(2) or m.group(1)
            obj = path if member == path else f"{path}[{members}]: {member}"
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
            calls.setdefault(current, {})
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
                    section_targets.append((current, obj, target, offset, relocation.group(0).split()[-1],
                                            bodies[current][-1]))
                else:
                    calls[current].setdefault(target, relocated(bodies[current][-1], target))
            continue
        instruction = INSTRUCTION.match(line)
        if instruction:
            mnemonic = instruction.group(1)
            bodies[current].append((mnemonic, line.strip()))
            last_jump = mnemonic.startswith(("call", "j"))
            # A relocated call's displacement is a placeholder: its relocation, next, says where
            # it goes, whatever objdump names in place.
            if number + 1 < len(lines) and CALL_RELOCATION.match(lines[number + 1]):
                continue
            target = DIRECT_TARGET.search(line) if last_jump else None
            if target and "+0x" not in target.group(1):
                # Linked, a call out of the file goes through its PLT entry.
                calls[current].setdefault(re.sub(r"@plt$", "", target.group(1)), line.strip())
            if indirect := INDIRECT.match(line):
                calls[current].setdefault(indirect.group(1), line.strip())
    for caller, target_obj, target_section, offset, written, call in section_targets:
        candidates = [key for start_offset, key in starts.get((target_obj, target_section), ()) if start_offset <= offset]
        calls[caller].setdefault(candidates[-1] if candidates else written, relocated(call, written))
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
    # A call that resolves nowhere is a division routine, a routine known to divide nothing,
    # or one the check cannot see into.
    pending = list(selected)
    routine_calls, unfollowed, division_free = {}, [], set()
    while pending:
        caller = pending.pop()
        for callee, text in calls.get(caller, {}).items():
            keys = resolve(callee, caller[0], bodies, by_name)
            if not keys and DIVISION_ROUTINE.match(callee):
                routine_calls.setdefault(caller, []).append(text)
            elif not keys and DIVISION_FREE.match(callee):
                division_free.add(callee)
            elif not keys:
                unfollowed.append((caller, callee, text))
            for key in keys:
                if key not in selected:
                    selected.add(key)
                    pending.append(key)

    found = []
    for obj, name in sorted(selected):
        divisions = [text for mnemonic, text in bodies[(obj, name)] if DIVISION.match(mnemonic)]
        divisions += routine_calls.get((obj, name), [])
        print(f"checked {name} ({obj}): {len(bodies[(obj, name)])} instructions, {len(divisions)} divisions")
        found += [(name, text) for text in divisions]
    if division_free:
        print(f"not followed, known to divide nothing: {', '.join(sorted(division_free))}")
    for name, text in found:
        print(f"division in {name}: {text}")
    for (obj, name), callee, text in sorted(unfollowed):
        print(f"cannot follow the call from {name} ({obj}) to {callee}: {text}")
    instructions = sum(len(bodies[key]) for key in selected)
    print(f"no_division: {len(selected)} functions, {instructions} instructions, {len(found)} divisions, "
          f"{len(unfollowed)} calls not followed")
    return 1 if found or unfollowed else 0


if __name__ == "__main__":
    sys.exit(main())
