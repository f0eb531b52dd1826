#!/usr/bin/env bash
# The release files as dist leaves them: korvane.exe, the installer and the MSI
# package each carry a SHA-256 Authenticode signature that verifies against the
# test root, and against no other root; the zip carries the signed exe; and a
# file changed by one byte after signing no longer verifies. (The uninstaller
# is checked where it is written, in the installer's round trip.) And what dist
# says of them: a test signature called one, plainly, only when the signature
# verifies against the test root; dist/ cleared of files the build did not make.
# Usage: verify_release.sh <root.pem> <scratch folder> <korvane.exe> <setup.exe> <korvane.msi> <portable.zip>
set -euo pipefail
dist_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../packaging" && pwd)/dist.cmake"
root="$1" scratch="$2" exe="$3" installer="$4" msi="$5" zip="$(realpath "$6")"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

verifies() { osslsigncode verify -CAfile "$2" -in "$1" >"$scratch/verify.log" 2>&1; }

# A root of the same name that did not issue the certificate.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$scratch/other.key" -out "$scratch/other.pem" \
  -subj "/CN=Korvane throwaway test root (not for release)" \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# Flips one byte well inside what the signature covers: for the MSI package, in
# its embedded cabinet (the files); for the exes, halfway into the image.
tampered_copy() {
  local file="$1" copy="$2" offset
  cp "$file" "$copy"
  if [[ "$file" == *.msi ]]; then
    offset=$(grep -abo MSCF "$file" | head -n1 | cut -d: -f1)
    [ -n "$offset" ] || fail "no cabinet in $(basename "$file")"
    offset=$((offset + 4096))
  else
    offset=$(($(stat -c %s "$file") / 2))
  fi
  local byte
  byte=$(od -An -tu1 -j "$offset" -N1 "$copy" | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$copy" bs=1 seek="$offset" conv=notrunc status=none
  ! cmp -s "$file" "$copy" || fail "the copy of $(basename "$file") was not changed"
}

for file in "$exe" "$installer" "$msi"; do
  name="$(basename "$file")"
  echo "$name"
  verifies "$file" "$root" || fail "$name does not verify against the test root: $(cat "$scratch/verify.log")"
  grep -q 'Signature verification: ok' "$scratch/verify.log" || fail "$name: no verified signature"
  grep -q 'Message digest algorithm *: SHA256' "$scratch/verify.log" || fail "$name is not signed with SHA-256"
  if verifies "$file" "$scratch/other.pem"; then fail "$name verifies against a root that did not issue it"; fi
  tampered_copy "$file" "$scratch/tampered-$name"
  if verifies "$scratch/tampered-$name" "$root"; then fail "$name still verifies after a byte was changed"; fi
done

echo "what dist says"
# dist.cmake as the build runs it, on a copy of the release in a dist folder
# that also holds an earlier build's files.
dist_says() {
  local test_root="$1" dist="$scratch/dist"
  rm -rf "$dist" && mkdir -p "$dist/old"
  cp "$exe" "$installer" "$msi" "$zip" "$dist/"
  touch "$dist/korvane-1.9.0-setup.exe" "$dist/old/korvane-1.9.0.msi"
  cat >"$scratch/summary.cmake" <<SUMMARY
set(DIST_DIR [==[$dist]==])
set(DIST_FILES [==[$(basename "$exe");$(basename "$installer");$(basename "$msi");$(basename "$zip")]==])
set(SIGNING_NOTE [==[with signing.p12, SHA-256]==])
set(SIGNED_EXE [==[$dist/$(basename "$exe")]==])
set(OSSLSIGNCODE [==[$(command -v osslsigncode)]==])
set(TEST_ROOT [==[$test_root]==])
SUMMARY
  cmake -DSUMMARY="$scratch/summary.cmake" -P "$dist_script" >"$scratch/dist.log" 2>&1 ||
    fail "dist.cmake failed: $(cat "$scratch/dist.log")"
  [ "$(ls -A "$dist" | sort)" = "$(printf '%s\n' "$(basename "$exe")" "$(basename "$installer")" \
    "$(basename "$msi")" "$(basename "$zip")" | sort)" ] || fail "dist/ holds: $(ls -A "$dist")"
  grep -q 'removed korvane-1.9.0-setup.exe, which this build did not make' "$scratch/dist.log" &&
    grep -q 'removed old, which this build did not make' "$scratch/dist.log" ||
    fail "dist did not say what it removed: $(cat "$scratch/dist.log")"
  grep -q '^-- dist: .*signed by /CN=Korvane throwaway test signing (not for release), with signing.p12' \
    "$scratch/dist.log" || fail "dist did not say who signed: $(cat "$scratch/dist.log")"
}
dist_says "$root"
grep -q '^-- dist: TEST SIGNATURE: signed by' "$scratch/dist.log" &&
  grep -q 'this is not a release' <(tr -s ' \n' ' ' <"$scratch/dist.log") ||
  fail "dist did not call the test signature one: $(cat "$scratch/dist.log")"
# Told of a root that did not issue the certificate, as in a release tree
# where the tests' root is still named.
dist_says "$scratch/other.pem"
! grep -qi 'test signature' "$scratch/dist.log" || fail "dist called a signature from another root a test one"

echo "$(basename "$zip")"
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$zip")
cmp -s "$scratch/zip/korvane.exe" "$exe" || fail "the zip does not carry the signed korvane.exe"
echo "PASS"
