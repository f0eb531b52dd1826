# The dist target's last step: dist/ is left holding this build's release files
# alone (a file an earlier build left there, such as another version's or a
# package whose tool is gone, is removed), and what is in it is said: each
# file, and how it is signed. A signature that verifies against the tests'
# throwaway root is called a test signature, plainly.
# Usage: cmake -DSUMMARY=<dist-summary.cmake> -P dist.cmake
# SUMMARY is written by packaging/CMakeLists.txt: DIST_DIR, DIST_FILES (the
# names this build makes), SIGNING_NOTE, and when signing SIGNED_EXE,
# OSSLSIGNCODE and TEST_ROOT (empty outside the tests).
cmake_minimum_required(VERSION 3.25)
if(NOT SUMMARY)
  message(FATAL_ERROR "usage: cmake -DSUMMARY=<dist-summary.cmake> -P dist.cmake")
endif()
include("${SUMMARY}")

file(GLOB present LIST_DIRECTORIES true RELATIVE "${DIST_DIR}" "${DIST_DIR}/*")
foreach(name IN LISTS present)
  if(NOT name IN_LIST DIST_FILES)
    file(REMOVE_RECURSE "${DIST_DIR}/${name}")
    message(STATUS "dist: removed ${name}, which this build did not make")
  endif()
endforeach()
foreach(name IN LISTS DIST_FILES)
  file(SIZE "${DIST_DIR}/${name}" size)
  message(STATUS "dist: ${DIST_DIR}/${name} (${size} bytes)")
endforeach()

if(NOT SIGNED_EXE)
  message(STATUS "dist: ${SIGNING_NOTE}")
  return()
endif()

# Whose signature it is, as osslsigncode reads it back from the signed exe.
execute_process(COMMAND "${OSSLSIGNCODE}" verify -in "${SIGNED_EXE}" OUTPUT_VARIABLE report ERROR_QUIET)
set(signer "")
if(report MATCHES "Signer's certificate:[^S]*Signer #0:[ \t\r\n]*Subject: ([^\r\n]*)")
  set(signer " by ${CMAKE_MATCH_1}")
endif()
set(test_signature FALSE)
if(TEST_ROOT AND EXISTS "${TEST_ROOT}")
  execute_process(COMMAND "${OSSLSIGNCODE}" verify -CAfile "${TEST_ROOT}" -in "${SIGNED_EXE}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(test_signature TRUE)
  endif()
endif()
if(test_signature)
  message(STATUS "dist: TEST SIGNATURE: signed${signer}, ${SIGNING_NOTE}")
  message(NOTICE "dist: these files carry a TEST SIGNATURE, made with the throwaway certificate "
                 "scripts/test.sh makes in the build tree (its root: ${TEST_ROOT}). Nothing but the "
                 "tests trusts it: this is not a release. Build a release from a clean clone "
                 "(README.md, Releasing).")
else()
  message(STATUS "dist: signed${signer}, ${SIGNING_NOTE}")
endif()
