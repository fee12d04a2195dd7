#!/usr/bin/env bash
# Builds the release Debian package: a Release build in build-package/ (no tests, no benchmarks,
# no fallbacks into this tree), then cpack → dist/orva3_<version>_<arch>.deb, which installs with
# `sudo apt install ./dist/orva3_<version>_<arch>.deb`.
# With ORVA3_BUILD_LOCK=FILE the build runs target by target, each under `flock FILE`, so other
# builds that take the same lock get their turns in between.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
"$here/setup-deps.sh"
cd "$root"
dir=${ORVA3_PACKAGE_BUILD_DIR:-build-package}
# Debian's own compiler and linker flags (optimisation, hardening); the debug information they
# ask for is stripped when the package is made.
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG -DORVA3_BUILD_TESTS=OFF -DORVA3_BUILD_BENCH=OFF \
  -DORVA3_BUILD_TREE_FALLBACKS=OFF
if [[ -n "${ORVA3_BUILD_LOCK:-}" ]]; then
  targets=$(cmake --build "$dir" --target help 2>/dev/null | sed -n 's|^\([^/:]*\): phony$|\1|p' |
    grep -vxE 'all|clean|help|package|package_source|test|edit_cache|rebuild_cache|list_install_components|install(/local|/strip)?' |
    grep -vE '\.|_autogen|_other_files|_resources_' || true)
  for target in $targets; do
    flock "$ORVA3_BUILD_LOCK" cmake --build "$dir" --target "$target"
  done
  flock "$ORVA3_BUILD_LOCK" cmake --build "$dir"
else
  cmake --build "$dir"
fi
rm -rf "$dir/cpack"
cpack --config "$dir/CPackConfig.cmake" -B "$dir/cpack"
mkdir -p dist
for deb in "$dir"/cpack/*.deb; do
  cp "$deb" dist/
  echo "package: dist/$(basename "$deb")"
done
