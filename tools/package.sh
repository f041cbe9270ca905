#!/usr/bin/env bash
# The Debian package, built the way Debian builds one.
#
#   tools/package.sh       configure and build the program in build/package (RP_PACKAGE_BUILD
#                          another folder) and make the .deb there; its path is the last line
#
# The compiler and linker flags are Debian's (dpkg-buildflags, with every
# hardening option: stack protector, _FORTIFY_SOURCE, read-only relocations and
# immediate binding). CMake takes CPPFLAGS nowhere, so they go in front of the
# C++ flags; and it reads the flags from the environment only at a build
# folder's first configure, so they are given as cache values on every run and
# the package has a build folder of its own, apart from the one the tests use.
# The program alone is built (no tests, no benchmarks). JOBS: parallel jobs.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="${RP_PACKAGE_BUILD:-$ROOT/build/package}"
cd "$ROOT"  # dpkg-buildflags maps this folder away in the debugging data

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

echo "== Compilando o pacote em $BUILD" >&2
# The Debian way: build type None, so only the flags above decide.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" >&2
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" >&2

rm -f "$BUILD"/receber-pedidos_*.deb
(cd "$BUILD" && cpack -G DEB) >&2
debs=("$BUILD"/receber-pedidos_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "O pacote não foi criado em $BUILD" >&2; exit 1; }
echo "${debs[0]}"
