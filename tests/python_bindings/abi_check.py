"""The dynamic interface of _core.abi3.so, checked once per build: libpython is not a
dependency, the exports are exactly the C library's plus the module initialiser, and every
undefined symbol that no linked library versions or exports is one the interpreter provides."""

import os
import re
import subprocess
import unittest

MODULE = os.environ.get("QV_MODULE_FILE")
C_LIBRARY = os.environ.get("QV_C_LIBRARY_FILE")
NM = os.environ.get("QV_NM") or "nm"
READELF = os.environ.get("QV_READELF") or "readelf"


def dynamic_symbols(path, *flags):
    """(type, name) of the dynamic symbols, names without their version suffix."""
    output = subprocess.check_output([NM, "-D", *flags, path], universal_newlines=True)
    symbols = []
    for line in output.splitlines():
        fields = line.split()
        if len(fields) >= 2:
            symbols.append((fields[-2], fields[-1]))
    return symbols


def exported(path):
    return {re.sub(r"@.*", "", name) for kind, name in dynamic_symbols(path, "--defined-only") if kind != "A"}


def needed(path):
    dynamic = subprocess.check_output([READELF, "-d", path], universal_newlines=True)
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def provided_by_needed_libraries(path):
    """What the libraries the module names as NEEDED export; some (PCRE2) version nothing."""
    names = set(needed(path))
    located = re.findall(r"^\s*(\S+) => (/\S+)", subprocess.check_output(["ldd", path], universal_newlines=True),
                         re.MULTILINE)
    provided = set()
    for name, library in located:
        if name in names:
            provided |= exported(library)
    return provided


@unittest.skipUnless(MODULE and C_LIBRARY, "QV_MODULE_FILE and QV_C_LIBRARY_FILE are not set")
class ModuleInterface(unittest.TestCase):
    def test_libpython_is_not_a_dependency(self):
        libraries = needed(MODULE)
        self.assertTrue(libraries)
        self.assertEqual([n for n in libraries if n.startswith("libpython")], [])

    def test_exports_are_the_c_interface_and_the_initialiser(self):
        c_exports = exported(C_LIBRARY)
        self.assertIn("qv_randombytes", c_exports)
        self.assertEqual(exported(MODULE), c_exports | {"PyInit__core"})
        self.assertEqual({s for s in c_exports if not s.startswith("quorvantis_")}, {"qv_randombytes"})

    def test_unversioned_undefined_symbols_come_from_the_interpreter(self):
        provided = provided_by_needed_libraries(MODULE)
        unresolved = sorted(
            name for kind, name in dynamic_symbols(MODULE, "--undefined-only")
            if kind == "U" and "@" not in name and not re.match(r"_?Py", name) and name not in provided
        )
        self.assertEqual(unresolved, [])


if __name__ == "__main__":
    unittest.main()
