# Include roots: each module compiles against a view of the source tree that holds only its own
# folder and the folders (or single headers) it may use, so an include against the module
# directions does not compile. scripts/check-includes.sh keeps the same table in readable form
# (and `--table` counts who includes whom).
#
# A view is a folder of the build tree with links to the real folders and files, under their
# paths in the source tree: includes keep their full spelling ("app/core/...").

# The core headers the UI toolkit uses (detached tasks, error types, failure log, clock), with
# the core headers these include in turn.
set(LOCKMERE_UI_CORE_HEADERS
    app/core/async/Detached.h app/core/errors/Exceptions.h app/core/errors/FailureLog.h app/core/time/Clock.h
    app/core/model/EnumNames.h)
# The core headers the test support headers include (with theirs), beyond a suite's own roots.
set(LOCKMERE_TEST_SUPPORT_CORE_HEADERS
    app/core/errors/ErrorTypeName.h app/core/errors/Exceptions.h app/core/model/EnumNames.h app/core/time/Clock.h
    app/core/vault/Completion.h)

# What each module may include, its own folder first.
set(LOCKMERE_ROOTS_platform app/platform)
set(LOCKMERE_ROOTS_core app/core app/platform)
set(LOCKMERE_ROOTS_ui app/ui app/platform ${LOCKMERE_UI_CORE_HEADERS})
foreach(feature entries sync sharing integration)
    set(LOCKMERE_ROOTS_${feature} app/${feature} app/core app/platform app/ui)
endforeach()
# The composition root sees every module.
set(LOCKMERE_ROOTS_shell app)

# lockmere_include_roots(<target> <PUBLIC|PRIVATE> <path>...): <target> includes project headers
# only from these paths (folders or files, relative to the source tree). A path inside another
# listed folder is already part of the view.
function(lockmere_include_roots target scope)
    if(NOT TARGET ${target})
        return()
    endif()
    set(view ${CMAKE_BINARY_DIR}/include-roots/${target})
    # Removes the links themselves, never what they point to.
    file(REMOVE_RECURSE ${view})
    set(paths ${ARGN})
    list(REMOVE_DUPLICATES paths)
    foreach(path IN LISTS paths)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
            message(FATAL_ERROR "include root ${path} of ${target} does not exist")
        endif()
        set(covered FALSE)
        foreach(other IN LISTS paths)
            string(FIND "${path}" "${other}/" at)
            if(at EQUAL 0)
                set(covered TRUE)
            endif()
        endforeach()
        if(NOT covered)
            get_filename_component(parent ${view}/${path} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${view})
endfunction()

# lockmere_test_roots(<target> <module>...): a test suite sees what the modules it tests may
# include, the matching test folders, the test support and the stand-in servers.
function(lockmere_test_roots target)
    set(paths)
    foreach(module IN LISTS ARGN)
        foreach(root IN LISTS LOCKMERE_ROOTS_${module})
            list(APPEND paths ${root})
            if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${root})
                string(REGEX REPLACE "^app" "tests" tests_root ${root})
                if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${tests_root})
                    list(APPEND paths ${tests_root})
                endif()
            endif()
        endforeach()
    endforeach()
    lockmere_include_roots(${target} PRIVATE ${paths} tests/support ${LOCKMERE_TEST_SUPPORT_CORE_HEADERS} tools)
endfunction()
