# Installation and packages: a Debian package on Linux, a zip of morvane.exe on Windows.
set(CPACK_PACKAGE_NAME morvane)
set(MORVANE_MAINTAINER "The Morvane developers <morvane@users.noreply.github.com>")
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_CONTACT ${MORVANE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "corrects the Fieldbox toolbox position of the Clarion 5 IDE")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Text files for a Windows user end their lines with CRLF.
  foreach(text README-windows.txt:README.txt ../LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" pair ${text})
    list(GET pair 0 from)
    list(GET pair 1 to)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${from} ${PROJECT_BINARY_DIR}/lf-${to} @ONLY)
    file(READ ${PROJECT_BINARY_DIR}/lf-${to} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/${to} "${content}")
    install(FILES ${PROJECT_BINARY_DIR}/${to} DESTINATION .)
  endforeach()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME morvane-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME morvane-${PROJECT_VERSION}-win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(doc share/doc/morvane)
  # A package without a Debian revision is native: its changelog.gz must be in Debian's format.
  add_custom_command(
    OUTPUT morvane.1.gz changelog.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/morvane.1 > morvane.1.gz
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DPACKAGE=morvane
            -DMAINTAINER=${MORVANE_MAINTAINER} -DOUTPUT=changelog -P
            ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    COMMAND gzip -9n -f changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/morvane.1 ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    VERBATIM)
  add_custom_target(package_documents ALL DEPENDS morvane.1.gz changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/morvane.1.gz DESTINATION share/man/man1)
  # The compilers' notes in .comment are of no use in a package; Debian's own tools drop them too.
  install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/morvane\")")
  # The project's README.md links to pictures and documents that are not installed: the package
  # has a plain-text README of its own.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README ${PROJECT_BINARY_DIR}/README @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
                ${PROJECT_BINARY_DIR}/README DESTINATION ${doc})
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MORVANE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Morvane shows the position and size of the Fieldbox toolbox that the Clarion 5\nIDE keeps in c5ee.ini, lets you correct them and writes them back, changing\nnothing else in the file and never leaving it half written.")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
include(CPack)
