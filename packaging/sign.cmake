# Signs one file in place with osslsigncode: Authenticode, SHA-256, and an
# RFC 3161 timestamp when a server is configured. Works for korvane.exe, the
# installer, its uninstaller and the MSI package alike.
# Usage: cmake -DSIGNING=<signing.cmake> -DFILE=<file> [-DLABEL=<name to report>] -P sign.cmake
# SIGNING is written by packaging/CMakeLists.txt from the cache. The password
# or PIN is read by osslsigncode from its file: it is never on a command line
# and never printed.
if(NOT SIGNING OR NOT FILE)
  message(FATAL_ERROR "usage: cmake -DSIGNING=<signing.cmake> -DFILE=<file> -P sign.cmake")
endif()
include("${SIGNING}")
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "nothing to sign: ${FILE} does not exist")
endif()

# Values go into a CMake list: a ';' in one (a PKCS#11 URI has several) must
# stay inside its argument.
macro(add_option option value)
  string(REPLACE ";" "\\;" escaped "${value}")
  list(APPEND args ${option} "${escaped}")
endmacro()
set(args sign -h sha256 -n Korvane)
add_option(-i "${KORVANE_SIGN_URL}")
if(KORVANE_SIGN_PKCS12)
  add_option(-pkcs12 "${KORVANE_SIGN_PKCS12}")
else()
  if(KORVANE_SIGN_PKCS11_ENGINE)
    add_option(-pkcs11engine "${KORVANE_SIGN_PKCS11_ENGINE}")
  endif()
  add_option(-pkcs11module "${KORVANE_SIGN_PKCS11_MODULE}")
  if(KORVANE_SIGN_CERTS)
    add_option(-certs "${KORVANE_SIGN_CERTS}")
  else()
    add_option(-pkcs11cert "${KORVANE_SIGN_PKCS11_CERT}")
  endif()
  add_option(-key "${KORVANE_SIGN_PKCS11_KEY}")
endif()
if(KORVANE_SIGN_PASSWORD_FILE)
  add_option(-readpass "${KORVANE_SIGN_PASSWORD_FILE}")
endif()
if(KORVANE_SIGN_TIMESTAMP_URL)
  add_option(-ts "${KORVANE_SIGN_TIMESTAMP_URL}")
endif()

# osslsigncode writes a new file; the signed one replaces the original only
# when signing succeeded, so a failed run leaves nothing half-signed behind.
# Nothing to read from: a token that wants a PIN typed in fails the build
# instead of waiting for it.
if(CMAKE_HOST_WIN32)
  set(no_input NUL)
else()
  set(no_input /dev/null)
endif()
set(signed "${FILE}.signing")
file(REMOVE "${signed}")
execute_process(
  COMMAND "${KORVANE_OSSLSIGNCODE}" ${args} -in "${FILE}" -out "${signed}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  INPUT_FILE ${no_input})
if(NOT result EQUAL 0 OR NOT EXISTS "${signed}")
  file(REMOVE "${signed}")
  message(FATAL_ERROR "signing ${FILE} failed (osslsigncode: ${result}):\n${output}")
endif()
file(RENAME "${signed}" "${FILE}")
if(NOT LABEL)
  get_filename_component(LABEL "${FILE}" NAME)
endif()
message(STATUS "signed ${LABEL}")
