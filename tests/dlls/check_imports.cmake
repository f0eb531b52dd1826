cmake_minimum_required(VERSION 3.25)
# korvane.exe imports only DLLs that Windows never looks for in the program's
# folder: its static imports are among STATIC_ALLOWED (KnownDLLs), its
# delay-loaded ones among DELAY_ALLOWED (KnownDLLs too, and loaded once the
# program has restricted the search to System32).
# Usage: cmake -DEXE=<korvane.exe> -DSYMBOLS=<korvane.debug> -DOBJDUMP=<objdump> -DNM=<nm>
#              -DSTATIC_ALLOWED=<dll;...> -DDELAY_ALLOWED=<dll;...> -P check_imports.cmake
foreach(input EXE SYMBOLS)
  if(NOT EXISTS "${${input}}")
    message(FATAL_ERROR "${${input}} does not exist")
  endif()
endforeach()
string(TOLOWER "${STATIC_ALLOWED}" STATIC_ALLOWED)
string(TOLOWER "${DELAY_ALLOWED}" DELAY_ALLOWED)

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# Up to count bytes from address (a virtual address) on, fewer where the
# section ends, as a string of hex digits (objdump -s prints an address, four
# groups of eight digits, then the text).
function(bytes_at address count out)
  math(EXPR stop "${address} + ${count}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR start "${address}" OUTPUT_FORMAT HEXADECIMAL)
  run(dump ${OBJDUMP} -s --start-address=${start} --stop-address=${stop} "${EXE}")
  string(REGEX MATCHALL "\n [0-9a-f]+ [0-9a-f ]+" lines "${dump}")
  set(hex "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n [0-9a-f]+ " "" line "${line}")
    string(SUBSTRING "${line}" 0 35 line)
    string(REPLACE " " "" line "${line}")
    string(APPEND hex "${line}")
  endforeach()
  if(hex STREQUAL "")
    message(FATAL_ERROR "could not read the bytes at ${start}:\n${dump}")
  endif()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../little_endian.cmake)

# Static imports: the import directory that the loader reads.
run(headers ${OBJDUMP} -p "${EXE}")
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${headers}")
set(static_imports "")
foreach(name IN LISTS names)
  string(REGEX REPLACE "^DLL Name: " "" name "${name}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND static_imports "${name}")
endforeach()
if(NOT static_imports)
  message(FATAL_ERROR "no imports found in ${EXE}:\n${headers}")
endif()

# Delay-loaded imports: MinGW's linker leaves the delay-import directory
# empty, so each descriptor is found by its symbol in the debug file, and its
# DLL's name read from the exe (second field: the name's address, relative to
# the image base).
string(REGEX MATCH "ImageBase[\t ]+([0-9a-fA-F]+)" _ "${headers}")
set(image_base "0x${CMAKE_MATCH_1}")
run(symbols ${NM} "${SYMBOLS}")
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] __DELAY_IMPORT_DESCRIPTOR_[^\n]*" descriptors "${symbols}")
set(delay_imports "")
foreach(descriptor IN LISTS descriptors)
  string(REGEX MATCH "^[0-9a-f]+" address "${descriptor}")
  bytes_at(0x${address} 8 fields)
  string(LENGTH "${fields}" length)
  if(length LESS 16)
    message(FATAL_ERROR "the delay-import descriptor at 0x${address} is cut short")
  endif()
  little_endian("${fields}" 4 4 name_rva)
  math(EXPR name_address "${image_base} + ${name_rva}")
  bytes_at(${name_address} 32 name_hex)
  set(name "")
  string(LENGTH "${name_hex}" length)
  math(EXPR last "${length} - 2")
  foreach(at RANGE 0 ${last} 2)
    string(SUBSTRING "${name_hex}" ${at} 2 byte)
    if(byte STREQUAL "00")
      break()
    endif()
    math(EXPR code "0x${byte}")
    string(ASCII ${code} char)
    string(APPEND name "${char}")
  endforeach()
  string(TOLOWER "${name}" name)
  if(NOT name MATCHES "^[a-z0-9_.-]+\\.dll$")
    message(FATAL_ERROR "the delay-import descriptor at 0x${address} names '${name}'")
  endif()
  list(APPEND delay_imports "${name}")
endforeach()

message(STATUS "static imports: ${static_imports}")
message(STATUS "delay-loaded imports: ${delay_imports}")
set(wrong "")
foreach(name IN LISTS static_imports)
  if(NOT name IN_LIST STATIC_ALLOWED)
    list(APPEND wrong "${name} (static import)")
  endif()
endforeach()
foreach(name IN LISTS delay_imports)
  if(NOT name IN_LIST DELAY_ALLOWED)
    list(APPEND wrong "${name} (delay-loaded)")
  endif()
endforeach()
if(wrong)
  string(REPLACE ";" ", " wrong "${wrong}")
  message(FATAL_ERROR "korvane.exe imports DLLs that Windows may take from the program's "
                      "folder: ${wrong}. Static imports may be ${STATIC_ALLOWED}; delay-loaded "
                      "ones ${DELAY_ALLOWED}; load any other from System32 at run time "
                      "(platform/system_libraries.h).")
endif()
