# The package files that let a consumer find the installed library:
#   find_package(Ondrava CONFIG)  ->  Ondrava::ondrava  (lib/cmake/Ondrava/)
#   pkg-config ondrava                                  (lib/pkgconfig/ondrava.pc)
# Both locate the prefix from where they are installed, so an installed tree
# may be moved, and `cmake --install build --prefix DIR` gives files that point
# into DIR.
include(CMakePackageConfigHelpers)

set(ONDRAVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ondrava)
install(EXPORT OndravaTargets NAMESPACE Ondrava:: DESTINATION ${ONDRAVA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OndravaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OndravaConfig.cmake INSTALL_DESTINATION ${ONDRAVA_CMAKE_DIR})
# The soname carries the major version, so the package promises the same.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OndravaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OndravaConfig.cmake
              ${PROJECT_BINARY_DIR}/OndravaConfigVersion.cmake
        DESTINATION ${ONDRAVA_CMAKE_DIR})

# ondrava.pc: paths relative to the file's own folder where the install
# directories are relative to the prefix, else as given.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ONDRAVA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(ONDRAVA_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(ONDRAVA_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up /prefix/${pc_dir} /prefix)
  set(ONDRAVA_PC_PREFIX "\${pcfiledir}/${up}")
  set(ONDRAVA_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(ONDRAVA_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/ondrava.pc.in ${PROJECT_BINARY_DIR}/ondrava.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ondrava.pc DESTINATION ${pc_dir})
