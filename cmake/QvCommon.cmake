# qv_common: the flags every target of ours compiles with. Link it PRIVATE into each target.
add_library(qv_common INTERFACE)
target_compile_features(qv_common INTERFACE cxx_std_20)
target_include_directories(qv_common INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(qv_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_compile_options(qv_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual
    $<$<BOOL:${QV_WARNINGS_AS_ERRORS}>:-Werror>
    $<$<BOOL:${QV_SANITIZE}>:-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined>)
target_link_options(qv_common INTERFACE
    $<$<BOOL:${QV_SANITIZE}>:-fsanitize=address,undefined>)

# qv_add_library(name STATIC|SHARED sources...): one of our libraries with the common flags.
function(qv_add_library name kind)
    add_library(${name} ${kind} ${ARGN})
    target_link_libraries(${name} PRIVATE qv_common)
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_features(${name} PUBLIC cxx_std_20)
endfunction()
