#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source, header, CMake and script file carries the line
# "SPDX-License-Identifier: MIT" at its top (packaging/spdx-check.sh).
set -euo pipefail
packaging/spdx-check.sh
