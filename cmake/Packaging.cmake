# What `cmake --install` puts beside the programs, and the packages CPack
# makes from it: a .deb and a .tar.gz on Linux, a .zip for Windows.
# packaging/ holds the Debian changelog and the machine-readable copyright
# file; Debian wants the changelog of a native package compressed.
include(${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake)
gzip_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
# LICENSE goes into the .tar.gz and .zip; the .deb drops it (see
# packaging/deb_files.cmake), since Debian's copyright file carries its text.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Lintian's overrides of its false findings go into the .deb alone, added
# there by packaging/deb_files.cmake: they mean nothing in any other install.
# The README's links lead into docs/, installed beside it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

set(RANGE_ESTIMATE_MAINTAINER
    "range-estimate authors <maintainers@range-estimate.invalid>"
    CACHE STRING "The packages' maintainer field, \"Name <address>\"")

set(CPACK_PACKAGE_NAME range-estimate)
set(CPACK_PACKAGE_VENDOR "the range-estimate authors")
set(CPACK_PACKAGE_CONTACT "${RANGE_ESTIMATE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "estimate the distinct values of a binary stream of 32-bit integers")
set(CPACK_PACKAGE_DESCRIPTION
    "range-estimate reads a binary stream of unsigned 32-bit little-endian
integers (a count, the values, a reference answer) on standard input and
prints, in one pass and in constant memory, the smaller of the number of
values and the width of their range beside the reference. u32stream makes,
decodes and checks such streams; range-characterize measures the estimate
over grids of generated streams or over stream files.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# strip keeps .comment, the compiler's name and version, which no program
# reads; installing stripped (cpack, `cmake --install --strip`) drops it.
if(NOT WIN32 AND CMAKE_OBJCOPY)
  foreach(program IN ITEMS range-estimate u32stream range-characterize)
    if(TARGET ${program})
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
    endif()
  endforeach()
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_files.cmake)
# Directories 0755 whatever the umask of the one who packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Dependencies from the libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# range-characterize --plot runs gnuplot; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gnuplot-nox)

include(CPack)
