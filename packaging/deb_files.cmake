# What the .deb leaves out of the files installed for every package: run by
# CPack on each package's staged files before it packs them.
# Debian's copyright file already carries the licence's text; a second copy
# in the .deb is one lintian counts as extra.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
  string(APPEND doc "/share/doc/${CPACK_PACKAGE_NAME}")
  if(NOT EXISTS "${doc}/LICENSE")
    message(FATAL_ERROR "no LICENSE in ${doc} to leave out of the .deb")
  endif()
  file(REMOVE "${doc}/LICENSE")
endif()
