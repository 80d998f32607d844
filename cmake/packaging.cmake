# Installation beyond the program itself, and the packages made from it:
# a Debian package on Linux, a zip holding the exe for Windows with a README
# and an MRTG configuration beside it.
#
#   cmake --build build && (cd build && cpack)

include(GNUInstallDirs)

if(NOT WIN32)
  # Debian ships manual pages compressed; -n keeps the archive reproducible.
  find_program(MODEMPROBE_GZIP gzip REQUIRED)
  set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/modemprobe.1.gz)
  add_custom_command(
    OUTPUT ${manual_page}
    COMMAND ${MODEMPROBE_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/modemprobe.1 > ${manual_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/modemprobe.1
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(manual_page ALL DEPENDS ${manual_page})
  install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/mrtg/modemprobe.cfg
                ${PROJECT_SOURCE_DIR}/examples/prometheus/modemprobe.cron
                ${PROJECT_SOURCE_DIR}/examples/prometheus/modemprobe.rules.yml
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/nagios/modemprobe.cfg
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/nagios)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/prometheus/modemprobe-textfile.service
                ${PROJECT_SOURCE_DIR}/examples/prometheus/modemprobe-textfile.timer
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/prometheus)
else()
  # Beside the exe, so that the folder unzipped is the folder installed.
  install(FILES ${PROJECT_SOURCE_DIR}/examples/windows/README.txt
                ${PROJECT_SOURCE_DIR}/examples/windows/modemprobe-mrtg.cfg
                ${PROJECT_SOURCE_DIR}/examples/windows/modemprobe-mrtg.cmd
          DESTINATION bin)
endif()

set(CPACK_PACKAGE_NAME modemprobe)
set(CPACK_PACKAGE_VENDOR "modemprobe")
set(CPACK_PACKAGE_CONTACT "modemprobe maintainers <maintainers@modemprobe.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "cable modem signal probe for MRTG (TX, RX levels and MER)")
set(CPACK_PACKAGE_DESCRIPTION
    "modemprobe reads a cable modem's upstream and downstream status pages over
HTTP, averages the transmit level, the receive level and the modulation error
ratio over all channels, and prints them in the four-line format of an MRTG
external program. The last good readings are kept, so that one failed read
does not show as a drop to zero in the graph.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS mrtg)
  # dpkg-shlibdeps derives the exact library versions from the binary and
  # adds them to the list; the fixed list stands in where it is missing. The
  # libcurl the probe needs is named in either case: the symbols show no
  # option (CURLOPT_QUICK_EXIT) the deadline relies on.
  set(MODEMPROBE_CURL_DEPENDENCY "libcurl4 (>= ${MODEMPROBE_MINIMUM_CURL})")
  find_program(MODEMPROBE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(MODEMPROBE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${MODEMPROBE_CURL_DEPENDENCY}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, ${MODEMPROBE_CURL_DEPENDENCY}, libgcc-s1, libssl3, libstdc++6")
  endif()
endif()

include(CPack)
