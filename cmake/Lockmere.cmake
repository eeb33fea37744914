# Build helpers shared by every folder. Sources are globbed per folder so that a new
# file needs no edit of a shared CMake file.

set(LOCKMERE_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/LockmereSuites.cmake)

set(LOCKMERE_WARNINGS -Wall -Wextra -Wno-missing-field-initializers -Winvalid-pch)

# Build time. Most of a file's compile time here is spent on the Qt, QCoro, JSON and test
# framework headers and on the inline code they bring, which every file compiles again. Two
# remedies, both on by default (turn one off to check that a file includes what it uses):
# - Unity batches: the sources of a module or test suite compile a few at a time as one file, so
#   the header code is compiled once per batch. Files of one module share a batch, so names
#   with internal linkage (anonymous namespaces, `static`) must be unique within the module
#   (the compiler names both files when two meet). A file that cannot share a batch is listed
#   in `lockmere_compile_alone(...)` beside its module.
# - Precompiled headers: the common external headers, parsed once per kind of target
#   (lockmere_speed_up).
option(LOCKMERE_UNITY "Compile each module's and test suite's sources in batches" ON)
set(LOCKMERE_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch (0: a whole target in one)")
option(LOCKMERE_PCH "Precompile the common Qt, QCoro, JSON and test framework headers" ON)
# Line tables are all the sanitizers' reports need; full debug info doubles the objects and the
# link. The test command sets this.
option(LOCKMERE_LINE_DEBUG_INFO "Emit line tables only (-g1) instead of full debug info" OFF)
if(LOCKMERE_LINE_DEBUG_INFO)
    add_compile_options(-g1)
endif()

# The headers precompiled per kind of target: the vault core and platform services (no GUI),
# the screens, and the test suites.
set(LOCKMERE_PCH_CORE
    <algorithm> <array> <chrono> <cstdint> <exception> <functional> <memory> <optional> <stdexcept>
    <string> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash> <QList>
    <QMap> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl>
    <nlohmann/json.hpp> <qcorotask.h>)
set(LOCKMERE_PCH_UI ${LOCKMERE_PCH_CORE}
    <QAbstractButton> <QAction> <QApplication> <QCheckBox> <QColor> <QDialog> <QEvent> <QFontMetrics>
    <QFrame> <QHBoxLayout> <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QPlainTextEdit>
    <QPushButton> <QScrollArea> <QScrollBar> <QStackedWidget> <QStyle> <QVBoxLayout> <QVariantAnimation>
    <QWidget>)
set(LOCKMERE_PCH_TEST ${LOCKMERE_PCH_UI} <QSignalSpy> <QTemporaryDir> <QTest> <gmock/gmock.h> <gtest/gtest.h>)

# lockmere_compile_alone(<file>...): files (relative to the calling folder) that keep a helper of
# the same name as another file of their module compile on their own, outside the batches.
function(lockmere_compile_alone)
    foreach(file IN LISTS ARGN)
        set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

# lockmere_speed_up(<target> <CORE|UI|TEST>): unity batches and the precompiled headers of that
# kind for a target with several sources. The headers are compiled once per kind and type of
# target and reused by the others, which saves a header compile per target. GCC takes a
# precompiled header only where every macro defined for it is defined again and -fPIC/-fPIE
# match: libraries reuse a small target of their own with the fewest Qt module macros
# (lockmere_pch_core, lockmere_pch_ui), programs the first program of their kind (the test
# suites all see the same modules). A file that cannot use the shared header fails the build
# (-Werror=invalid-pch) instead of compiling slowly without it.
set(LOCKMERE_PCH_DEPS_CORE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
set(LOCKMERE_PCH_DEPS_UI Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json)
function(lockmere_speed_up target kind)
    if(LOCKMERE_UNITY)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${LOCKMERE_UNITY_BATCH_SIZE})
    endif()
    if(NOT LOCKMERE_PCH)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" AND DEFINED LOCKMERE_PCH_DEPS_${kind})
        string(TOLOWER lockmere_pch_${kind} donor)
        if(NOT TARGET ${donor})
            file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${donor}.cpp CONTENT "// The precompiled headers' own target.\n")
            add_library(${donor} OBJECT ${CMAKE_BINARY_DIR}/${donor}.cpp)
            target_link_libraries(${donor} PRIVATE ${LOCKMERE_PCH_DEPS_${kind}})
            target_precompile_headers(${donor} PRIVATE ${LOCKMERE_PCH_${kind}})
        endif()
    else()
        get_property(donor GLOBAL PROPERTY LOCKMERE_PCH_${kind}_PROGRAM)
        if(NOT donor)
            set_property(GLOBAL PROPERTY LOCKMERE_PCH_${kind}_PROGRAM ${target})
            target_precompile_headers(${target} PRIVATE ${LOCKMERE_PCH_${kind}})
            return()
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    target_compile_options(${target} PRIVATE -Werror=invalid-pch)
endfunction()

# lockmere_module(<target> <folder> [PCH CORE|UI] [DEPS ...]): one static library per subsystem
# folder. Files under a `fakes/` folder are left out (they are test doubles). What it may include
# is declared beside it (lockmere_include_roots, cmake/IncludeRoots.cmake).
function(lockmere_module target folder)
    cmake_parse_arguments(ARG "" "PCH" "DEPS;EXCLUDE" ${ARGN})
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
    target_compile_options(${target} PRIVATE ${LOCKMERE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(NOT ARG_PCH)
        set(ARG_PCH UI)
    endif()
    lockmere_speed_up(${target} ${ARG_PCH})
endfunction()

# lockmere_test_suite(<target> <folder> [DEPS ...]): one GoogleTest executable per tests folder,
# each test suite its own CTest test (`<target>.<suite>`, cmake/LockmereSuites.cmake), run headless.
function(lockmere_test_suite target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_compile_options(${target} PRIVATE ${LOCKMERE_WARNINGS})
    target_link_libraries(${target} PRIVATE lockmere_test_support ${ARG_DEPS})
    lockmere_speed_up(${target} TEST)
    lockmere_add_suites(${target})
endfunction()

# lockmere_add_suites(<target>): lists the program's tests when CTest starts (again only after the
# program was rebuilt) and registers one CTest test per test suite.
function(lockmere_add_suites target)
    set(program $<TARGET_FILE:${target}>)
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake CONTENT
"if(EXISTS [==[${program}]==])
    if(NOT EXISTS [==[${tests_file}]==] OR NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${program}]==]
       OR NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${LOCKMERE_SUITES_SCRIPT}]==])
        include([==[${LOCKMERE_SUITES_SCRIPT}]==])
        lockmere_register_suites(PROGRAM [==[${program}]==] PREFIX ${target}
            WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] TIMEOUT 300 PER_TEST_TIMEOUT 60
            OUTPUT [==[${tests_file}]==])
    endif()
    include([==[${tests_file}]==])
else()
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
endfunction()
