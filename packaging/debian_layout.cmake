# Run by CPack on its staging folder before it makes the .deb: what Debian expects of a binary
# package beyond what the install puts there. Plain installs (cmake --install) stay as they are.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT EXISTS "${usr}/bin/zorv-config")
    message(FATAL_ERROR "debian_layout: no staged install in ${usr}")
endif()

# Manual pages compressed, as gzip -9n (no name, no time stamp) makes them.
file(GLOB pages "${usr}/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# file(COPY), not file(INSTALL): CPack's DESTDIR is still set here and would be prefixed again.
file(COPY "${CPACK_ZORV_PACKAGING_DIR}/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# A native package's changelog: this release, dated when it was packaged (SOURCE_DATE_EPOCH,
# when set, fixes the date).
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}; README.md describes what it does and the
    project's history lists every change.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}
")
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
