#!/usr/bin/env bash
# Makes a throwaway code-signing certificate for the tests, in the build tree:
# a root (root.pem) and a code-signing certificate issued by it, with its key
# in signing.p12 under a random password kept in the file `password`. Nothing
# of it is trusted anywhere but by the tests, which verify against root.pem.
# An existing set is kept while it is valid for another week, so that what the
# build signed with it still verifies.
# Usage: make_test_certificate.sh <folder>
set -euo pipefail
dir="$1"
mkdir -p "$dir"
cd "$dir"

if [ -f root.pem ] && [ -f signing.pem ] && [ -f signing.p12 ] && [ -f password ] &&
  openssl x509 -in signing.pem -noout -checkend 604800 >/dev/null 2>&1; then
  exit 0
fi
rm -f root.pem root.key signing.pem signing.key signing.csr signing.p12 password ./*.srl
umask 077

openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 60 -keyout root.key -out root.pem \
  -subj "/CN=Korvane throwaway test root (not for release)" \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -sha256 -keyout signing.key -out signing.csr \
  -subj "/CN=Korvane throwaway test signing (not for release)" 2>/dev/null
openssl x509 -req -sha256 -days 60 -in signing.csr -CA root.pem -CAkey root.key -CAcreateserial \
  -out signing.pem -extfile <(printf '%s\n' 'basicConstraints=critical,CA:false' \
    'keyUsage=critical,digitalSignature' 'extendedKeyUsage=codeSigning') 2>/dev/null
# The password is random and lives only in its file.
head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' >password
openssl pkcs12 -export -inkey signing.key -in signing.pem -certfile root.pem -out signing.p12 \
  -passout file:password
rm -f signing.csr ./*.srl
