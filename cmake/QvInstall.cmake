# Install rules: `cmake --install` lays out the relocatable folder described in QvInstallDirs.cmake, which
# CPack packs (QvPackage.cmake). The build itself makes nothing of it: the manual page and the updater's
# archive are made while installing, so test builds never pay for them.
set(qv_linux "${PROJECT_SOURCE_DIR}/resources/linux")

install(TARGETS Quorvel RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS QuorvelUpdater RUNTIME DESTINATION "${QV_INSTALL_PRIVATEDIR}")
install(TARGETS qvzxing LIBRARY DESTINATION "${QV_INSTALL_PRIVATEDIR}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The updater's archive beside it: QuorvelUpdater.zip, the file the update hand-over unpacks.
install(CODE "
    set(qv_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_PRIVATEDIR}\")
    file(REMOVE \"\${qv_dir}/QuorvelUpdater.zip\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -E tar cf QuorvelUpdater.zip --format=zip QuorvelUpdater
        WORKING_DIRECTORY \"\${qv_dir}\" RESULT_VARIABLE qv_rc)
    if(NOT qv_rc EQUAL 0)
        message(FATAL_ERROR \"cannot make \${qv_dir}/QuorvelUpdater.zip\")
    endif()
    message(STATUS \"Installing: \${qv_dir}/QuorvelUpdater.zip\")
")

# The desktop's view of the program: menu entry, icons, AppStream metainfo, the macro file type.
install(FILES "${qv_linux}/${QV_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(DIRECTORY "${qv_linux}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
configure_file("${qv_linux}/${QV_APP_ID}.metainfo.xml.in" "${PROJECT_BINARY_DIR}/linux/${QV_APP_ID}.metainfo.xml"
    @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/linux/${QV_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${qv_linux}/${QV_APP_ID}.mime.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
    RENAME "${QV_APP_ID}.xml")

# Documents: the licence summary and the Debian change log (compressed as Debian wants it).
install(FILES "${qv_linux}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
qv_rfc2822_date("${QV_RELEASE_DATE}" QV_RELEASE_DATE_RFC2822)
configure_file("${qv_linux}/changelog.Debian.in" "${PROJECT_BINARY_DIR}/linux/changelog.Debian" @ONLY)

# The manual page is made from the program's own "--help" text, so the two never disagree.
install(CODE "
    set(qv_doc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    set(qv_man \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
    file(MAKE_DIRECTORY \"\${qv_doc}\" \"\${qv_man}\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DPROGRAM=$<TARGET_FILE:Quorvel>\" \"-DOUT=\${qv_man}/Quorvel.1\"
        -DVERSION=${PROJECT_VERSION} -DDATE=${QV_RELEASE_DATE} -P \"${PROJECT_SOURCE_DIR}/cmake/QvManPage.cmake\"
        RESULT_VARIABLE qv_rc)
    if(NOT qv_rc EQUAL 0)
        message(FATAL_ERROR \"cannot make the manual page\")
    endif()
    file(COPY_FILE \"${PROJECT_BINARY_DIR}/linux/changelog.Debian\" \"\${qv_doc}/changelog.Debian\")
    foreach(qv_file \"\${qv_man}/Quorvel.1\" \"\${qv_doc}/changelog.Debian\")
        file(REMOVE \"\${qv_file}.gz\")
        execute_process(COMMAND gzip -9n \"\${qv_file}\" RESULT_VARIABLE qv_rc)
        if(NOT qv_rc EQUAL 0)
            message(FATAL_ERROR \"cannot compress \${qv_file}\")
        endif()
        message(STATUS \"Installing: \${qv_file}.gz\")
    endforeach()
")

# Installing and packing build nothing themselves: scripts/package builds just the installed targets first, so
# that the benchmarks of a release tree are not built for a package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
