# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/c_number.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/iso8601.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/uuid.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/json.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_paths.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/versioned_json_file.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/l10n.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/printf_format.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/qstring_text.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clock.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/log.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_queue.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_thread.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_categories.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_environment_system.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/icu_format.cpp)

# Date skeletons and the other formats Qt 6.4 lacks come from ICU (icu_format). The kit
# library is made after the areas' lists are read, so the link is added once this folder
# has been processed; orbly_kit_core never links ICU.
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
cmake_language(DEFER CALL target_link_libraries orbly_kit PUBLIC ICU::i18n ICU::uc)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/backup_exclusion.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/url_parts.cpp)
