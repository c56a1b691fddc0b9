#!/usr/bin/env bash
# Installs what only the tests need beyond tools/install-deps.sh: headless Chromium (the report
# drawn in a browser), Python 3 with pandas and matplotlib and R with DBI, RSQLite and ggplot2
# (the recipes of docs/analysis.md), and the sqlite3 shell (tools/compare_builds.sh compares the
# examples' databases as text), OpenMPI (the --mpi build and mpirun) and Slurm with munge (the
# job-array test on a one-node cluster, tools/slurm-cluster.sh), and the aarch64 cross compiler
# with qemu-user and the arm64 SQLite, Nettle, toml++ and C++ runtime of a multiarch system
# (tools/cross_aarch64.sh; adding the arm64 architecture to dpkg, whose multiarch rule then keeps
# the shared packages of both architectures at one version). Installs nothing that is already
# there; everything before any daemon starts (Slurm's PMIx plugin needs its library then).
set -eu
need=()
command -v chromium > /dev/null || command -v chromium-browser > /dev/null || need+=(chromium)
/usr/bin/python3 -c 'import pandas' 2> /dev/null || need+=(python3-pandas)
/usr/bin/python3 -c 'import matplotlib' 2> /dev/null || need+=(python3-matplotlib)
command -v sqlite3 > /dev/null || need+=(sqlite3)
command -v Rscript > /dev/null || need+=(r-base-core)
r_has() { command -v Rscript > /dev/null && Rscript -e "quit(status = !requireNamespace('$1', quietly = TRUE))" > /dev/null 2>&1; }
r_has DBI || need+=(r-cran-dbi)
r_has RSQLite || need+=(r-cran-rsqlite)
r_has ggplot2 || need+=(r-cran-ggplot2)
# The sweep recipes (examples/sweeps/): emcee in Python, lhs and DEoptim in R.
/usr/bin/python3 -c 'import emcee' 2> /dev/null || need+=(python3-emcee)
r_has lhs || need+=(r-cran-lhs)
r_has DEoptim || need+=(r-cran-deoptim)
# The Python package (pybind11, pytest; pip install ./python) and the R package (Rcpp, testthat,
# its vignette with knitr and rmarkdown).
[ -f /usr/include/pybind11/pybind11.h ] || need+=(pybind11-dev)
ls /usr/include/python3*/Python.h > /dev/null 2>&1 || need+=(python3-dev)
/usr/bin/python3 -c 'import pytest' 2> /dev/null || need+=(python3-pytest)
/usr/bin/python3 -c 'import setuptools, wheel' 2> /dev/null || need+=(python3-setuptools python3-wheel)
/usr/bin/python3 -m pip --version > /dev/null 2>&1 || need+=(python3-pip)
r_has Rcpp || need+=(r-cran-rcpp)
r_has testthat || need+=(r-cran-testthat)
r_has knitr || need+=(r-cran-knitr)
r_has rmarkdown || need+=(r-cran-rmarkdown)
command -v pandoc > /dev/null || need+=(pandoc)
command -v mpirun > /dev/null || need+=(openmpi-bin)
command -v mpicxx > /dev/null || need+=(libopenmpi-dev)
command -v sbatch > /dev/null || need+=(slurm-wlm)
command -v munged > /dev/null || need+=(munge)
# tools/cross_aarch64.sh: the functions' tests and the program built for aarch64, run under qemu-user.
command -v aarch64-linux-gnu-g++ > /dev/null || need+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 > /dev/null || need+=(qemu-user)
arm64_has() { dpkg-query -W -f='${Status}' "$1:arm64" 2> /dev/null | grep -q 'ok installed'; }
arm64=(libc6 libstdc++6 libsqlite3-dev nettle-dev libtomlplusplus-dev)
for p in "${arm64[@]}"; do arm64_has "$p" || need+=("$p:arm64"); done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if printf '%s\n' "${need[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${need[@]}"
fi
