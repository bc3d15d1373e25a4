# The sound system as addressed audio objects: the interface, its fake and the libpulse
# backend (libpulse comes with the permission probes).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_objects.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_audio_objects.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse_audio_objects.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_socket_watch.cpp)
# The threaded loop and context set-up the record-stream backends share.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse_threaded_context.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_buffer.h)

# The dictation's microphone capture (a libpulse record stream, its fake) and the converter
# to a recogniser's format on libsamplerate's streaming resampler.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_audio_capture.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_dictation_audio_capture.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse_dictation_audio_capture.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_audio_converter.cpp)
pkg_check_modules(ORBLY_SAMPLERATE REQUIRED IMPORTED_TARGET GLOBAL samplerate)
list(APPEND ORBLY_PLATFORM_LIBS PkgConfig::ORBLY_SAMPLERATE)

# The call transcript's record streams: a sink-input from its sink's monitor, the default
# source; the libpulse backend and its fake.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse_call_audio_streams.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_call_audio_streams.cpp)
