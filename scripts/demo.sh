#!/bin/sh
# Installs what is missing, builds the tool, makes a small camera raw file
# (an uncompressed DNG) and reduces it to a PNG.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/packages.sh"
# shellcheck disable=SC2086
"$top/scripts/install-dependencies.sh" $build_packages $run_packages

cmake -S "$top" -B "$top/build-demo" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$top/build-demo" -j"$(nproc)" --target mosaicshrink

demo="$top/build-demo/demo"
mkdir -p "$demo"
cd "$demo"
python3 "$top/tests/dng.py" sample.dng
"$top/build-demo/mosaicshrink" sample.dng sample.png
ls -l sample.dng tmp.pgm sample.png
