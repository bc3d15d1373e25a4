# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_tap_plan.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_consent.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_failure.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_gate.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_clock.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcript_assembler.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcript_speaker_labels.cpp)
