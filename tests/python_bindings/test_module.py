"""The module quorvantis._core as imported: its contents in order, its names, the package
that re-exports it, the type stub, and the refusal of a second initialisation."""

import ast
import ctypes
import inspect
import os
import sys
import types
import unittest

import quorvantis
from quorvantis import _core

ALL = [
    "__version__",
    "__doc__",
    "PublicKey",
    "SecretKey",
    "Ciphertext",
    "keypair",
    "keypair_from_seed",
    "encapsulate",
    "encapsulate_with_coins",
    "decapsulate",
    "get_constants",
]
CLASSES = ALL[2:5]
FUNCTIONS = ALL[5:]


class ModuleContents(unittest.TestCase):
    def test_all_lists_every_addition_in_order(self):
        self.assertIs(type(_core.__all__), list)
        self.assertEqual(_core.__all__, ALL)

    def test_no_public_attribute_beyond_all(self):
        public = {name for name in vars(_core) if not name.startswith("_")}
        self.assertEqual(public, set(ALL[2:]))

    def test_version_and_doc(self):
        self.assertEqual(_core.__version__, "1.0.0")
        self.assertEqual(_core.__doc__, "CRYSTALS-Kyber-768 Post-Quantum Cryptography")

    def test_module_file_is_the_stable_abi_build(self):
        self.assertEqual(_core.__name__, "quorvantis._core")
        self.assertEqual(os.path.basename(_core.__file__), "_core.abi3.so")

    def test_functions_belong_to_the_module_and_classes_to_builtins(self):
        for name in FUNCTIONS:
            with self.subTest(name):
                function = getattr(_core, name)
                self.assertIsInstance(function, types.BuiltinFunctionType)
                self.assertEqual(function.__name__, name)
                self.assertEqual(function.__module__, _core.__name__)
                self.assertIs(function.__self__, _core)
        for name in CLASSES:
            with self.subTest(name):
                self.assertEqual(getattr(_core, name).__module__, "builtins")
                self.assertEqual(getattr(_core, name).__name__, name)


class SecondInitialisation(unittest.TestCase):
    def test_calling_the_initialiser_again_raises_import_error_and_changes_nothing(self):
        library = ctypes.PyDLL(_core.__file__)
        initialiser = library.PyInit__core
        initialiser.restype = ctypes.py_object
        initialiser.argtypes = []
        before = dict(vars(_core))
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                with self.assertRaisesRegex(ImportError, "only once per interpreter process"):
                    initialiser()
        self.assertIs(sys.modules["quorvantis._core"], _core)
        self.assertEqual(vars(_core), before)
        pk, sk = _core.keypair()
        ct, ss = _core.encapsulate(pk)
        self.assertEqual(_core.decapsulate(ct, sk), ss)


class Package(unittest.TestCase):
    def test_package_re_exports_the_module(self):
        self.assertEqual(quorvantis.__all__, ALL[2:])
        for name in ALL:
            with self.subTest(name):
                self.assertIs(getattr(quorvantis, name), getattr(_core, name))

    def test_star_import_brings_the_public_names_and_leaves_the_importers_own(self):
        namespace = {"__doc__": "the importer's", "__version__": "0.1"}
        exec("from quorvantis import *", namespace)
        self.assertTrue(set(ALL[2:]) <= set(namespace))
        self.assertEqual(namespace["__doc__"], "the importer's")
        self.assertEqual(namespace["__version__"], "0.1")

    def test_package_ships_its_type_information(self):
        folder = os.path.dirname(quorvantis.__file__)
        self.assertTrue(os.path.isfile(os.path.join(folder, "py.typed")))
        with open(os.path.join(folder, "_core.pyi"), encoding="utf-8") as stub:
            tree = ast.parse(stub.read())
        functions = {n.name: n for n in tree.body if isinstance(n, ast.FunctionDef)}
        classes = {n.name: n for n in tree.body if isinstance(n, ast.ClassDef)}
        self.assertEqual(sorted(functions), sorted(FUNCTIONS))
        self.assertEqual(sorted(classes), sorted(CLASSES))
        for name, node in functions.items():
            with self.subTest(name):
                stub_parameters = [a.arg for a in node.args.args]
                self.assertEqual(stub_parameters, list(inspect.signature(getattr(_core, name)).parameters))
        for name, node in classes.items():
            with self.subTest(name):
                members = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
                self.assertEqual(members, {"from_bytes", "to_bytes", "size"})


if __name__ == "__main__":
    unittest.main()
