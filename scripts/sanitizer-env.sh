# Sourced by sanitize.sh and fuzz.sh: configuring a sanitizer build, how the
# sanitizers report, and which of JUCE's own reports they leave out
# (tests/sanitizers/*.supp, each with its reason).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
supp="$root/tests/sanitizers"
symbolizer="$(command -v llvm-symbolizer-19 || echo /usr/lib/llvm-19/bin/llvm-symbolizer)"
export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:external_symbolizer_path=$symbolizer"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp:external_symbolizer_path=$symbolizer"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:external_symbolizer_path=$symbolizer"

# configure_sanitized asan|tsan|rtsan BUILD_DIR
# ASan and TSan builds use clang 19 at -O1 (quicker to build, reports closer to
# the source). The RTSan build is the Release build as scripts/test.sh makes it
# (same compiler and flags, so ccache serves its objects) with only the RTSan
# runtime linked into its test.
configure_sanitized() {
  local mode="$1" build="$2" options=()
  case "$mode" in
    asan)  options=(-DTARNIX_SANITIZE=address,undefined -DTARNIX_FUZZ=ON) ;;
    tsan)  options=(-DTARNIX_SANITIZE=thread) ;;
    rtsan) options=(-DTARNIX_SANITIZE=realtime -DCMAKE_BUILD_TYPE=Release) ;;
  esac
  if [ "$mode" != rtsan ]; then
    options+=(-DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo
              "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG")
  fi
  local generator=()
  if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$root" -B "$build" "${generator[@]}" -DTARNIX_BUILD_BENCHMARKS=OFF "${options[@]}"
}
