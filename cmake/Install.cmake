# Install.cmake - what `make install PREFIX=...` puts where (native build):
#   bin/gaugehost
#   lib/gaugehost/libgaugeplatform.so    the stand-in layer host and modules share
#   share/gaugehost/modules/             the native modules and the delivered .gau (from dist/)
#   share/gaugehost/panels/demo/         the demo panel, with its scripts
#   share/gaugehost/scenarios/           the scripts of the previews
#   share/gaugehost/web/                 the page `gaugehost serve` hands out, where make built it
#   share/doc/gaugehost/                 docs/, and LICENSE
#   share/man/man1/gaugehost.1
# gaugehost looks for its modules in ../share/gaugehost/modules beside
# itself, so an installed copy runs bare module names with no flag, and the
# manual page's examples run in share/gaugehost.
#
# `make install` builds only the target gauge_installed (what is listed
# here) and the Windows build's modules, never the tests or the web page.
set(gauge_install_lib lib/gaugehost)
set(gauge_install_modules share/gaugehost/modules)

set_target_properties(gaugehost PROPERTIES INSTALL_RPATH "$ORIGIN/../${gauge_install_lib}")
install(TARGETS gaugehost RUNTIME DESTINATION bin)
install(TARGETS gaugeplatform LIBRARY DESTINATION ${gauge_install_lib})

get_property(gauge_targets GLOBAL PROPERTY GAUGE_MODULES)
foreach(target IN LISTS gauge_targets)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../../../${gauge_install_lib}")
  install(TARGETS ${target} LIBRARY DESTINATION ${gauge_install_modules})
endforeach()

# The delivered files as make copied them to dist/: the bytes users get.
foreach(target IN LISTS gauge_targets)
  get_target_property(delivered ${target} OUTPUT_NAME)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/${delivered}.gau DESTINATION ${gauge_install_modules})
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/panels/demo DESTINATION share/gaugehost/panels)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenarios/ DESTINATION share/gaugehost/scenarios)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/gaugehost)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/gaugehost)
# The page is installed as `make` left it in dist/web, never built for the
# install: without it `gaugehost serve` says so and takes --web DIR.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/dist/web/ DESTINATION share/gaugehost/web OPTIONAL)

add_custom_target(gauge_installed)
add_dependencies(gauge_installed gaugehost gaugeplatform ${gauge_targets})
if(TARGET gaugehost_manual)
  install(FILES $<TARGET_FILE_DIR:gaugehost>/gaugehost.1 DESTINATION share/man/man1)
  add_dependencies(gauge_installed gaugehost_manual)
endif()
