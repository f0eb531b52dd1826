#!/usr/bin/env bash
# A PIN or password given inside a signing setting (a PKCS#11 URI's pin-value
# or pin-source, a timestamp URL's user:password@) is refused at configure
# time, saying how to give it instead, and reaches neither what configure
# prints, the cache, the build's files and rules, nor a command line of the
# build. Given the way it is asked for (the PIN in a file, the URIs and URL
# without secrets), configure goes ahead and says which token and object it
# signs with, nothing more of the URI, and osslsigncode's command line names
# the PIN's file only.
# A tree of its own is configured in the scratch folder (cross build, tests
# off); no signing setting of the build tree that runs the test is touched.
# Usage: refused_secrets.sh <source folder> <toolchain file> <libjpeg-turbo CMake folder> <scratch folder>
set -euo pipefail
source_dir="$1" toolchain="$2" jpeg_dir="$3" scratch="$4"
fail() { echo "FAIL: $*" >&2; exit 1; }
module=/usr/lib/softhsm/libsofthsm2.so
[ -f "$module" ] || fail "SoftHSM (Debian package softhsm2) is not installed"
rm -rf "$scratch" && mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/tree"
pin="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
[ "${#pin}" -ge 16 ] || fail "the test PIN is too short to look for"

echo "a tree configured without signing"
cmake -S "$source_dir" -B "$tree" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -Dlibjpeg-turbo_DIR="$jpeg_dir" -DKORVANE_BUILD_TESTS=OFF >"$scratch/first.log" 2>&1 ||
  fail "configuring the tree failed: $(tail -n 20 "$scratch/first.log")"

# Every file of the tree that holds the PIN, one a line.
files_holding_pin() { grep -rlF -- "$pin" "$tree" || true; }
key_uri='pkcs11:token=korvane-test;object=signing;type=private'
cert_uri='pkcs11:token=korvane-test;object=signing;type=cert'

# Setting refused | the value given | what the refusal must say
cases=(
  "KORVANE_SIGN_PKCS11_KEY|$key_uri?pin-value=$pin|KORVANE_SIGN_PASSWORD_FILE"
  "KORVANE_SIGN_PKCS11_KEY|$key_uri;pin-value=$pin|KORVANE_SIGN_PASSWORD_FILE"
  "KORVANE_SIGN_PKCS11_KEY|$key_uri?PIN-VALUE=$pin|KORVANE_SIGN_PASSWORD_FILE"
  "KORVANE_SIGN_PKCS11_KEY|$key_uri?module-name=softhsm2&pin-source=file:/run/$pin|KORVANE_SIGN_PASSWORD_FILE"
  "KORVANE_SIGN_PKCS11_CERT|$cert_uri?pin-value=$pin|KORVANE_SIGN_PASSWORD_FILE"
  "KORVANE_SIGN_TIMESTAMP_URL|http://signer:$pin@timestamp.example.org/|forwarding proxy"
  "KORVANE_SIGN_TIMESTAMP_URL|https://$pin@timestamp.example.org:8443/tsa|forwarding proxy"
)
for case in "${cases[@]}"; do
  IFS='|' read -r variable value advice <<<"$case"
  echo "refused: $variable with ${value//$pin/<PIN>}"
  settings=(-DKORVANE_SIGN_PKCS11_MODULE="$module" -DKORVANE_SIGN_PKCS11_KEY="$key_uri"
    -DKORVANE_SIGN_PKCS11_CERT="$cert_uri" -DKORVANE_SIGN_TIMESTAMP_URL=http://timestamp.example.org/)
  settings+=("-D$variable=$value")
  if cmake "${settings[@]}" "$tree" >"$scratch/configure.log" 2>&1; then
    fail "configure took $variable with the secret in it"
  fi
  grep -q "$variable carries" "$scratch/configure.log" || fail "refused for another reason: $(cat "$scratch/configure.log")"
  grep -qF "$advice" <(tr -s ' \n' ' ' <"$scratch/configure.log") ||
    fail "the refusal does not say how to give it instead ($advice): $(cat "$scratch/configure.log")"
  ! grep -qF -- "$pin" "$scratch/configure.log" || fail "configure printed the secret"
  found="$(files_holding_pin)"
  [ -z "$found" ] || fail "the secret is written in: $found"
  grep -qx "$variable:[A-Z]*=" "$tree/CMakeCache.txt" || fail "$variable was not emptied in the cache"
done

echo "the PIN in its file, the URIs and the timestamp server without secrets"
(umask 077 && printf '%s\n' "$pin" >"$scratch/token.pin")
# Stands in for osslsigncode: writes down its command line and copies the file.
cat >"$scratch/osslsigncode" <<'TOOL'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$(dirname "$0")/command-line"
while [ $# -gt 0 ]; do
  case "$1" in -in) in="$2"; shift ;; -out) out="$2"; shift ;; esac
  shift
done
cp "$in" "$out"
TOOL
chmod +x "$scratch/osslsigncode"
cmake -DKORVANE_OSSLSIGNCODE="$scratch/osslsigncode" -DKORVANE_SIGN_PKCS11_MODULE="$module" \
  -DKORVANE_SIGN_PKCS11_KEY="$key_uri" -DKORVANE_SIGN_PKCS11_CERT="$cert_uri" \
  -DKORVANE_SIGN_PASSWORD_FILE="$scratch/token.pin" \
  -DKORVANE_SIGN_TIMESTAMP_URL="http://timestamp.example.org:8080/tsa?policy=1" "$tree" >"$scratch/configure.log" 2>&1 ||
  fail "configure refused settings without secrets: $(cat "$scratch/configure.log")"
note="Release files: signed with the key (object signing, token korvane-test) on the PKCS#11 token, SHA-256, timestamped by http://timestamp.example.org:8080"
grep -qxF -- "-- $note" "$scratch/configure.log" || fail "configure did not say: $note: $(cat "$scratch/configure.log")"
! grep -q 'type=private\|policy=1' "$scratch/configure.log" || fail "configure printed more of the URIs"
grep -qF 'pkcs11:token=korvane-test;object=signing;type=private' "$tree/CMakeCache.txt" || fail "the key was not kept"
echo unsigned >"$scratch/file.exe"
cmake -DSIGNING="$tree/packaging/signing.cmake" -DFILE="$scratch/file.exe" \
  -P "$source_dir/packaging/sign.cmake" >"$scratch/sign.log" 2>&1 || fail "signing failed: $(cat "$scratch/sign.log")"
grep -qxF -- "$scratch/token.pin" "$scratch/command-line" || fail "osslsigncode was not given the PIN's file"
grep -qxF -- -readpass "$scratch/command-line" || fail "osslsigncode was not told to read the PIN from its file"
! grep -qF -- "$pin" "$scratch/command-line" "$scratch/sign.log" "$scratch/configure.log" ||
  fail "the PIN is on osslsigncode's command line or in what was printed"
found="$(files_holding_pin)"
[ -z "$found" ] || fail "the PIN is written in: $found"
echo "PASS"
