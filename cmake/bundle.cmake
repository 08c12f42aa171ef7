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

# The shipped READMEs, the installed README and the Windows bundle's
# README.txt (CR LF line ends, as Windows editors expect), are made from one
# source, dist/README.in: a line starting "linux|" or "windows|" is in that
# form alone, every other line in both. The build makes both forms, which a
# test holds against the features the project's README names.
set(readme_source ${PROJECT_SOURCE_DIR}/dist/README.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme_source})
function(hbt_readme form other line_end target)
  file(READ ${readme_source} text)
  string(REPLACE "\r" "" text "\n${text}")
  string(REGEX REPLACE "\n${other}\\|[^\n]*" "" text "${text}")
  string(REPLACE "\n${form}|" "\n" text "${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  string(REPLACE "\n" "${line_end}" text "${text}")
  file(WRITE ${target} "${text}")
endfunction()
set(linux_readme ${CMAKE_BINARY_DIR}/dist/README)
set(windows_readme ${CMAKE_BINARY_DIR}/dist/README.txt)
hbt_readme(linux windows "\n" ${linux_readme})
hbt_readme(windows linux "\r\n" ${windows_readme})

set(bundle_files ${bundle_examples})
if(WIN32)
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
