# `cmake --install` and the Debian package. The program directory build/bin is laid
# out as <prefix>/lib/quillmarch, with its run-time files as the build made them, and
# <prefix>/bin holds links to the two programs; the program finds its directory by
# following the link. Included last, when every target is known.
set(QM_INSTALL_PROGRAM_DIR lib/quillmarch)

# Every executable the build puts into build/bin besides the two programs (tests,
# benchmarks, fuzz targets): they stay out of the installed directory, whoever adds them.
function(qm_collect_executables directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(name ${target} OUTPUT_NAME)
      list(APPEND found ${target})
      if(name)
        list(APPEND found ${name})
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    qm_collect_executables(${subdirectory} nested)
    list(APPEND found ${nested})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
qm_collect_executables(${CMAKE_SOURCE_DIR} qm_all_executables)

set(qm_program_targets qmtool)
if(TARGET quillmarch)
  list(APPEND qm_program_targets quillmarch)
endif()
set(qm_excluded)
foreach(name ${qm_all_executables} test_* uitest_* bench_* fuzz_*)
  list(APPEND qm_excluded PATTERN ${name} EXCLUDE)
endforeach()

# The programs through install(TARGETS), so that they lose the build's search paths.
install(TARGETS ${qm_program_targets} RUNTIME DESTINATION ${QM_INSTALL_PROGRAM_DIR})
# Everything else of the program directory, whoever made it: tilesets, maplets,
# scripts, help pages. "Files" is where a build-tree run keeps its maps.
install(DIRECTORY ${QM_BIN_DIR}/ DESTINATION ${QM_INSTALL_PROGRAM_DIR} USE_SOURCE_PERMISSIONS
        ${qm_excluded} PATTERN Files EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/assets/desktop/installed DESTINATION ${QM_INSTALL_PROGRAM_DIR})
foreach(program ${qm_program_targets})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    message(STATUS \"Installing: \${link}\")
    file(CREATE_LINK ../${QM_INSTALL_PROGRAM_DIR}/${program} \"\${link}\" SYMBOLIC)")
endforeach()

if(TARGET quillmarch)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/desktop/quillmarch.desktop
          DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/desktop/quillmarch-mime.xml
          DESTINATION share/mime/packages RENAME quillmarch.xml)
  install(FILES ${QM_DESKTOP_BUILD_DIR}/${QM_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
  install(DIRECTORY ${QM_DESKTOP_BUILD_DIR}/icons/ DESTINATION share/icons/hicolor)
  foreach(svg ${QM_ICON_SOURCES})
    get_filename_component(name ${svg} NAME_WE)
    if(name MATCHES "-")
      install(FILES ${svg} DESTINATION share/icons/hicolor/scalable/mimetypes)
    else()
      install(FILES ${svg} DESTINATION share/icons/hicolor/scalable/apps)
    endif()
  endforeach()
endif()

# What Debian asks of every package: the copyright, the changelog and manual pages,
# compressed the reproducible way.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/desktop/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/assets/desktop/changelog > ${CMAKE_BINARY_DIR}/desktop/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/desktop/changelog
  VERBATIM)
set(qm_manual_pages)
foreach(program ${qm_program_targets})
  set(page ${CMAKE_BINARY_DIR}/desktop/${program}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/assets/desktop/${program}.1 > ${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/desktop/${program}.1
    VERBATIM)
  list(APPEND qm_manual_pages ${page})
endforeach()
add_custom_target(qm_package_documents ALL DEPENDS ${CMAKE_BINARY_DIR}/desktop/changelog.gz ${qm_manual_pages})
install(FILES ${CMAKE_SOURCE_DIR}/assets/desktop/copyright ${CMAKE_BINARY_DIR}/desktop/changelog.gz
        DESTINATION share/doc/quillmarch)
install(FILES ${qm_manual_pages} DESTINATION share/man/man1)

# The Debian package: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME quillmarch)
set(CPACK_PACKAGE_VENDOR "Quillmarch developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile map editor for tabletop role-playing games")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quillmarch draws the tile maps of tabletop role-playing games: dungeon\n"
       "floors, caves, towns and wilderness on a square grid, with levels, layers,\n"
       "random dungeons, printing, picture export and Zelic Script. qmtool offers\n"
       "the same on the command line.")
set(CPACK_PACKAGE_CONTACT "Quillmarch developers <maintainers@quillmarch.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
if(QM_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QM_HOMEPAGE_URL})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's window-system plugins are loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The MIME, desktop-entry and icon caches are brought up to date by the file
# triggers of shared-mime-info, desktop-file-utils and hicolor-icon-theme, which
# watch the folders these files go into: no maintainer scripts are needed.
include(CPack)
