include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS celloria celloria_host celloria_platform celloria_options EXPORT CelloriaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/celloria)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/celloria
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/celloria FILES_MATCHING PATTERN "*.h")
install(EXPORT CelloriaTargets NAMESPACE Celloria:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Celloria)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/CelloriaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CelloriaConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Celloria)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CelloriaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/CelloriaConfig.cmake ${PROJECT_BINARY_DIR}/CelloriaConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Celloria)
