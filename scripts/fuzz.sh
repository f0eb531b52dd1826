#!/usr/bin/env bash
# Runs every fuzz target of the core for as long as asked, one after another:
#   bash scripts/fuzz.sh SECONDS_PER_TARGET
# Each target's corpus grows in build/fuzz/TARGET/corpus (kept from run to run,
# seeded from tests/fuzz/corpus/TARGET); an input that breaks a property or
# faults is kept in build/fuzz/TARGET/artifacts, the run's output in
# build/fuzz/TARGET/log.txt. Exits non-zero when any target found something.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$KORVANE_ROOT"

seconds="${1:?usage: bash scripts/fuzz.sh SECONDS_PER_TARGET}"
ensure_packages "${SANITIZE_PACKAGES[@]}"

say "sanitize build (clang, libFuzzer)"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize

status=0
for source in tests/fuzz/*_fuzz.cpp; do
  target="$(basename "$source" _fuzz.cpp)"
  say "fuzzing $target for $seconds s"
  bash tests/fuzz/run_target.sh "build/sanitize/tests/fuzz/${target}_fuzz" \
    "tests/fuzz/corpus/$target" "build/fuzz/$target" "$seconds" || status=1
done

say "corpora and findings in $KORVANE_ROOT/build/fuzz/TARGET/{corpus,artifacts}"
echo "An input found replays with build/sanitize/tests/fuzz/TARGET_fuzz FILE;"
echo "a new seed worth keeping is copied to tests/fuzz/corpus/TARGET."
exit "$status"
