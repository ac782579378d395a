"""Faults seen from Python: a failing operating-system random source, made to fail by a
preloaded getentropy, ends keypair() and encapsulate() with the module's fault exception, and
a failing append to __all__, made to fail by a preloaded PyList_Append, ends the import with it."""

import json
import os
import subprocess
import sys
import unittest

PRELOAD = os.environ.get("QV_GETENTROPY_PRELOAD")
LIST_APPEND_PRELOAD = os.environ.get("QV_LIST_APPEND_FAILURE_PRELOAD")
EIO_TEXT = 'Failed to generate random bytes: Error { os_error: 5, description: "Input/output error" }'

# Runs in a child interpreter with the failing source; reports what the call raised and
# whether the deterministic functions still work afterwards.
CHILD = r"""
import json, sys
import quorvantis as q
pk, sk = q.keypair_from_seed(bytes(32))
call = {"keypair": lambda: q.keypair(), "encapsulate": lambda: q.encapsulate(pk)}[sys.argv[1]]
try:
    call()
    report = {"raised": None}
except BaseException as error:
    report = {
        "raised": type(error).__qualname__,
        "mro": [c.__name__ for c in type(error).__mro__],
        "is_exception": isinstance(error, Exception),
        "args": list(error.args),
        "text": str(error),
    }
ct, ss = q.encapsulate_with_coins(pk, bytes(32))
report["still_works"] = q.decapsulate(ct, sk) == ss
print(json.dumps(report))
"""


@unittest.skipUnless(PRELOAD, "QV_GETENTROPY_PRELOAD is not set (the failing getentropy library)")
class FailingRandomSource(unittest.TestCase):
    def run_child(self, call, fail_after="0", errno_value=None):
        env = dict(os.environ, LD_PRELOAD=PRELOAD, QV_GETENTROPY_FAIL_AFTER=fail_after)
        env.pop("QV_GETENTROPY_ERRNO", None)
        if errno_value is not None:
            env["QV_GETENTROPY_ERRNO"] = str(errno_value)
        child = subprocess.run([sys.executable, "-c", CHILD, call], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, universal_newlines=True, timeout=120)
        self.assertEqual(child.returncode, 0, child.stderr)
        return json.loads(child.stdout), child.stderr

    def test_keypair_and_encapsulate_raise_the_fault_with_the_exact_text(self):
        for call in ("keypair", "encapsulate"):
            with self.subTest(call):
                report, stderr = self.run_child(call)
                self.assertEqual(report["raised"], "Fault")
                self.assertEqual(report["mro"], ["Fault", "BaseException", "object"])
                self.assertFalse(report["is_exception"])
                self.assertEqual(report["args"], [EIO_TEXT])
                self.assertEqual(report["text"], EIO_TEXT)
                self.assertIn(EIO_TEXT, stderr)
                self.assertTrue(report["still_works"])

    def test_the_text_carries_the_errno_that_failed(self):
        cases = (
            (38, 'Failed to generate random bytes: Error { os_error: 38, description: "Function not implemented" }'),
            # The system has no message for this number: the description is left out.
            (4000, "Failed to generate random bytes: Error { os_error: 4000 }"),
        )
        for errno_value, text in cases:
            with self.subTest(errno_value):
                report, _ = self.run_child("keypair", errno_value=errno_value)
                self.assertEqual(report["text"], text)

    def test_one_draw_per_call(self):
        report, stderr = self.run_child("keypair", fail_after="1")
        self.assertIsNone(report["raised"], stderr)
        self.assertNotIn("Failed to generate random bytes", stderr)


# Runs in a child interpreter whose first append of sys.argv[1] to a list fails; reports what
# the import raised, then imports again (the failure is not repeated) and draws from a failing
# random source, to see the same fault type again.
INIT_CHILD = r"""
import json, sys

def describe(error):
    return {
        "raised": type(error).__qualname__,
        "module": type(error).__module__,
        "mro": [c.__name__ for c in type(error).__mro__],
        "text": str(error),
    }

try:
    import quorvantis
    report = {"first_import": None}
except BaseException as error:
    first_type = type(error)
    report = {"first_import": describe(error)}
import quorvantis
report["all"] = quorvantis._core.__all__
report["fault_is_an_attribute"] = any(name == "Fault" for name in dir(quorvantis._core))
try:
    quorvantis.keypair()
except BaseException as error:
    report["same_type_later"] = type(error) is first_type
print(json.dumps(report))
"""

ALL = ["__version__", "__doc__", "PublicKey", "SecretKey", "Ciphertext", "keypair", "keypair_from_seed",
       "encapsulate", "encapsulate_with_coins", "decapsulate", "get_constants"]


@unittest.skipUnless(PRELOAD and LIST_APPEND_PRELOAD, "the preload libraries are not set")
class FailingInitialisation(unittest.TestCase):
    def test_a_failing_append_to_all_raises_the_fault_and_a_later_import_succeeds(self):
        # The first name (when __all__ is new), a class, and the last function.
        for name in ("__version__", "Ciphertext", "get_constants"):
            with self.subTest(name):
                env = dict(os.environ, LD_PRELOAD=LIST_APPEND_PRELOAD + ":" + PRELOAD, QV_FAIL_LIST_APPEND_OF=name,
                           QV_GETENTROPY_FAIL_AFTER="0")
                child = subprocess.run([sys.executable, "-c", INIT_CHILD, name], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, universal_newlines=True, timeout=120)
                self.assertEqual(child.returncode, 0, child.stderr)
                report = json.loads(child.stdout)
                self.assertEqual(report["first_import"], {
                    "raised": "Fault",
                    "module": "quorvantis._core",
                    "mro": ["Fault", "BaseException", "object"],
                    "text": "could not append __name__ to __all__",
                })
                self.assertIn("could not append __name__ to __all__", child.stderr)
                self.assertEqual(report["all"], ALL)
                self.assertFalse(report["fault_is_an_attribute"])
                self.assertTrue(report["same_type_later"])


if __name__ == "__main__":
    unittest.main()
