# Shared build helpers.

# What every target of the project is built under: its warnings, and no text
# turned into a QString unseen (texts are built with QStringLiteral, utf8() or
# QLatin1String, so that an umlaut is never read in the wrong encoding).
function(kolvu_build_rules target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
endfunction()

# kolvu_own_headers(target PUBLIC|PRIVATE files...) : makes the headers of the
# files visible to the target (and, PUBLIC, to whoever links it), and no other.
# Headers are included relative to the repository root ("platform/db/DataSet.h");
# each target gets a folder build/include/<target> that holds a link to each of
# its own headers only: the header of each source (X.h beside X.cpp) and every
# header named among the files. So a target sees its own headers and those of
# the targets it links, and an include of a layer above fails to build.
function(kolvu_own_headers target scope)
  set(dir ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(file ${ARGN})
    get_filename_component(path ${file} ABSOLUTE)
    if(path MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" ".h" path ${path})
      if(NOT EXISTS ${path})
        continue()
      endif()
    elseif(NOT path MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    get_filename_component(folder ${dir}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${path} ${dir}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${dir})
endfunction()

# kolvu_library(name SOURCES ... [HEADERS ...] [DEPS ...]) : a static library.
# HEADERS names the headers without a source of their own (X.h without X.cpp).
function(kolvu_library name)
  cmake_parse_arguments(K "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES} ${K_HEADERS})
  kolvu_own_headers(${name} PUBLIC ${K_SOURCES} ${K_HEADERS})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  kolvu_build_rules(${name})
endfunction()

# kolvu_executable(name SOURCES ... [HEADERS ...] [DEPS ...]) : a program of the project.
function(kolvu_executable name)
  cmake_parse_arguments(K "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCES} ${K_HEADERS})
  kolvu_own_headers(${name} PRIVATE ${K_SOURCES} ${K_HEADERS})
  target_link_libraries(${name} PRIVATE ${K_DEPS})
  kolvu_build_rules(${name})
endfunction()

# How many tests of one suite share one ctest entry; a larger suite is sharded.
set(KOLVU_TESTS_PER_ENTRY 16 CACHE STRING "Tests of one suite that run in one ctest entry")
set(KOLVU_ADD_TEST_SUITES ${CMAKE_CURRENT_LIST_DIR}/AddTestSuites.cmake)

# kolvu_test(name SOURCES ... [HEADERS ...] [DEPS ...]) : a GoogleTest program.
# ctest runs it one test suite per entry (AddTestSuites.cmake), listed afresh
# whenever the program is newer than the list; a program not built fails.
function(kolvu_test name)
  cmake_parse_arguments(K "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  kolvu_executable(${name} SOURCES ${K_SOURCES} HEADERS ${K_HEADERS}
    DEPS ${K_DEPS} kolvu_testsupport GTest::gtest GTest::gmock)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  set(program $<TARGET_FILE:${name}>)
  file(GENERATE OUTPUT ${include} CONTENT
"if(NOT EXISTS [==[${program}]==])
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
  return()
endif()
if(NOT EXISTS [==[${list}]==] OR [==[${program}]==] IS_NEWER_THAN [==[${list}]==])
  include([==[${KOLVU_ADD_TEST_SUITES}]==])
  kolvu_add_test_suites(
    PROGRAM [==[${program}]==]
    NAME [==[${name}]==]
    OUTPUT [==[${list}]==]
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    TESTS_PER_ENTRY ${KOLVU_TESTS_PER_ENTRY}
    ENVIRONMENT QT_QPA_PLATFORM=offscreen KOLVU_TESTING=1)
endif()
include([==[${list}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# kolvu_sanitized_test(name SOURCES ... [HEADERS ...] [DEPS ...]) : a GoogleTest program
# with its own main, built with AddressSanitizer and UndefinedBehaviorSanitizer from
# the sources it tests (named among SOURCES, not linked from their libraries), so
# that a read out of bounds, a use after free or an overflow fails it. One ctest entry.
function(kolvu_sanitized_test name)
  cmake_parse_arguments(K "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  kolvu_own_headers(${name} PRIVATE ${K_SOURCES} ${K_HEADERS})
  kolvu_build_rules(${name})
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(${name} PRIVATE ${sanitizers})
  target_link_options(${name} PRIVATE ${sanitizers})
  target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;QT_QPA_PLATFORM=offscreen")
endfunction()
