#!/bin/sh
# Builds the library and the dispatch stress (DispatchStressMain.cpp) for 64-bit ARM with Debian's cross
# compiler and runs it under qemu-aarch64. ARM orders memory more weakly than x86: the stress checks that a
# codec shared by threads pairs every message class with its own extension there too.
#
#   sh Tests/Stress/run-dispatch-stress-aarch64.sh [threads [rounds [calls per round]]]
#
# Needs g++-aarch64-linux-gnu and qemu-user (installed with apt-get when missing and the script runs as
# root) and the arm64 build of the simdjson runtime library, which is downloaded as a package file and
# unpacked into the build directory (nothing is installed for arm64). A user-mode emulator on an x86 host
# runs the threads with the host's stronger ordering, so a pass here shows that the ARM build works; only
# ARM hardware can show every reordering. Not part of CI: the build takes minutes. Output goes to
# build/dispatch-stress-aarch64 (or $VARNHOLD_STRESS_BUILD_DIR).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
out=${VARNHOLD_STRESS_BUILD_DIR:-$root/build/dispatch-stress-aarch64}
mkdir -p "$out/obj" "$out/include" "$out/sysroot"

if ! command -v aarch64-linux-gnu-g++ >/dev/null || ! command -v qemu-aarch64 >/dev/null; then
    apt-get install -y g++-aarch64-linux-gnu qemu-user
fi

# simdjson for arm64: its header is the same for every processor; the runtime library is unpacked here.
simdjson_lib=$out/sysroot/usr/lib/aarch64-linux-gnu
if [ ! -e "$simdjson_lib/libsimdjson.so.14" ]; then
    arch_options="-o APT::Architectures::=amd64 -o APT::Architectures::=arm64"
    # shellcheck disable=SC2086
    apt-get $arch_options update >/dev/null
    (cd "$out" && apt-get $arch_options download libsimdjson14:arm64)
    dpkg -x "$out"/libsimdjson14_*_arm64.deb "$out/sysroot"
fi
ln -sf /usr/include/simdjson.h "$out/include/simdjson.h"

compiler="aarch64-linux-gnu-g++"
if command -v ccache >/dev/null; then
    compiler="ccache $compiler"
fi
flags="-std=c++20 -O2 -g -pthread -DNDEBUG -I$root/Source -I$root/Tests -I$out/include"

# Every source of the library except the version (which needs the generated version header): the
# registrations of the whole library take part, as in a real program. Each run compiles them all, so no
# header change is missed; ccache makes a repeated run quick.
objects=""
for source in $(cd "$root/Source" && find varnhold-messages -name '*.cpp' ! -name Version.cpp | sort); do
    object="$out/obj/$(echo "$source" | tr '/' '_').o"
    objects="$objects $object"
    echo "compiling $source"
    # shellcheck disable=SC2086
    $compiler $flags -c "$root/Source/$source" -o "$object"
done
echo "linking dispatch-stress"
# shellcheck disable=SC2086
$compiler $flags "$root/Tests/Stress/DispatchStressMain.cpp" $objects \
    -L"$simdjson_lib" -l:libsimdjson.so.14 -o "$out/dispatch-stress"

echo "running under qemu-aarch64"
qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH="$simdjson_lib" "$out/dispatch-stress" "$@"
