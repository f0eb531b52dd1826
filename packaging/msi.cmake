# Builds the MSI package from korvane.wxs with wixl, then writes the Russian
# text of Explorer's command in with msibuild: wixl stores every string in
# code page 1252, which has no Cyrillic, so the database is set to 1251 first.
# Signs the package when SIGNING names a signing configuration.
# Usage: cmake -DWIXL=<wixl> -DMSIBUILD=<msibuild> -DWXS=<korvane.wxs>
#              -DEXE=<korvane.exe> -DICON=<korvane.ico> -DVERSION=<x.y.z>
#              -DOUT=<korvane-x.y.z.msi> -DWORK=<scratch folder>
#              [-DSIGNING=<signing.cmake> -DSIGN_SCRIPT=<sign.cmake>] -P msi.cmake
foreach(required WIXL MSIBUILD WXS EXE ICON VERSION OUT WORK)
  if(NOT ${required})
    message(FATAL_ERROR "msi.cmake: ${required} is not given")
  endif()
endforeach()

# The upgrade code in korvane.wxs stays the same for every version; the product
# code is made from it and the version, so that one version always has the same
# product code (installed again, it repairs) and a new version a new one.
set(upgrade_code "5E5078F3-5963-4722-92A3-D35631CA3234")
string(UUID product_code NAMESPACE ${upgrade_code} NAME "Korvane ${VERSION}" TYPE SHA1 UPPER)

# wixl takes the files' paths relative to where it runs.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${EXE}" "${WORK}/korvane.exe")
file(COPY_FILE "${ICON}" "${WORK}/korvane.ico")
set(msi "${WORK}/korvane.msi")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGV0} failed (${result}):\n${output}")
  endif()
endfunction()

run("${WIXL}" -a x64 -D "Version=${VERSION}" -D "ProductCode=${product_code}" -D Exe=korvane.exe
    -D Icon=korvane.ico -o "${msi}" "${WXS}")

file(WRITE "${WORK}/_ForceCodepage.idt" "\r\n\r\n1251\t_ForceCodepage\r\n")
run("${MSIBUILD}" "${msi}" -i "${WORK}/_ForceCodepage.idt")
set(verb_key [[Software\Classes\Directory\shell\Korvane.MakeDrive]])
run("${MSIBUILD}" "${msi}" -q
    "UPDATE `Registry` SET `Value` = 'Сделать диском...' WHERE `Key` = '${verb_key}' AND `Name` = 'MUIVerb'")

if(SIGNING)
  get_filename_component(name "${OUT}" NAME)
  run("${CMAKE_COMMAND}" "-DSIGNING=${SIGNING}" "-DFILE=${msi}" "-DLABEL=${name}" -P "${SIGN_SCRIPT}")
  message(STATUS "signed ${name}")
endif()
file(RENAME "${msi}" "${OUT}")
