#!/usr/bin/env bash
# A timestamp server given to the build is used: korvane.exe signed by the
# build's signing script with KORVANE_SIGN_TIMESTAMP_URL set carries an RFC 3161
# timestamp from it, which verifies against the test root. A timestamp server
# that does not answer fails the signing instead of leaving the file
# untimestamped. The server is a throwaway authority on loopback.
# Usage: timestamp.sh <test-signing folder> <sign.cmake> <osslsigncode> <unsigned korvane.exe> <scratch folder>
set -euo pipefail
signing="$1" sign_script="$2" osslsigncode="$3" exe="$4" scratch="$5"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"

# The authority's certificate, issued by the test root for timestamping only.
openssl req -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.csr -subj "/CN=Korvane throwaway test TSA" 2>/dev/null
openssl x509 -req -sha256 -days 2 -in tsa.csr -CA "$signing/root.pem" -CAkey "$signing/root.key" \
  -set_serial 0x$(openssl rand -hex 8) -out tsa.pem \
  -extfile <(printf '%s\n' 'basicConstraints=critical,CA:false' 'keyUsage=critical,digitalSignature' \
    'extendedKeyUsage=critical,timeStamping') 2>/dev/null
cat >tsa.cnf <<CONF
[ tsa ]
default_tsa = korvane_test_tsa
[ korvane_test_tsa ]
serial = $scratch/tsa-serial
crypto_device = builtin
signer_cert = $scratch/tsa.pem
certs = $signing/root.pem
signer_key = $scratch/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CONF
echo 01 >tsa-serial
: >answered

python3 "$here/timestamp_server.py" "$scratch/tsa.cnf" "$scratch/port" "$scratch/answered" &
server=$!
for _ in $(seq 1 100); do [ -s port ] && break; kill -0 "$server" 2>/dev/null || fail "the server ended"; sleep 0.1; done
[ -s port ] || fail "the timestamp server did not start"
url="http://127.0.0.1:$(cat port)/"

settings() {
  cat <<SETTINGS
set(KORVANE_OSSLSIGNCODE [==[$osslsigncode]==])
set(KORVANE_SIGN_URL [==[https://korvane.example.org/]==])
set(KORVANE_SIGN_PKCS12 [==[$signing/signing.p12]==])
set(KORVANE_SIGN_PASSWORD_FILE [==[$signing/password]==])
set(KORVANE_SIGN_TIMESTAMP_URL [==[$1]==])
SETTINGS
}

echo "timestamped by the server"
settings "$url" >stamped.cmake
cp "$exe" korvane.exe
cmake -DSIGNING=stamped.cmake -DFILE="$scratch/korvane.exe" -P "$sign_script" >sign.log 2>&1 ||
  fail "signing with a timestamp failed: $(cat sign.log)"
[ "$(wc -l <answered)" -ge 1 ] || fail "the timestamp server was never asked"
osslsigncode verify -CAfile "$signing/root.pem" -TSA-CAfile "$signing/root.pem" -in korvane.exe >verify.log 2>&1 ||
  fail "the timestamped file does not verify: $(cat verify.log)"
grep -q 'Timestamp Server Signature verification: ok' verify.log ||
  fail "no verified timestamp: $(cat verify.log)"

echo "a server that does not answer"
kill "$server"; wait "$server" 2>/dev/null || true; server=""
settings "$url" >gone.cmake
cp "$exe" gone.exe
if cmake -DSIGNING=gone.cmake -DFILE="$scratch/gone.exe" -P "$sign_script" >gone.log 2>&1; then
  fail "signed without the timestamp it was asked for"
fi
cmp -s gone.exe "$exe" || fail "a failed signing changed the file"
echo "PASS"
