# Reading the little-endian numbers of a PE file from its bytes as hex text
# (file(READ ... HEX)); included by the checks of the shipped exe.

# The unsigned number of `bytes` bytes at byte `offset` of a hex string.
function(little_endian hex offset bytes out)
  set(value 0)
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()
