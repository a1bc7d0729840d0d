# Debian packages, by what they are needed for.
build_packages="g++ cmake make zlib1g-dev"
run_packages="dcraw python3"
test_packages="libgtest-dev pngcheck clang libclang-rt-14-dev strace"
