#!/usr/bin/env bash
# Builds Tarnix, installs the plug-ins and the standalone app for this user,
# and renders the built-in demo through the plug-in.
# Usage: scripts/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/build.sh" "$build"

artefacts="$build/Tarnix_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
clap_dir="$HOME/.clap"
bin_dir="$HOME/.local/bin"
mkdir -p "$vst3_dir" "$lv2_dir" "$clap_dir" "$bin_dir"

# Replace whole bundles so no stale file of an older build stays behind.
rm -rf "$vst3_dir/Tarnix.vst3" "$lv2_dir/Tarnix.lv2"
cp -R "$artefacts/VST3/Tarnix.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Tarnix.lv2" "$lv2_dir/"
install -m 755 "$artefacts/CLAP/Tarnix.clap" "$clap_dir/Tarnix.clap"
# The app's command is lower case, as in the packages; an earlier run.sh named it Tarnix.
rm -f "$bin_dir/Tarnix"
install -m 755 "$artefacts/Standalone/Tarnix" "$bin_dir/tarnix"
install -m 755 "$build/tools/render/tarnix-render" "$bin_dir/tarnix-render"

# The factory presets go where VST3 hosts look for user presets on Linux. The
# folder may hold the user's own presets too, so only ours are replaced.
vst3_presets="$vst3_dir/presets/Kestro/Tarnix"
mkdir -p "$vst3_presets"
cp "$build/presets/VST3/"*.vstpreset "$vst3_presets/"
preset_count=$(ls "$build/presets/VST3/"*.vstpreset | wc -l)

echo
echo "Installed:"
echo "  VST3        $vst3_dir/Tarnix.vst3"
echo "  LV2         $lv2_dir/Tarnix.lv2"
echo "  CLAP        $clap_dir/Tarnix.clap"
echo "  Presets     $preset_count factory presets: $vst3_presets (VST3),"
echo "              and inside the LV2 bundle (listed in its manifest.ttl)"
echo "  Standalone  $bin_dir/tarnix"
echo "  Renderer    $bin_dir/tarnix-render"

# The main job: the built-in demo through the plug-in's own processor.
demo="$root/tarnix-demo.wav"
echo
"$build/tools/render/tarnix-render" --demo "$demo" --force
echo
echo "Rendered demo: $demo"
echo "Render your own files with: tarnix-render IN OUT [--set NAME=VALUE ...]  (tarnix-render --help)"

# With a display, open the standalone app as well (TARNIX_NO_STANDALONE=1 skips it).
if [ -n "${DISPLAY:-}" ] && [ -z "${TARNIX_NO_STANDALONE:-}" ]; then
  nohup "$bin_dir/tarnix" >/dev/null 2>&1 &
  echo "Started the standalone app (pid $!)."
fi
