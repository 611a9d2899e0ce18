# gauge_module(<target> OUTPUT <delivered file name without .gau> FOLDER <folder>
#              SOURCES <files...> RC <file.rc> [IMPORTS <win32 libs...>] [SOUND_LAYER])
# Called for each entry of cmake/gauges.cmake; sources and .rc are in FOLDER.
#
# win32: a PE32 DLL named <OUTPUT>.gau that links no C or C++ runtime: our own
# entry point, exports exactly Linkage and ImportTable (through a generated
# .def that also sets the export directory's DLL name), resources from the .rc.
# native: a shared library <OUTPUT>.so with the same records, its resources
# embedded from the same .rc by rcembed, linked to the stand-in platform,
# its stores hooked for the write watch where GAUGE_STORE_HOOKS says so.
function(gauge_module target)
  cmake_parse_arguments(G "SOUND_LAYER" "OUTPUT;RC;FOLDER" "SOURCES;IMPORTS" ${ARGN})
  set(frame ${PROJECT_SOURCE_DIR}/frame)
  set(dir ${PROJECT_SOURCE_DIR}/${G_FOLDER})
  set(sources)
  foreach(s ${G_SOURCES})
    if(NOT IS_ABSOLUTE ${s})
      set(s ${dir}/${s})
    endif()
    list(APPEND sources ${s})
  endforeach()
  set(G_SOURCES ${sources})
  set(G_RC ${dir}/${G_RC})
  # The files the .rc names: a changed bitmap or sound is built in anew
  # (windres's own dependencies are not known to the build).
  set(payload)
  file(STRINGS ${G_RC} rclines REGEX "\"[^\"]+\\.(bmp|wav)\"")
  foreach(l ${rclines})
    string(REGEX MATCH "\"([^\"]+)\"" _ "${l}")
    list(APPEND payload ${dir}/${CMAKE_MATCH_1})
  endforeach()
  if(GAUGE_WIN32)
    set(def ${CMAKE_BINARY_DIR}/gauge-sources/${target}.def)
    # Written only when its content changes: a rewritten .def relinks the
    # module at every configure, which make runs every time.
    file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY \"${G_OUTPUT}.gau\"\nEXPORTS\n  Linkage DATA\n  ImportTable DATA\n" @ONLY)
    add_library(${target} SHARED ${G_SOURCES} ${frame}/frame.cpp ${frame}/entry.c
                ${frame}/freestanding.c ${G_RC} ${def})
    set_source_files_properties(${G_RC} PROPERTIES OBJECT_DEPENDS "${payload}")
    set_source_files_properties(${frame}/freestanding.c PROPERTIES
      COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")
    # The deliverables are 32-bit: i686 code with the x87's doubles rounded
    # on every store. The 64-bit build (tests only) keeps the compiler's
    # defaults and an entry point without stdcall decoration.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(arch_flags -march=i686 -ffloat-store)
      set(entry _GaugeDllEntry@12)
    else()
      set(arch_flags)
      set(entry GaugeDllEntry)
    endif()
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:C,CXX>:-O2 ${arch_flags} -ffreestanding
        -fno-asynchronous-unwind-tables -fno-stack-protector -fno-ident -Wall -Wextra>)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>)
    set(libs)
    foreach(lib ${G_IMPORTS})
      list(APPEND libs -l${lib})
    endforeach()
    target_link_options(${target} PRIVATE -nostdlib -nostartfiles -s
      -Wl,--entry,${entry} -Wl,--enable-stdcall-fixup
      -Wl,--subsystem,windows:4.0
      -Wl,--major-os-version,4 -Wl,--minor-os-version,0
      -Wl,--dynamicbase -Wl,--nxcompat -Wl,--no-insert-timestamp)
    target_link_libraries(${target} PRIVATE ${libs} -lgcc)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${G_OUTPUT} SUFFIX ".gau"
      RUNTIME_OUTPUT_DIRECTORY ${GAUGE_MODULE_DIR} LIBRARY_OUTPUT_DIRECTORY ${GAUGE_MODULE_DIR})
    target_include_directories(${target} PRIVATE ${dir})
  else()
    set(embedded ${CMAKE_BINARY_DIR}/gauge-sources/${target}_resources.cpp)
    add_custom_command(OUTPUT ${embedded}
      COMMAND rcembed ${G_RC} ${embedded}
      DEPENDS rcembed ${G_RC} ${payload}
      COMMENT "Embedding resources of ${G_OUTPUT}")
    add_library(${target} MODULE ${G_SOURCES} ${frame}/frame.cpp ${embedded})
    target_link_libraries(${target} PRIVATE gaugeplatform)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${G_OUTPUT}
      CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
      LIBRARY_OUTPUT_DIRECTORY ${GAUGE_MODULE_DIR})
    target_compile_options(${target} PRIVATE -Wall -Wextra -fno-exceptions -fno-rtti ${GAUGE_STORE_HOOKS})
  endif()
  target_include_directories(${target} PRIVATE ${frame} ${PROJECT_SOURCE_DIR}/platform
                             ${dir})
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${target})
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_NAMES ${G_OUTPUT})
endfunction()

# gauge_module_names_header(<file>): every delivered name of the list, in its
# order, as a C++ header, for the tests and the benchmarks that run every
# gauge. Written only when it changes, so nothing rebuilds for nothing.
function(gauge_module_names_header file)
  get_property(names GLOBAL PROPERTY GAUGE_MODULE_NAMES)
  list(LENGTH names count)
  set(rows)
  foreach(n ${names})
    string(APPEND rows "    \"${n}\",\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} @ONLY CONTENT
"// Generated from cmake/gauges.cmake: the delivered name of every gauge
// module, in the list's order.
#pragma once

static const char *const kGaugeModules[] = {
${rows}};
static const int kGaugeModuleCount = ${count};
")
endfunction()
