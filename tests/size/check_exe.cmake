# The shipped korvane.exe stays a small download: at most LIMIT bytes up to
# its Authenticode signature, and no symbol table in it (the symbols live in
# korvane.debug beside the build). The signature is left out of the count
# because it is not the program's: a release's certificate chain and timestamp
# add 8 to 12 KB, the tests' throwaway certificate less.
# Usage: cmake -DEXE=<korvane.exe> -DLIMIT=<bytes> -P check_exe.cmake
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "${EXE} does not exist")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../little_endian.cmake)

# Reads a little-endian unsigned number of `bytes` bytes at `offset` of the exe.
function(read_le offset bytes out)
  file(READ "${EXE}" hex OFFSET ${offset} LIMIT ${bytes} HEX)
  little_endian("${hex}" 0 ${bytes} value)
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# The PE file's COFF header: "PE\0\0" at e_lfanew, then the symbol count at +16
# and the optional header at +24.
read_le(60 4 pe_header)
file(READ "${EXE}" signature OFFSET ${pe_header} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
  message(FATAL_ERROR "${EXE} is not a PE file")
endif()

# The certificate table (data directory 4: its file offset and size) is
# appended at the end of the file, padded to 8 bytes, and holds the signature.
math(EXPR optional_header "${pe_header} + 24")
read_le(${optional_header} 2 magic)
if(magic EQUAL 0x20b)
  math(EXPR certificate_entry "${optional_header} + 112 + 4 * 8")
elseif(magic EQUAL 0x10b)
  math(EXPR certificate_entry "${optional_header} + 96 + 4 * 8")
else()
  message(FATAL_ERROR "${EXE}: unknown optional header ${magic}")
endif()
read_le(${certificate_entry} 4 certificate_offset)
math(EXPR certificate_size_at "${certificate_entry} + 4")
read_le(${certificate_size_at} 4 certificate_size)

file(SIZE "${EXE}" size)
if(certificate_size EQUAL 0)
  set(measured ${size})
  set(signed "unsigned")
else()
  math(EXPR certificate_end "${certificate_offset} + ${certificate_size}")
  if(NOT certificate_end EQUAL size)
    message(FATAL_ERROR "${EXE}: the certificate table (${certificate_offset} + ${certificate_size} bytes) "
                        "does not end the ${size}-byte file")
  endif()
  set(measured ${certificate_offset})
  math(EXPR signature_bytes "${size} - ${measured}")
  set(signed "signed: ${size} bytes with its ${signature_bytes}-byte signature")
endif()
math(EXPR kib "${measured} / 1024")
math(EXPR limit_kib "${LIMIT} / 1024")
message(STATUS "${EXE}: ${measured} bytes (${kib} KiB) before any signature (${signed}), "
               "limit ${LIMIT} bytes (${limit_kib} KiB)")
if(measured GREATER LIMIT)
  message(FATAL_ERROR "korvane.exe is ${measured} bytes before its signature, over the limit of ${LIMIT}: "
                      "look at what is linked in (a map file, nm --size-sort)")
endif()

math(EXPR symbol_count_at "${pe_header} + 16")
read_le(${symbol_count_at} 4 symbols)
if(NOT symbols EQUAL 0)
  message(FATAL_ERROR "korvane.exe carries ${symbols} symbols: the shipped exe must be stripped")
endif()
