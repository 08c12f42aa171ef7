# `bundle`: both programs with the example files in one folder, and the same
# folder as a zip, for a user to copy and run (on Windows: hbloss.exe,
# sinepwm.exe, input.txt, input_fullbr.txt, the example table and a
# README.txt with CR LF line ends, as Windows editors expect).
string(TOLOWER "halfbridge-tools-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}" bundle_name)
set(bundle_parent ${CMAKE_BINARY_DIR}/bundle)
set(bundle_dir ${bundle_parent}/${bundle_name})
file(MAKE_DIRECTORY ${bundle_parent})

# The example table is the one the example control file names on its first line.
set(examples ${PROJECT_SOURCE_DIR}/examples)
set(bundle_examples ${examples}/input.txt ${examples}/input_fullbr.txt)
file(STRINGS ${examples}/input.txt example_table LIMIT_COUNT 1)
string(STRIP "${example_table}" example_table)
list(APPEND bundle_examples ${examples}/${example_table})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${examples}/input.txt)

set(bundle_files ${bundle_examples})
if(WIN32)
  set(windows_readme_source ${PROJECT_SOURCE_DIR}/dist/README-windows.txt)
  set(windows_readme ${CMAKE_BINARY_DIR}/README.txt)
  file(READ ${windows_readme_source} readme_text)
  string(REPLACE "\r" "" readme_text "${readme_text}")
  string(REPLACE "\n" "\r\n" readme_text "${readme_text}")
  file(WRITE ${windows_readme} "${readme_text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows_readme_source})
  list(APPEND bundle_files ${windows_readme})
endif()

# The copies lose their symbols: a user runs them and needs no debugger.
set(strip_step "")
if(CMAKE_STRIP)
  set(strip_step COMMAND ${CMAKE_STRIP} ${bundle_dir}/$<TARGET_FILE_NAME:hbloss> ${bundle_dir}/$<TARGET_FILE_NAME:sinepwm>)
endif()

add_custom_target(bundle
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle_dir} ${bundle_dir}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:hbloss> $<TARGET_FILE:sinepwm> ${bundle_files} ${bundle_dir}
  ${strip_step}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${bundle_name}.zip --format=zip ${bundle_name}
  WORKING_DIRECTORY ${bundle_parent}
  DEPENDS hbloss sinepwm
  COMMENT "Bundling the programs and the examples in ${bundle_dir}.zip"
  VERBATIM)
