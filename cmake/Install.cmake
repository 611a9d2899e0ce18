# Install.cmake - what `make install PREFIX=...` puts where (native build):
#   bin/gaugehost
#   lib/gaugehost/libgaugeplatform.so    the stand-in layer host and modules share
#   share/gaugehost/modules/             the native modules (make adds the delivered .gau)
#   share/man/man1/gaugehost.1
# gaugehost looks for its modules in ../share/gaugehost/modules beside
# itself, so an installed copy runs bare module names with no flag.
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

if(TARGET gaugehost_manual)
  install(FILES $<TARGET_FILE_DIR:gaugehost>/gaugehost.1 DESTINATION share/man/man1)
endif()
