"""`pip install --no-build-isolation .` into a fresh virtual environment: the wheel carries
the stable-ABI tag and the package works from outside the source and build trees."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QV_SOURCE_DIR")

# Run by the environment's interpreter from an empty folder.
PROBE = r"""
import json, os, quorvantis
from importlib import metadata
distribution = metadata.distribution("quorvantis")
pk, sk = quorvantis.keypair()
ct, ss = quorvantis.encapsulate(pk)
folder = os.path.dirname(quorvantis.__file__)
print(json.dumps({
    "package": folder,
    "module": os.path.basename(quorvantis._core.__file__),
    "files": sorted(n for n in os.listdir(folder) if n != "__pycache__"),
    "round_trip": quorvantis.decapsulate(ct, sk) == ss,
    "version": distribution.version,
    "wheel": distribution.read_text("WHEEL"),
}))
"""


@unittest.skipUnless(SOURCE, "QV_SOURCE_DIR is not set")
class PipInstall(unittest.TestCase):
    def test_install_into_a_fresh_environment(self):
        with tempfile.TemporaryDirectory(prefix="quorvantis-pip-") as folder:
            venv = os.path.join(folder, "venv")
            subprocess.check_call([sys.executable, "-m", "venv", "--system-site-packages", venv])
            python = os.path.join(venv, "bin", "python")
            env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
            env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "2")
            install = [python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-cache-dir",
                       "--disable-pip-version-check", "--quiet", "."]
            subprocess.check_call(install, cwd=SOURCE, env=env)

            probe = subprocess.check_output([python, "-c", PROBE], cwd=folder, env=env, universal_newlines=True)
            report = json.loads(probe)
            self.assertTrue(os.path.realpath(report["package"]).startswith(os.path.realpath(venv)),
                            report["package"])
            self.assertEqual(report["module"], "_core.abi3.so")
            self.assertEqual(report["files"], ["__init__.py", "_core.abi3.so", "_core.pyi", "py.typed"])
            self.assertTrue(report["round_trip"])
            self.assertEqual(report["version"], "1.0.0")
            self.assertRegex(report["wheel"], r"(?m)^Tag: cp38-abi3-")

if __name__ == "__main__":
    unittest.main()
