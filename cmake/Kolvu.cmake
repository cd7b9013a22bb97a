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
  # (the name is put in now: a deferred call reads its variables when it runs)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kolvu_sanitized_library [[${name}]])")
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
  kolvu_test_entries(${name})
endfunction()

# kolvu_test_entries(name [ENVIRONMENT ...]) : the ctest entries of a GoogleTest program.
function(kolvu_test_entries name)
  cmake_parse_arguments(K "" "" "ENVIRONMENT" ${ARGN})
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
    ENVIRONMENT QT_QPA_PLATFORM=offscreen KOLVU_TESTING=1 ${K_ENVIRONMENT})
endif()
include([==[${list}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# The sanitizers of the sanitized test programs: a read out of bounds, a use after
# free, a leak or undefined behaviour ends the program with its report.
set(KOLVU_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(KOLVU_SANITIZER_ENVIRONMENT
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# kolvu_sanitized_test(name SOURCES ... [HEADERS ...] [DEPS ...]) : a GoogleTest program
# with its own main, built with AddressSanitizer and UndefinedBehaviorSanitizer from
# the sources it tests (named among SOURCES, not linked from their libraries), so
# that a read out of bounds, a use after free or an overflow fails it. One ctest entry.
function(kolvu_sanitized_test name)
  cmake_parse_arguments(K "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  kolvu_own_headers(${name} PRIVATE ${K_SOURCES} ${K_HEADERS})
  kolvu_build_rules(${name})
  target_compile_options(${name} PRIVATE ${KOLVU_SANITIZERS})
  target_link_options(${name} PRIVATE ${KOLVU_SANITIZERS})
  target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "${KOLVU_SANITIZER_ENVIRONMENT};QT_QPA_PLATFORM=offscreen")
endfunction()

# A test program's sanitized copy (kolvu_sanitized_copy) compiles the code of these
# libraries with the sanitizers: the lower layers, whose faults every layer above
# meets. The layers above are linked as they are built (their objects archived
# again, so that they call the sanitized copies), which keeps the copies' build short.
set(KOLVU_SANITIZED_LIBRARIES
  kolvu_core kolvu_db kolvu_sys kolvu_common kolvu_report kolvu_zip kolvu_import kolvu_backup)

# kolvu_sanitized_library(lib) : makes lib_asan, what a sanitized program links in place
# of lib, when lib is one of KOLVU_SANITIZED_LIBRARIES (compiled with the sanitizers) or
# links a library that has such a copy (its objects as built, linked to the copies).
# Run at the end of the library's folder (its links complete, its packages in sight);
# a copy is built only for the programs that link it.
function(kolvu_sanitized_library lib)
  get_target_property(deps ${lib} LINK_LIBRARIES)
  set(mapped)
  set(changed FALSE)
  foreach(dep IN LISTS deps)
    kolvu_sanitized_name(${dep} copy)
    list(APPEND mapped ${copy})
    if(NOT copy STREQUAL dep)
      set(changed TRUE)
    endif()
  endforeach()
  list(FIND KOLVU_SANITIZED_LIBRARIES ${lib} instrumented)
  if(instrumented EQUAL -1 AND NOT changed)
    return()
  endif()
  if(instrumented EQUAL -1)
    add_library(${lib}_asan STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${lib}>)
  else()
    kolvu_sources_of(${lib} sources)
    add_library(${lib}_asan STATIC EXCLUDE_FROM_ALL ${sources})
    kolvu_copy_compile_settings(${lib} ${lib}_asan)
    target_compile_options(${lib}_asan PRIVATE ${KOLVU_SANITIZERS})
  endif()
  get_target_property(headers ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  target_include_directories(${lib}_asan INTERFACE ${headers})
  target_link_libraries(${lib}_asan PUBLIC ${mapped})
  set_property(TARGET ${lib} PROPERTY KOLVU_SANITIZED_COPY ${lib}_asan)
endfunction()

# kolvu_sanitized_name(lib out) : lib's sanitized copy, or lib when it has none.
function(kolvu_sanitized_name lib out)
  set(${out} ${lib} PARENT_SCOPE)
  if(TARGET ${lib})
    get_target_property(copy ${lib} KOLVU_SANITIZED_COPY)
    if(copy)
      set(${out} ${copy} PARENT_SCOPE)
    endif()
  endif()
endfunction()

# kolvu_sources_of(target out) : the target's sources as absolute paths.
function(kolvu_sources_of target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(absolute)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
    list(APPEND absolute ${source})
  endforeach()
  set(${out} ${absolute} PARENT_SCOPE)
endfunction()

function(kolvu_copy_compile_settings from to)
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(value ${from} ${property})
    if(value)
      set_property(TARGET ${to} PROPERTY ${property} ${value})
    endif()
  endforeach()
endfunction()

# kolvu_sanitized_copy(test) : the GoogleTest program test built again with the
# sanitizers, from its own sources, against the sanitized libraries; ctest runs it
# as it runs test, under "<name>_sanitized_tests". Call it after the test's own settings.
function(kolvu_sanitized_copy test)
  string(REGEX REPLACE "_tests$" "" base ${test})
  set(name ${base}_sanitized_tests)
  kolvu_sources_of(${test} sources)
  add_executable(${name} ${sources})
  kolvu_copy_compile_settings(${test} ${name})
  target_compile_options(${name} PRIVATE ${KOLVU_SANITIZERS})
  target_link_options(${name} PRIVATE ${KOLVU_SANITIZERS})
  get_target_property(deps ${test} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    kolvu_sanitized_name(${dep} copy)
    target_link_libraries(${name} PRIVATE ${copy})
  endforeach()
  get_target_property(needs ${test} MANUALLY_ADDED_DEPENDENCIES)
  if(needs)
    add_dependencies(${name} ${needs})
  endif()
  kolvu_test_entries(${name} ENVIRONMENT ${KOLVU_SANITIZER_ENVIRONMENT})
endfunction()
