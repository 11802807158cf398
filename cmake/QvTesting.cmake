# Every test runs as a user of its own (scripts/with-private-session): a fresh HOME and XDG folders, a runtime
# folder of mode 0700 and a session bus that knows only the test's own service files, so a run on a user's
# desktop reads and writes none of their files and talks to none of their services (no settings, keyring,
# notification daemon or running Quorvel of theirs). Tests are registered only through the two functions
# below; qv_check_hermetic_tests() refuses the configuration when a test was added another way.
#
# Labels: unit, widgets, x11, ocr.
#  - unit and widgets tests run on the offscreen platform;
#  - x11 tests run under scripts/with-xvfb, which uses the X server that scripts/test or an outer with-xvfb
#    started or, when there is none (or the test sets DISPLAY to empty), a private Xvfb for the test's lifetime.
# Time-out: generous for two slow cores with sanitizers; a test only reaches it when it hangs.
# OMP_THREAD_LIMIT=1: Tesseract's OpenMP threads spin while they wait; next to other tests on a busy machine
# that made an OCR test take ten times as long.

# qv_register_test(<name> COMMAND <program> [args...] [LABELS ...]): registers a test of any program.
function(qv_register_test name)
    cmake_parse_arguments(T "" "" "COMMAND;LABELS" ${ARGN})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    set(command "${PROJECT_SOURCE_DIR}/scripts/with-private-session")
    if("x11" IN_LIST T_LABELS)
        list(APPEND command "${PROJECT_SOURCE_DIR}/scripts/with-xvfb")
        set(platform xcb)
    else()
        set(platform offscreen)
    endif()
    add_test(NAME ${name} COMMAND ${command} ${T_COMMAND})
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT 600
        ENVIRONMENT "QV_TEST=1;OMP_THREAD_LIMIT=1;LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=${platform};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    set_property(GLOBAL APPEND PROPERTY QV_HERMETIC_TESTS ${name})
endfunction()

# qv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...]): one QtTest executable, registered as above.
function(qv_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE qv_common qv_testsupport Qt6::Test ${T_LIBS})
    qv_register_test(${name} COMMAND $<TARGET_FILE:${name}> LABELS ${T_LABELS})
endfunction()

# The tests of a directory and of every directory below it.
function(qv_tests_below dir out)
    get_property(tests DIRECTORY "${dir}" PROPERTY TESTS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        qv_tests_below("${sub}" below)
        list(APPEND tests ${below})
    endforeach()
    set(${out} ${tests} PARENT_SCOPE)
endfunction()

# Run at the end of the configuration: every test of the project was registered through qv_register_test.
function(qv_check_hermetic_tests)
    qv_tests_below("${PROJECT_SOURCE_DIR}" all)
    get_property(hermetic GLOBAL PROPERTY QV_HERMETIC_TESTS)
    list(REMOVE_ITEM all ${hermetic})
    if(all)
        message(FATAL_ERROR "tests not registered through qv_register_test or qv_add_test, so they would run "
                            "with the user's home folder and session bus: ${all}")
    endif()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL qv_check_hermetic_tests)
