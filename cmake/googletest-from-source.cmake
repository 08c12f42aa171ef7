# GoogleTest for a cross build: the host's installed GoogleTest is built for
# the host, so the cross build compiles GoogleTest from the sources Debian's
# googletest package puts in /usr/src/googletest.
set(HBT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${HBT_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${HBT_GOOGLETEST_SOURCE_DIR} "
                      "(install Debian's googletest package or set HBT_GOOGLETEST_SOURCE_DIR)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${HBT_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest is not held to this project's warning flags. Its own build
# provides the GTest::gtest and GTest::gtest_main targets.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")

include(GoogleTest)
# List the tests when CTest runs, not after each build: the build then needs no
# wine, and the listing runs in the prefix the test run has prepared (the first
# start of a fresh wine prefix takes far longer than the default timeout).
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
