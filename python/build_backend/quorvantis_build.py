"""The in-tree build backend of pyproject.toml (standard library only, so `pip install .`
works without an index and under every supported interpreter).

The wheel holds the package folder that the project's own CMake build assembles: the
stable-ABI module _core.abi3.so beside __init__.py, _core.pyi and py.typed. CMake and Ninja
must be on PATH. CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
"""

import base64
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

PACKAGE = "quorvantis"
MODULE_TARGET = "_core"
# The oldest interpreter whose stable ABI the module is built for (Py_LIMITED_API 0x03080000).
ABI_TAG = "cp38-abi3"
SDIST_EXCLUDED = {".git", "build", "__pycache__"}


def _project_root():
    return os.getcwd()


def _project_metadata():
    """The string fields of [project] in pyproject.toml, enough for the core metadata."""
    fields, in_project = {}, False
    with open(os.path.join(_project_root(), "pyproject.toml"), encoding="utf-8") as pyproject:
        for line in pyproject:
            line = line.strip()
            if line.startswith("["):
                in_project = line == "[project]"
                continue
            match = re.match(r'^([A-Za-z-]+)\s*=\s*"([^"]*)"$', line)
            if in_project and match:
                fields[match.group(1)] = match.group(2)
    return fields


def _core_metadata():
    fields = _project_metadata()
    lines = ["Metadata-Version: 2.1", "Name: " + fields["name"], "Version: " + fields["version"]]
    if "description" in fields:
        lines.append("Summary: " + fields["description"])
    if "requires-python" in fields:
        lines.append("Requires-Python: " + fields["requires-python"])
    if "license" in fields:
        lines.append("License: " + fields["license"])
    return "\n".join(lines) + "\n"


def _distribution_name():
    fields = _project_metadata()
    return "%s-%s" % (fields["name"], fields["version"])


def _platform_tag():
    return re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())


def _cmake_build(build_dir):
    """Configures and builds only the module target; returns the package folder."""
    configure = [
        "cmake", "-S", _project_root(), "-B", build_dir,
        "-DCMAKE_BUILD_TYPE=Release",
        "-DQV_BUILD_PYTHON=ON", "-DQV_BUILD_TESTS=OFF", "-DQV_BUILD_BENCH=OFF", "-DQV_BUILD_EXAMPLES=OFF",
        # The headers of the interpreter that installs; any 3.8+ gives the same stable-ABI build.
        "-DPython3_EXECUTABLE=" + sys.executable,
    ]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    for command in (configure, ["cmake", "--build", build_dir, "--target", MODULE_TARGET]):
        print("+ " + " ".join(command), file=sys.stderr)
        subprocess.check_call(command, stdout=sys.stderr)
    return os.path.join(build_dir, "python", PACKAGE)


def _record_line(archive_path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return "%s,sha256=%s,%d" % (archive_path, digest, len(data))


def _write_wheel(path, files):
    """files: (archive path, bytes) pairs; RECORD is added last."""
    dist_info = _distribution_name() + ".dist-info"
    record = []
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED) as wheel:
        for archive_path, data in files:
            info = zipfile.ZipInfo(archive_path, date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if archive_path.endswith(".so") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
            record.append(_record_line(archive_path, data))
        record.append(dist_info + "/RECORD,,")
        wheel.writestr(dist_info + "/RECORD", "\n".join(record) + "\n")


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    tag = "%s-%s" % (ABI_TAG, _platform_tag())
    dist_info = _distribution_name() + ".dist-info"
    wheel_metadata = "Wheel-Version: 1.0\nGenerator: quorvantis_build\nRoot-Is-Purelib: false\nTag: %s\n" % tag
    with tempfile.TemporaryDirectory(prefix="quorvantis-build-") as build_dir:
        package_dir = _cmake_build(build_dir)
        files = []
        for name in sorted(os.listdir(package_dir)):
            with open(os.path.join(package_dir, name), "rb") as source:
                files.append(("%s/%s" % (PACKAGE, name), source.read()))
    files.append((dist_info + "/METADATA", _core_metadata().encode("utf-8")))
    files.append((dist_info + "/WHEEL", wheel_metadata.encode("ascii")))
    wheel_name = "%s-%s.whl" % (_distribution_name(), tag)
    _write_wheel(os.path.join(wheel_directory, wheel_name), files)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    root = _project_root()
    base = _distribution_name()
    sdist_name = base + ".tar.gz"

    def keep(info):
        parts = info.name.split("/")
        return None if SDIST_EXCLUDED.intersection(parts[1:]) or info.name.endswith(".pyc") else info

    with tarfile.open(os.path.join(sdist_directory, sdist_name), "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for name in sorted(os.listdir(root)):
            if name not in SDIST_EXCLUDED and not name.startswith("build-"):
                sdist.add(os.path.join(root, name), arcname="%s/%s" % (base, name), filter=keep)
        pkg_info = _core_metadata().encode("utf-8")
        info = tarfile.TarInfo(base + "/PKG-INFO")
        info.size = len(pkg_info)
        sdist.addfile(info, io.BytesIO(pkg_info))
    return sdist_name
