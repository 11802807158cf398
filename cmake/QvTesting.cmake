# qv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One QtTest executable registered with ctest. Labels: unit, widgets, x11, ocr.
#  - unit and widgets tests run on the offscreen platform;
#  - x11 tests run under scripts/with-xvfb, which uses the DISPLAY that scripts/test started or, when the test
#    is run alone, starts a private Xvfb for the test's lifetime.
# Time-out: generous for two slow cores with sanitizers; a test only reaches it when it hangs.
# OMP_THREAD_LIMIT=1: Tesseract's OpenMP threads spin while they wait; next to other tests on a busy machine
# that made an OCR test take ten times as long.
function(qv_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE qv_common qv_testsupport Qt6::Test ${T_LIBS})
    if("x11" IN_LIST T_LABELS)
        add_test(NAME ${name} COMMAND "${PROJECT_SOURCE_DIR}/scripts/with-xvfb" $<TARGET_FILE:${name}>)
        set(platform xcb)
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(platform offscreen)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT 600
        ENVIRONMENT "QV_TEST=1;OMP_THREAD_LIMIT=1;LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=${platform};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
