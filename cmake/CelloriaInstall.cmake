include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The installed libraries find each other in their own folder, so a host that loads libcelloria.so from
# any prefix needs no loader path.
set_target_properties(celloria celloria_host celloria_platform PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS celloria celloria_host celloria_platform celloria_options EXPORT CelloriaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/celloria)
include(${PROJECT_SOURCE_DIR}/cmake/CelloriaPublicHeaders.cmake)
foreach(header ${CELLORIA_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
    message(FATAL_ERROR "cmake/CelloriaPublicHeaders.cmake lists ${header}, which does not exist")
  endif()
  # An installed header that includes one left in the tree would not compile in a host's project.
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    if(NOT included MATCHES "^(celloria|host|platform)/")
      set(included ${folder}/${included})
    endif()
    if(NOT included IN_LIST CELLORIA_PUBLIC_HEADERS)
      message(FATAL_ERROR "public header ${header} includes ${included}, which is not in "
                          "cmake/CelloriaPublicHeaders.cmake")
    endif()
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/celloria/${folder})
endforeach()
install(EXPORT CelloriaTargets NAMESPACE Celloria:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Celloria)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/CelloriaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CelloriaConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Celloria)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CelloriaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/CelloriaConfig.cmake ${PROJECT_BINARY_DIR}/CelloriaConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Celloria)
