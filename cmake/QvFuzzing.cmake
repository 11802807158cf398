# qv_add_fuzzer(<name> SOURCES ... [LIBS ...]): a libFuzzer target fuzz_<name>.
# Fuzzers are built only in the clang build that scripts/fuzz configures (QV_BUILD_FUZZERS=ON), where every
# library of ours is compiled with coverage and AddressSanitizer too. Each target's seed corpus lives in
# tests/data/fuzz/<name>/ (optional).
function(qv_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE qv_common ${F_LIBS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
