# Build helpers shared by every folder. Sources are globbed per folder so that a new
# file needs no edit of a shared CMake file.

set(LOCKMERE_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# lockmere_module(<target> <folder> [DEPS ...]): one static library per subsystem folder.
# Files under a `fakes/` folder are left out (they are test doubles).
function(lockmere_module target folder)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
    list(FILTER sources EXCLUDE REGEX "/fakes/")
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${LOCKMERE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# lockmere_test_suite(<target> <folder> [DEPS ...]): one GoogleTest executable per tests folder,
# each test case its own CTest test, run headless.
function(lockmere_test_suite target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_compile_options(${target} PRIVATE ${LOCKMERE_WARNINGS})
    target_link_libraries(${target} PRIVATE lockmere_test_support ${ARG_DEPS})
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   TIMEOUT 300)
endfunction()
