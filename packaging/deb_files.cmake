# What each package leaves out of the files installed for all of them, and
# what the .deb adds: run by CPack on a package's staged files before it
# packs them.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(CPACK_GENERATOR STREQUAL "DEB")
  # Debian's copyright file already carries the licence's text; a second
  # copy in the .deb is one lintian counts as extra.
  set(licence "${staged}/share/doc/${CPACK_PACKAGE_NAME}/LICENSE")
  if(NOT EXISTS "${licence}")
    message(FATAL_ERROR "no ${licence} to leave out of the .deb")
  endif()
  file(REMOVE "${licence}")
  # Lintian's overrides of its false findings, under the package's name;
  # 0755 folders and a 0644 file whatever the umask of the one who packs,
  # as install() makes the rest (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS).
  set(lintian "${staged}/share/lintian")
  set(overrides "${lintian}/overrides/${CPACK_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${lintian}/overrides")
  file(CHMOD "${lintian}" "${lintian}/overrides"
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
  file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" "${overrides}")
  file(CHMOD "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
