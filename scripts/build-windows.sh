#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows (Release) with MinGW-w64:
#   build/windows/                       the build, with the test programs
#   build/windows/Convertitore Quarbo/   the folder to copy: the two .exe files
#   build/windows/convertitore-quarbo-<version>-setup.exe   the per-user installer
# The libraries come from Debian's source packages, built once into a cache
# (scripts/windows/build-deps.sh). Checks the executables' resources and that
# they need no DLL beyond Windows' own.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
mapfile -t packages < scripts/windows-packages.txt
scripts/install-deps.sh "${packages[@]}"
export CCACHE_BASEDIR=$PWD

# QUARBO_WINDOWS_DEPS names a folder of libraries built before, if wanted.
prefix=${QUARBO_WINDOWS_DEPS:-$(scripts/windows/build-deps.sh | tail -n1)}
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=

cmake -S . -B "$build" -G Ninja --toolchain scripts/windows/mingw-w64-x86_64.cmake \
    -DQUARBO_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DwxWidgets_CONFIG_EXECUTABLE="$prefix/bin/wx-config" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" --parallel "${QUARBO_JOBS:-$(nproc)}"

scripts/windows/check-executables.sh "$build"

dist="$build/Convertitore Quarbo"
rm -rf "$dist" && mkdir -p "$dist"
cp "$build/convertitore-quarbo.exe" "$build/convertitore-quarbo-worker.exe" "$dist/"
x86_64-w64-mingw32-strip "$dist"/*.exe

version=$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
installer="$build/convertitore-quarbo-$version-setup.exe"
rm -f "$build"/convertitore-quarbo-*-setup.exe
makensis -V2 -NOCD -INPUTCHARSET UTF8 -DDIST="$dist" -DVERSION="$version" -DOUTFILE="$installer" \
    scripts/windows/installer.nsi
echo "Windows build: $dist and $installer"
