# Where `cmake --install` puts the program's files, as folders relative to the installation prefix
# (GNUInstallDirs). The installed folder is relocatable: the program finds its own files relative to its
# executable, through QV_PRIVATE_DIR_FROM_BIN, and never through the prefix.
#   bin/Quorvel                          the program
#   lib/quorvel/                         its private files: the barcode library, QuorvelUpdater and its archive
#   share/applications, share/icons, share/metainfo, share/mime, share/man, share/doc/quorvel
# The language tables, styles and icons are compiled into the program.
include(GNUInstallDirs)
# The documents' folder is named after the package, as Debian wants it.
set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel")
set(QV_INSTALL_PRIVATEDIR "${CMAKE_INSTALL_LIBDIR}/quorvel")
file(RELATIVE_PATH QV_PRIVATE_DIR_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${QV_INSTALL_PRIVATEDIR}")
# The desktop's name of the program: desktop entry, icon, metainfo and MIME package.
set(QV_APP_ID "app.quorvel.Quorvel")

# qv_rfc2822_date(<YYYY-MM-DD> <out>): the day as "Thu, 17 Dec 2026 12:00:00 +0000" (Debian change logs).
function(qv_rfc2822_date day out)
    string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" match "${day}")
    if(NOT match)
        message(FATAL_ERROR "not a date: ${day}")
    endif()
    math(EXPR y "${CMAKE_MATCH_1}")
    math(EXPR m "1${CMAKE_MATCH_2} - 100")
    math(EXPR d "1${CMAKE_MATCH_3} - 100")
    # Sakamoto's weekday: 0 is Sunday.
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    if(m LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR i "${m} - 1")
    list(GET offsets ${i} t)
    math(EXPR w "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${t} + ${d}) % 7")
    set(days Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET days ${w} wd)
    list(GET months ${i} mn)
    set(${out} "${wd}, ${CMAKE_MATCH_3} ${mn} ${CMAKE_MATCH_1} 12:00:00 +0000" PARENT_SCOPE)
endfunction()
