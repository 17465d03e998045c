#!/usr/bin/env bash
# The release preset with g++ and warnings as errors: the whole suite built
# optimised (where g++ warns differently than at -O0) and run.
set -euo pipefail
export TESSREL_WERROR=ON
cmake --workflow --preset release-test
