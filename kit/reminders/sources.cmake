# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/quick_reminder_parser.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/reminder_agenda.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/reminder_soon.cpp)

# The due texts are built from date skeletons, which Qt's formats lack: ICU's pattern
# generator supplies them. The kit library is made after the areas' lists are read, so
# the link is added once this folder has been processed.
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
cmake_language(DEFER CALL target_link_libraries orbly_kit PUBLIC ICU::i18n ICU::uc)
