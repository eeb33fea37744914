# Registers one CTest test per GoogleTest test suite of a test program, run by CTest before the
# tests (cmake/Lockmere.cmake, lockmere_test_suite). Each start of a sanitized test program costs
# about half a second of CPU (relocating the application module, the sanitizers' start), so the
# tests of a suite share one process; the failing test's name is in the suite's output.
# A suite whose tests are all disabled is registered disabled, as GoogleTest's own discovery does.

function(lockmere_register_suites)
    cmake_parse_arguments(ARG "" "PROGRAM;PREFIX;WORKING_DIR;TIMEOUT;PER_TEST_TIMEOUT;OUTPUT" "" ${ARGN})
    execute_process(COMMAND "${ARG_PROGRAM}" --gtest_list_tests
        WORKING_DIRECTORY "${ARG_WORKING_DIR}"
        TIMEOUT 120
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${ARG_PROGRAM} failed (${result}):\n${listing}\n${errors}")
    endif()

    # The listing: "Suite." (a typed suite adds "  # TypeParam = ..."), then "  Test" per test
    # (a value-parameterised one adds "  # GetParam() = ...").
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites)
    set(suite "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "  #.*" "" line "${line}")
        if(line MATCHES "^  +([^ ].*)$")
            if(suite STREQUAL "")
                continue()
            endif()
            string(STRIP "${CMAKE_MATCH_1}" test)
            if(NOT test MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_")
                math(EXPR enabled_${suite_id} "${enabled_${suite_id}} + 1")
            endif()
        elseif(line MATCHES "^([^ ].*)\\.$")
            set(suite "${CMAKE_MATCH_1}")
            list(LENGTH suites suite_id)
            list(APPEND suites "${suite}")
            set(enabled_${suite_id} 0)
        endif()
    endforeach()

    set(script "")
    set(index 0)
    foreach(suite IN LISTS suites)
        set(name "${ARG_PREFIX}.${suite}")
        set(enabled ${enabled_${index}})
        # A hung test is stopped after PER_TEST_TIMEOUT of its own, at least TIMEOUT for the suite.
        math(EXPR timeout "${ARG_PER_TEST_TIMEOUT} * ${enabled}")
        if(timeout LESS ARG_TIMEOUT)
            set(timeout ${ARG_TIMEOUT})
        endif()
        string(APPEND script
            "add_test([==[${name}]==] [==[${ARG_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIR}]==]"
            " ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_RETURN_CODE 77 TIMEOUT ${timeout}"
            # Larger suites first, so that a long one does not start last.
            " COST ${enabled})\n")
        if(enabled EQUAL 0)
            string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
