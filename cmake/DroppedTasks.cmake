# Dropped tasks: the compiler refuses a call whose task is thrown away (cmake/TaskNodiscard.h);
# scripts/check-tasks.sh flags the spelled-out ways of doing the same (Q_UNUSED, void casts).
set(LOCKMERE_TASK_NODISCARD ${PROJECT_SOURCE_DIR}/cmake/TaskNodiscard.h)
list(APPEND LOCKMERE_WARNINGS -Werror=unused-result)
if(LOCKMERE_PCH)
    # It must come before QCoro's header, which every precompiled header holds.
    foreach(kind CORE UI TEST)
        list(PREPEND LOCKMERE_PCH_${kind} ${LOCKMERE_TASK_NODISCARD})
    endforeach()
else()
    add_compile_options(-include ${LOCKMERE_TASK_NODISCARD})
endif()
