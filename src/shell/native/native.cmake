pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-4.1 gtk+-3.0 gio-unix-2.0)

set(MORVASK_NATIVE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/native_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_windows.cpp)

# Linked directly by the native test suite and the IPC benchmark.
add_library(morvask_shell_native STATIC ${MORVASK_NATIVE_SOURCES})
target_link_libraries(morvask_shell_native PUBLIC morvask_shell PkgConfig::WEBKIT)

# The program loads the same backend as a module beside it, only when it opens a native
# window; the module takes everything but the desktop libraries from the program.
add_library(morvask_native MODULE ${MORVASK_NATIVE_SOURCES})
target_compile_definitions(morvask_native PRIVATE MORVASK_NATIVE_MODULE)
target_include_directories(morvask_native PRIVATE
  $<TARGET_PROPERTY:morvask_shell,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:morvask_base,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(morvask_native PRIVATE PkgConfig::WEBKIT nlohmann_json::nlohmann_json Boost::headers)
set_target_properties(morvask_native PROPERTIES PREFIX "" OUTPUT_NAME morvask_native
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

include(GNUInstallDirs)
add_library(morvask_shell_native_loader STATIC ${CMAKE_CURRENT_LIST_DIR}/native_loader.cpp)
target_link_libraries(morvask_shell_native_loader PUBLIC morvask_shell ${CMAKE_DL_LIBS})
