"""Builds the extension module tarlet._tarlet with the repository's CMake
(pybind11 and the Python headers from Debian; no network) and puts it into the
package. The CMake build folder is TARLET_CMAKE_BUILD when set (make python
passes the repository's build folder), else build-python in the repository;
a folder already configured keeps its settings, with the module turned on."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent.parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(os.environ.get("TARLET_CMAKE_BUILD", ROOT / "build-python")).resolve()
        # The interpreter the module is for: a venv's base interpreter, whose
        # headers and pybind11 Debian installed.
        python = getattr(sys, "_base_executable", None) or sys.executable
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DBUILD_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={python}"]
        if not (build / "CMakeCache.txt").exists():
            configure += ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DBUILD_TESTING=OFF"]
        subprocess.check_call(configure)
        jobs = os.environ.get("TARLET_JOBS", str(os.cpu_count() or 2))
        subprocess.check_call(["cmake", "--build", str(build), "--target", "_tarlet", "-j", jobs])
        built = sorted((build / "python" / "tarlet").glob("_tarlet*.so"))
        if not built:
            raise RuntimeError(f"the CMake build in {build} made no _tarlet module")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[-1], target)


setup(ext_modules=[CMakeExtension("tarlet._tarlet")], cmdclass={"build_ext": CMakeBuild})
