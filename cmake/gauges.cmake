# gauges.cmake - the one list of gauge modules, read by every build (the
# native and Windows builds in the top CMakeLists.txt, the browser build in
# web/CMakeLists.txt, which also generates its module registry from it).
# A new gauge is one entry here plus its folder. The order is the one the
# tests, the benchmarks and the gauges' reference (docs/gauges.md) go by.
#
# gauge(<target> OUTPUT <delivered name> FOLDER <folder> SOURCES <files...>
#       RC <file.rc> [IMPORTS <platform DLLs...>] [SOUND_LAYER])
# Sources and .rc are in the folder. IMPORTS names what the Windows module
# links against. SOUND_LAYER marks a module that builds the engine-3 sound
# layer in with its own state (the browser build renames its names).
gauge(avmaster OUTPUT Vantor.avmaster FOLDER avmaster SOURCES avmaster.cpp RC avmaster.rc)
# user32 serves wsprintfA, which the readouts format with.
gauge(fuel OUTPUT Vantor.fuel-l FOLDER fuel SOURCES fuel.cpp fuel_math.cpp RC fuel.rc IMPORTS user32)
gauge(navadf OUTPUT KORV_NAV_ADF FOLDER navadf SOURCES bcd.cpp tuning.cpp display.cpp RC navadf.rc)
# Our partner of the starter and the pump; it makes no platform call.
gauge(engine3_power OUTPUT engine3_power FOLDER power SOURCES power.cpp RC power.rc)
# user32 serves GetActiveWindow, the window the sound device cooperates with.
gauge(mox_jetstarter OUTPUT mox_jetstarter FOLDER engine3 SOURCES starter.cpp sound_layer.cpp wave.cpp
      RC starter.rc IMPORTS dsound kernel32 user32 SOUND_LAYER)
gauge(mox_fuelpump OUTPUT mox_fuelpump FOLDER engine3 SOURCES pump.cpp sound_layer.cpp wave.cpp
      RC pump.rc IMPORTS dsound kernel32 user32 SOUND_LAYER)
