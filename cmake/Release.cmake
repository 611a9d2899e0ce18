# Release.cmake - the zip a simulator user installs from, in CMake's script
# mode (make release; the release test builds it the same way):
#   cmake -DMODULES=<folder of the delivered .gau> -DOUTPUT=<file.zip>
#         -DNAME=<name> -DVERSION=<version> -P cmake/Release.cmake
# The zip holds Gauges/ with the six .gau, README.txt (the version filled
# in, Windows line ends), the example panel.cfg (Windows line ends) and
# LICENSE. The same sources give the same bytes: every entry is listed in a
# fixed order, with one fixed date and fixed permissions, so neither the
# hour, the builder nor the umask gets in.
cmake_minimum_required(VERSION 3.25)
foreach(var MODULES OUTPUT NAME VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Release.cmake: -D${var}=... is required")
  endif()
endforeach()
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The delivered names, from the one list of gauges, in its order.
set(delivered)
macro(gauge target)
  cmake_parse_arguments(g "" "OUTPUT" "" ${ARGN})
  list(APPEND delivered ${g_OUTPUT}.gau)
endmacro()
include(${source_dir}/cmake/gauges.cmake)

# The folder the zip is made from, beside the zip and emptied first, so that
# a file left from an earlier release never slips in.
get_filename_component(output "${OUTPUT}" ABSOLUTE)
get_filename_component(output_dir "${output}" DIRECTORY)
set(stage "${output_dir}/${NAME}-${VERSION}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/Gauges")

set(entries)
foreach(file IN LISTS delivered)
  if(NOT EXISTS "${MODULES}/${file}")
    message(FATAL_ERROR "Release.cmake: ${MODULES}/${file} is missing; build the modules first (make)")
  endif()
  file(COPY_FILE "${MODULES}/${file}" "${stage}/Gauges/${file}")
  list(APPEND entries Gauges/${file})
endforeach()

set(GAUGES_VERSION ${VERSION})
configure_file(${source_dir}/release/README.txt.in "${stage}/README.txt" @ONLY NEWLINE_STYLE CRLF)
configure_file(${source_dir}/release/panel.cfg "${stage}/panel.cfg" @ONLY NEWLINE_STYLE CRLF)
file(COPY_FILE ${source_dir}/LICENSE "${stage}/LICENSE")
list(APPEND entries README.txt panel.cfg LICENSE)

# Fixed permissions: the umask of whoever builds must not reach the zip.
file(CHMOD_RECURSE "${stage}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Info-ZIP's zip, not CMake's own archive writer: that one (CMake 3.25)
# records each file's access and change times, which no build can fix.
# -X leaves out the extra fields (those times, the builder's user and
# group), -D the folders' own entries; the one date every entry carries is
# the version's, not the build's, read in UTC whatever the builder's zone.
set(release_date "2026-12-15 00:00:00")
find_program(zip_program zip)
if(NOT zip_program)
  message(FATAL_ERROR "Release.cmake: zip is missing (scripts/install-deps.sh installs it)")
endif()
file(REMOVE "${output}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -d "${release_date}" ${entries}
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE touched)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${zip_program} -q -X -D "${output}" ${entries}
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE zipped)
if(NOT touched EQUAL 0 OR NOT zipped EQUAL 0)
  message(FATAL_ERROR "Release.cmake: ${output} could not be written")
endif()
file(REMOVE_RECURSE "${stage}")
message(STATUS "release: ${output}")
