"""`pip install --no-build-isolation ./python`: builds the compiled module with the project's
CMake build (in build-python/ beside this file, Release) and packages it with quarn/*.py.
Offline: it needs only cmake, a C++20 compiler and the Debian packages of tools/install-deps.sh
plus pybind11-dev, python3-setuptools and python3-wheel."""
import os
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*quarn\s+VERSION\s+([0-9.]+)", f.read(), re.IGNORECASE).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(HERE, "build-python")
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQUARN_TESTS=OFF",
                        "-DQUARN_BENCH=OFF", "-DQUARN_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"],
                       check=True)
        jobs = os.environ.get("QUARN_BUILD_JOBS", "4")
        subprocess.run(["cmake", "--build", build, "--target", "quarn_python", f"-j{jobs}"], check=True)
        built = os.path.join(build, "python", "quarn", os.path.basename(self.get_ext_fullpath(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        self.copy_file(built, target)


setup(
    name="quarn",
    version=project_version(),
    description="QUARN from Python: forest plots simulated tree by tree and year by year",
    packages=["quarn"],
    ext_modules=[Extension("quarn._quarn", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    install_requires=["pandas"],
    python_requires=">=3.9",
)
