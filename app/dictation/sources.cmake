# Dictation: the audio path of every recognition run and the recognisers behind it.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_install.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/recognition_backend.h)
