find_package(GTest REQUIRED)
include(GoogleTest)

# quillmast_add_test(NAME SOURCES src... LIBS lib...)
# One small GoogleTest executable per unit, each test case registered in ctest.
function(quillmast_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quillmast_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
