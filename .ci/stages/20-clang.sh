#!/usr/bin/env bash
# clang 14 builds everything warning-free and passes the suite.
set -euo pipefail
cmake --workflow --preset clang-test
