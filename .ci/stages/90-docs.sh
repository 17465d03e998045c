#!/usr/bin/env bash
# The API reference renders from the public headers without a single Doxygen
# warning (build/docs: the library only, no tests).
set -euo pipefail
build=build/docs
cmake -S . -B "$build" -DTESSREL_DOCS_WARN_AS_ERROR=ON \
      -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
if ! cmake --build "$build" --target docs; then
  echo "Doxygen warned (above): the header comments need fixing"; exit 1
fi
echo "API reference: $build/docs/html/index.html"
