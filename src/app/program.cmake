# The desktop program morvask_zpk_studio: the front end is built with Vite, every file of
# its output is brotli-compressed and embedded with .incbin, and the program links the
# application library with both shell backends.
enable_language(ASM)
find_program(MORVASK_NPM npm REQUIRED)

set(web_root ${PROJECT_SOURCE_DIR}/web)
set(web_dist ${CMAKE_BINARY_DIR}/web_dist)
set(web_embed_dir ${CMAKE_BINARY_DIR}/web_embed)
file(GLOB_RECURSE web_inputs CONFIGURE_DEPENDS ${web_root}/src/* ${web_root}/public/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/web_dist.stamp
  COMMAND ${MORVASK_NPM} run --silent build -- --outDir ${web_dist} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web_dist.stamp
  WORKING_DIRECTORY ${web_root}
  DEPENDS ${web_inputs} ${web_root}/index.html ${web_root}/package.json ${web_root}/vite.config.ts
          ${web_root}/tsconfig.json
  COMMENT "Building the front end with Vite"
  VERBATIM)

# The end-to-end suites' page of test mounts, built beside the shipped front end and never
# embedded: the suites serve it on the program's origin themselves.
if(MORVASK_TESTS)
  set(web_testing ${CMAKE_BINARY_DIR}/web_testing)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/web_testing.stamp
    COMMAND ${MORVASK_NPM} run --silent build:testing -- --outDir ${web_testing} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web_testing.stamp
    WORKING_DIRECTORY ${web_root}
    DEPENDS ${web_inputs} ${web_root}/testing.html ${web_root}/package.json ${web_root}/vite.config.ts
            ${web_root}/vite.testing.config.ts ${web_root}/tsconfig.json
    COMMENT "Building the test mount page with Vite"
    VERBATIM)
  add_custom_target(morvask_web_testing ALL DEPENDS ${CMAKE_BINARY_DIR}/web_testing.stamp)
endif()

add_executable(morvask_web_embed ${PROJECT_SOURCE_DIR}/src/shell/embed/web_embed.cpp)
target_link_libraries(morvask_web_embed PRIVATE PkgConfig::BROTLI)
add_custom_command(
  OUTPUT ${web_embed_dir}/web_assets.S
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:morvask_web_embed> ${web_dist} ${web_embed_dir}
  DEPENDS ${CMAKE_BINARY_DIR}/web_dist.stamp morvask_web_embed
  COMMENT "Compressing and embedding the front end"
  VERBATIM)
add_library(morvask_web_assets STATIC ${web_embed_dir}/web_assets.S)

# Run function, set-up hook, window events: everything of the program but its entry and
# its embedded files, so tests can link it.
add_library(morvask_app_run STATIC
  ${PROJECT_SOURCE_DIR}/src/app/lifecycle.cpp
  ${PROJECT_SOURCE_DIR}/src/app/run.cpp
)
# The native backend comes from the module loader in the program, or linked directly by
# tests that drive a native window.
target_link_libraries(morvask_app_run PUBLIC morvask_app morvask_platform)

add_executable(morvask_zpk_studio ${PROJECT_SOURCE_DIR}/src/app/main.cpp ${PROJECT_SOURCE_DIR}/src/app/app_context.cpp)
target_link_libraries(morvask_zpk_studio PRIVATE morvask_app_run morvask_shell_native_loader morvask_web_assets)
target_compile_definitions(morvask_zpk_studio PRIVATE MORVASK_UPDATE_PUBKEY="${MORVASK_UPDATE_PUBKEY}")
# The native backend's module takes the shell and base functions from the program.
set_target_properties(morvask_zpk_studio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} ENABLE_EXPORTS ON)
add_dependencies(morvask_zpk_studio morvask_native)

# Installation: both programs, the desktop entry and the icon. The entry names the program
# by its installed path, written at install time so that `cmake --install --prefix` holds.
include(GNUInstallDirs)
install(TARGETS morvask_zpk_studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS morvask_native LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/morvask_zpk_studio)
install(FILES ${web_root}/public/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME com.delvik.morvask-zpk-studio.svg)
install(CODE "set(MORVASK_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/desktop/com.delvik.morvask-zpk-studio.desktop.in\")
              set(MORVASK_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
              set(MORVASK_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  set(MORVASK_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${MORVASK_BINDIR}/morvask_zpk_studio")
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${MORVASK_DATADIR}/applications/com.delvik.morvask-zpk-studio.desktop")
  message(STATUS "Installing: ${entry}")
  configure_file("${MORVASK_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
]])
