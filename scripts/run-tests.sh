#!/usr/bin/env bash
# Builds and runs every test: a Release build, its window driven by keys on
# a virtual X display, the Debian package made from
# it and installed into a scratch root, the engine tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer and once more under
# ThreadSanitizer, then each fuzz target for a minute over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The window driven by keys on a virtual X display, when it was built.
if grep -q '^LINTROVA_GUI:BOOL=ON' build/CMakeCache.txt; then scripts/xvfb-check.sh build; fi
scripts/package-check.sh build
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLINTROVA_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
# The readers, the compare and the listing steps run beside each other: any
# data race among them fails its test. Without address randomisation, whose
# larger ranges some kernels give leave no room for the sanitizer's shadow.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINTROVA_GUI=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j "$jobs"
scripts/fuzz.sh
