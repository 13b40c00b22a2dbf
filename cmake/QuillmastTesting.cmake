if(CMAKE_CROSSCOMPILING)
  # No GoogleTest is installed for the target system: build it from Debian's sources.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# quillmast_add_test(NAME [NEEDS_DATABASE] SOURCES src... LIBS lib...)
# One small GoogleTest executable per unit, labelled with its test folder
# (engine, app, ...: ctest -L engine). NEEDS_DATABASE: some of its tests
# use the Firebird server or tools; they carry the ctest label "database".
# Natively each test case is registered in ctest. In a cross build the
# executable is one ctest test, run whole under the emulator: starting Wine
# once per test case would cost more than the tests, and discovering them
# would start each executable at build time. A cross build has no database
# client to run the NEEDS_DATABASE ones with: they are left out of its default
# build and of ctest (each can still be built by its name).
function(quillmast_add_test name)
  cmake_parse_arguments(ARG "NEEDS_DATABASE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quillmast_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" labels "${folder}")
  if(ARG_NEEDS_DATABASE)
    list(APPEND labels database)
  endif()
  if(CMAKE_CROSSCOMPILING)
    if(ARG_NEEDS_DATABASE)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      return()
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS "${labels}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS "${labels}")
  endif()
endfunction()
