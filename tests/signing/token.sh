#!/usr/bin/env bash
# Signing through a PKCS#11 token, as with a hardware token or a cloud key
# store: SoftHSM stands in for the token. The throwaway key and certificate
# are put on a token made in the build tree, and korvane.exe is signed by the
# build's own signing script with the key and certificate named by PKCS#11
# URIs and the PIN read from a file. The signature must verify against the
# test root; a wrong PIN must fail and leave the file as it was.
# Usage: token.sh <test-signing folder> <sign.cmake> <osslsigncode> <unsigned korvane.exe> <scratch folder>
set -euo pipefail
signing="$1" sign_script="$2" osslsigncode="$3" exe="$4" scratch="$5"
fail() { echo "FAIL: $*" >&2; exit 1; }
module=/usr/lib/softhsm/libsofthsm2.so
[ -f "$module" ] || fail "SoftHSM (Debian package softhsm2) is not installed"
rm -rf "$scratch" && mkdir -p "$scratch/tokens"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

export SOFTHSM2_CONF="$scratch/softhsm2.conf"
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$scratch" >"$SOFTHSM2_CONF"
(umask 077 && head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' >pin)
pin="$(cat pin)"
# Setting up the throwaway token takes the PIN on the command line; the build
# itself only ever gets the file.
softhsm2-util --init-token --free --label korvane-test --so-pin "$pin-so" --pin "$pin" >/dev/null
openssl pkcs8 -topk8 -nocrypt -in "$signing/signing.key" -out key.p8
softhsm2-util --import key.p8 --token korvane-test --label signing --id 01 --pin "$pin" >/dev/null
rm -f key.p8
openssl x509 -in "$signing/signing.pem" -outform der -out signing.der
pkcs11-tool --module "$module" --token-label korvane-test --login --pin "$pin" \
  --write-object signing.der --type cert --id 01 --label signing >/dev/null 2>&1 ||
  fail "the certificate could not be put on the token"

# The settings the build writes for a token (packaging/CMakeLists.txt).
settings() {
  cat <<SETTINGS
set(KORVANE_OSSLSIGNCODE [==[$osslsigncode]==])
set(KORVANE_SIGN_URL [==[https://korvane.example.org/]==])
set(KORVANE_SIGN_PKCS11_MODULE [==[$module]==])
set(KORVANE_SIGN_PKCS11_KEY [==[pkcs11:token=korvane-test;object=signing;type=private]==])
set(KORVANE_SIGN_PKCS11_CERT [==[pkcs11:token=korvane-test;object=signing;type=cert]==])
set(KORVANE_SIGN_PASSWORD_FILE [==[$1]==])
SETTINGS
}

echo "a wrong PIN"
echo wrong-pin >wrong-pin
settings "$scratch/wrong-pin" >wrong.cmake
cp "$exe" wrong.exe
if cmake -DSIGNING=wrong.cmake -DFILE="$scratch/wrong.exe" -P "$sign_script" >wrong.log 2>&1; then
  fail "signed with a wrong PIN"
fi
grep -q 'Login failed' wrong.log || fail "refused for another reason than the PIN: $(cat wrong.log)"
cmp -s wrong.exe "$exe" || fail "a failed signing changed the file"
[ ! -e wrong.exe.signing ] || fail "a failed signing left a half-signed file"

echo "signing with the token"
settings "$scratch/pin" >token.cmake
cp "$exe" korvane.exe
cmake -DSIGNING=token.cmake -DFILE="$scratch/korvane.exe" -P "$sign_script" >sign.log 2>&1 ||
  fail "signing with the token failed: $(cat sign.log)"
osslsigncode verify -CAfile "$signing/root.pem" -in korvane.exe >verify.log 2>&1 ||
  fail "the token's signature does not verify: $(cat verify.log)"
grep -q 'Subject: /CN=Korvane throwaway test signing' verify.log || fail "signed with another certificate"
if grep -qF -- "$pin" sign.log; then fail "signing printed the PIN"; fi
echo "PASS"
