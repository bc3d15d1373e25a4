# Dictation: the audio path of every recognition run and the recognisers behind it.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_install.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/recognition_backend.h)
# The user's own engine: its path trust, its connection and the backend over it.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_engine_path_trust.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_engine_connection.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_engine_backend.cpp)
# The on-device recogniser on PocketSphinx and the factory every engine set-up goes through.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pocket_sphinx_decoder.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/on_device_speech_backend.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/recognition_backend_factory.cpp)
# The audio path: input choice and ducking, the router, the capturing engine.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_router.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/capturing_dictation_engine.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_audio_devices.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_audio_feeding.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_ducking_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/microphone_authorization.cpp)
# The controller: trigger input, runs, the hot keys and the live state the views read.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_controller_runs.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_hot_key.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_live_state.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_permission_link.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_shortcut_recording.cpp)
# --- App context and text insertion ---
# Which app a run serves, and how its finished text gets there.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_context_capture.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_inserter.cpp)
# --- end of app context and text insertion ---
# --- Delivery of the final text, voice notes and the palette and link commands ---
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_note_router.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/final_text_delivery.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_commands.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_refiner_factory.cpp)
# --- end of delivery ---
# The area's library is made once this list is read, so the link waits until then.
pkg_check_modules(ORBLY_POCKETSPHINX REQUIRED pocketsphinx)
# Debian's pocketsphinx.pc names /usr/include/sphinxbase, which no package provides (its
# headers are under the multiarch folder), so an imported target refuses it: keep the
# folders that exist.
set(orbly_pocketsphinx_includes)
foreach(dir ${ORBLY_POCKETSPHINX_INCLUDE_DIRS})
  if(IS_DIRECTORY ${dir})
    list(APPEND orbly_pocketsphinx_includes ${dir})
  endif()
endforeach()
add_library(orbly_pocketsphinx INTERFACE)
target_include_directories(orbly_pocketsphinx SYSTEM INTERFACE ${orbly_pocketsphinx_includes})
target_link_libraries(orbly_pocketsphinx INTERFACE ${ORBLY_POCKETSPHINX_LINK_LIBRARIES})
cmake_language(DEFER CALL target_link_libraries orbly_dictation PRIVATE orbly_pocketsphinx)
