# Permission probes: what the features' system permissions rest on (sound server, speech
# model, XTEST and RECORD, the accessibility bus). Interfaces, fakes and Linux backends.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/atspi_accessibility_probe.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/permission_probes.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pocket_sphinx_model_probe.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse_microphone_probe.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_extension_probes.cpp)

# libpulse for the sound server, xcb-xtest for the XTEST query (xcb and xcb-record come
# with the input services).
pkg_check_modules(ORBLY_PERMISSION_PROBES REQUIRED IMPORTED_TARGET GLOBAL libpulse xcb xcb-record xcb-xtest)
list(APPEND ORBLY_PLATFORM_LIBS PkgConfig::ORBLY_PERMISSION_PROBES)
