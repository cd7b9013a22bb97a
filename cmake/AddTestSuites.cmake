# Run by ctest before the tests (see kolvu_test in Kolvu.cmake): lists the
# tests of one GoogleTest program and writes one ctest entry per test suite,
# "<program>.<suite>", that runs the suite's tests in one process. A suite of
# more than KOLVU_TESTS_PER_ENTRY tests is split into shards ("... 1/3"), so
# that no entry holds up a parallel run. A failure names the entry; its output
# names the failing tests.

function(kolvu_add_test_suites)
  cmake_parse_arguments(K "" "PROGRAM;NAME;OUTPUT;WORKING_DIRECTORY;TESTS_PER_ENTRY" "ENVIRONMENT" ${ARGN})
  set(ENV{QT_QPA_PLATFORM} offscreen)
  # The listing runs under the entries' environment (a sanitized program's options).
  foreach(entry IN LISTS K_ENVIRONMENT)
    string(REGEX MATCH "^[^=]+" variable "${entry}")
    string(LENGTH "${variable}=" skip)
    string(SUBSTRING "${entry}" ${skip} -1 value)
    set(ENV{${variable}} "${value}")
  endforeach()
  execute_process(
    COMMAND "${K_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${K_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${K_PROGRAM} failed (${result}):\n${output}\n${errors}")
  endif()

  # Count the tests of each suite; suite lines end in "." (a typed suite adds "  # TypeParam = ...").
  string(REPLACE ";" "," output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.( +#.*)?$" "" suite "${line}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(NOT suite STREQUAL "")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    set(count ${count_${suite}})
    math(EXPR shards "(${count} + ${K_TESTS_PER_ENTRY} - 1) / ${K_TESTS_PER_ENTRY}")
    if(shards LESS 1)
      set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      set(name "${K_NAME}.${suite}")
      set(environment ${K_ENVIRONMENT})
      if(shards GREATER 1)
        math(EXPR number "${index} + 1")
        string(APPEND name " ${number}/${shards}")
        list(APPEND environment GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
      endif()
      string(APPEND script
        "add_test([==[${name}]==] [==[${K_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES"
        " WORKING_DIRECTORY [==[${K_WORKING_DIRECTORY}]==]"
        " ENVIRONMENT [==[${environment}]==])\n")
    endforeach()
  endforeach()
  file(WRITE "${K_OUTPUT}" "${script}")
endfunction()
