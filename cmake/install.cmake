# What `cmake --install` puts in place: the libraries, the headers under
# include/tandrel/, the CMake package (find_package(Tandrel), target
# Tandrel::Tandrel) and a pkg-config file (tandrel.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Every installed target: libraries, their public headers, and programs.
set(TANDREL_INSTALL_TARGETS tandrel tandrel_pc tandrel_host tandrel_door tandrel-spy tandrel-doctor)

set(TANDREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tandrel)
set(TANDREL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/tandrel)

install(TARGETS ${TANDREL_INSTALL_TARGETS} EXPORT TandrelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${TANDREL_INCLUDE_DIR}
  INCLUDES DESTINATION ${TANDREL_INCLUDE_DIR})

install(EXPORT TandrelTargets NAMESPACE Tandrel:: DESTINATION ${TANDREL_CMAKE_DIR})
configure_package_config_file(cmake/TandrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TandrelConfig.cmake INSTALL_DESTINATION ${TANDREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TandrelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/TandrelConfig.cmake
  ${PROJECT_BINARY_DIR}/TandrelConfigVersion.cmake
  cmake/tandrel_curses.cmake
  DESTINATION ${TANDREL_CMAKE_DIR})

# The pkg-config file finds the prefix from where it lies, so the kit can
# be installed anywhere with `cmake --install build --prefix DIR`.
file(RELATIVE_PATH TANDREL_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TANDREL_PC_TO_PREFIX "${TANDREL_PC_TO_PREFIX}")
configure_file(cmake/tandrel.pc.in ${PROJECT_BINARY_DIR}/tandrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tandrel.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
