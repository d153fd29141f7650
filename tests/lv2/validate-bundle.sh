#!/bin/sh
# Validates every Turtle file of the LV2 bundle against the LV2 standard's own
# vocabularies with lv2-dev's lv2_validate (sord_validate over their bundles).
# Usage: validate-bundle.sh BUNDLE   Exit 77 (skipped) when the tool is missing.
set -eu
bundle="$1"
if ! command -v lv2_validate >/dev/null || ! command -v sord_validate >/dev/null; then
  echo "lv2_validate or sord_validate is not installed (packages lv2-dev, sordi): skipped"
  exit 77
fi
set -- "$bundle"/*.ttl
[ -f "$1" ] || { echo "no .ttl files in $bundle" >&2; exit 1; }
# It reports errors with a non-zero status; warnings are printed and pass.
lv2_validate "$@"
