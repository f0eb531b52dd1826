# The shipped korvane.exe stays a small download: at most LIMIT bytes, and no
# symbol table in it (the symbols live in korvane.debug beside the build).
# Usage: cmake -DEXE=<korvane.exe> -DLIMIT=<bytes> -P check_exe.cmake
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "${EXE} does not exist")
endif()
file(SIZE "${EXE}" size)
math(EXPR kib "${size} / 1024")
math(EXPR limit_kib "${LIMIT} / 1024")
message(STATUS "${EXE}: ${size} bytes (${kib} KiB), limit ${LIMIT} bytes (${limit_kib} KiB)")
if(size GREATER LIMIT)
  message(FATAL_ERROR "korvane.exe is ${size} bytes, over the limit of ${LIMIT}: "
                      "look at what is linked in (a map file, nm --size-sort)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../little_endian.cmake)

# Reads a little-endian unsigned number of `bytes` bytes at `offset` of the exe.
function(read_le offset bytes out)
  file(READ "${EXE}" hex OFFSET ${offset} LIMIT ${bytes} HEX)
  little_endian("${hex}" 0 ${bytes} value)
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# The PE file's COFF header: "PE\0\0" at e_lfanew, then the symbol count at +16.
read_le(60 4 pe_header)
file(READ "${EXE}" signature OFFSET ${pe_header} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
  message(FATAL_ERROR "${EXE} is not a PE file")
endif()
math(EXPR symbol_count_at "${pe_header} + 16")
read_le(${symbol_count_at} 4 symbols)
if(NOT symbols EQUAL 0)
  message(FATAL_ERROR "korvane.exe carries ${symbols} symbols: the shipped exe must be stripped")
endif()
