# Shared build helpers.

# Warnings for the project's own targets.
function(kolvu_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# kolvu_library(name SOURCES ... [DEPS ...]) : a static library whose headers are
# included relative to the repository root ("platform/db/Dataset.h").
function(kolvu_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  kolvu_warnings(${name})
endfunction()

include(GoogleTest)
# kolvu_test(name SOURCES ... [DEPS ...]) : a GoogleTest executable registered with ctest.
function(kolvu_test name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_DEPS} kolvu_testsupport GTest::gtest GTest::gmock)
  kolvu_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KOLVU_TESTING=1")
endfunction()
