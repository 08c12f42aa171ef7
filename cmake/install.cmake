# What `cmake --install` and the packages carry beside the two programs: the
# manual pages, the example input files and a short README, and CPack's .deb
# and .tar.gz of it all.
include(GNUInstallDirs)

set(HBT_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/halfbridge-tools)

# The manual pages carry the project's version.
set(HBT_MANUAL_PAGES "")
foreach(page hbloss.1 sinepwm.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND HBT_MANUAL_PAGES ${PROJECT_BINARY_DIR}/man/${page})
endforeach()
install(FILES ${bundle_examples} DESTINATION ${HBT_SHARE_DIR}/examples)
if(WIN32)
  install(FILES ${windows_readme} DESTINATION ${HBT_SHARE_DIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/dist/README DESTINATION ${HBT_SHARE_DIR})
  install(FILES ${HBT_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(CPACK_PACKAGE_NAME halfbridge-tools)
  set(CPACK_PACKAGE_VENDOR "Quorvane")
  set(CPACK_PACKAGE_CONTACT "Quorvane support <support@quorvane.example>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sinusoidal-PWM gate waveforms and half-bridge switch losses for circuit simulation")
  set(CPACK_PACKAGE_DESCRIPTION
      "sinepwm writes sinusoidal-PWM gate-drive waveforms for a full bridge as piecewise-linear point files; hbloss reads a transient simulation's table and prints the half-bridge switch losses.")
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  # The library dependencies are those of the built programs, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)
endif()
