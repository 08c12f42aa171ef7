# What `cmake --install` and the packages carry beside the two programs: the
# manual pages, the example input files and a short README, the copyright and
# the changelog, and CPack's .deb and .tar.gz of it all.
include(GNUInstallDirs)

set(HBT_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/halfbridge-tools)
set(HBT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/halfbridge-tools)

# Debian installs manual pages and changelogs compressed at the highest level,
# without the name and time stamp gzip would store (two builds, the same bytes).
function(hbt_gzip source target)
  find_program(HBT_GZIP gzip REQUIRED)
  execute_process(COMMAND ${HBT_GZIP} -9 -n -c ${source} OUTPUT_FILE ${target} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The manual pages carry the project's version; the build keeps them plain too,
# for `man -l` and the manual-page test.
set(HBT_MANUAL_PAGES "")
set(HBT_MANUAL_PAGES_COMPRESSED "")
foreach(page hbloss.1 sinepwm.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND HBT_MANUAL_PAGES ${PROJECT_BINARY_DIR}/man/${page})
  if(NOT WIN32)
    hbt_gzip(${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
    list(APPEND HBT_MANUAL_PAGES_COMPRESSED ${PROJECT_BINARY_DIR}/man/${page}.gz)
  endif()
endforeach()
install(FILES ${bundle_examples} DESTINATION ${HBT_SHARE_DIR}/examples)
if(WIN32)
  install(FILES ${windows_readme} DESTINATION ${HBT_SHARE_DIR})
else()
  install(FILES ${linux_readme} DESTINATION ${HBT_SHARE_DIR})
  install(FILES ${HBT_MANUAL_PAGES_COMPRESSED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  configure_file(${PROJECT_SOURCE_DIR}/dist/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
  hbt_gzip(${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${HBT_DOC_DIR})

  set(CPACK_PACKAGE_NAME halfbridge-tools)
  set(CPACK_PACKAGE_VENDOR "Quorvane")
  set(CPACK_PACKAGE_CONTACT "Quorvane support <support@quorvane.example>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sine-PWM gate waveforms and half-bridge switch losses")
  # Debian's lines of the long description stay under 80 characters.
  set(CPACK_PACKAGE_DESCRIPTION
      "sinepwm writes sinusoidal-PWM gate-drive waveforms for a full bridge as\npiecewise-linear point files for a circuit simulator; hbloss reads a\ntransient simulation's table or raw file and prints the half-bridge switch\nlosses, the load power and the percent loss.")
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  # The library dependencies are those of the built programs, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)
endif()
