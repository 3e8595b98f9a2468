pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-4.1 gtk+-3.0 gio-unix-2.0)
add_library(morvask_shell_native STATIC ${CMAKE_CURRENT_LIST_DIR}/native_backend.cpp)
target_link_libraries(morvask_shell_native PUBLIC morvask_shell PkgConfig::WEBKIT)
