# Build switches. The presets in CMakePresets.json set them for dev, ci and release builds.
option(QV_BUILD_TESTS "Build the QtTest executables" ON)
option(QV_BUILD_BENCH "Build the Google Benchmark programs" OFF)
option(QV_BUILD_FUZZERS "Build the libFuzzer targets (clang only; see scripts/fuzz)" OFF)
option(QV_WITH_X11 "Build the X11 platform backend" ON)
option(QV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(QV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QV_BETA_BUILD "A pre-release build (feedback label, beta versions in the update check)" ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

find_program(QV_CCACHE ccache)
if(QV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${QV_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QV_CCACHE}")
endif()

set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_CXX_EXTENSIONS OFF)
