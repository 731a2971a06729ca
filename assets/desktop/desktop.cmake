# What a desktop needs to show the editor in its menus and to open its files: the
# menu entry, the file types, the icons and the software centre's description.
# Included only when the editor itself is built.
set(QM_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/assets/desktop)
set(QM_DESKTOP_BUILD_DIR ${CMAKE_BINARY_DIR}/desktop)

set(QM_APPSTREAM_ID "org.quillmarch.Quillmarch" CACHE STRING "AppStream component id")
# The project has no home on the web yet. A packager who sets one gets it linked
# from the software centre and the package, with docs/editor.png served from it
# as the screenshot; without it the description simply has no link.
set(QM_HOMEPAGE_URL "" CACHE STRING "Project home page (none when empty)")
set(QM_APPSTREAM_WEB "")
if(QM_HOMEPAGE_URL)
  string(CONCAT QM_APPSTREAM_WEB
         "  <url type=\"homepage\">${QM_HOMEPAGE_URL}</url>\n"
         "  <screenshots>\n"
         "    <screenshot type=\"default\">\n"
         "      <caption>A random dungeon level in the editor</caption>\n"
         "      <image>${QM_HOMEPAGE_URL}/docs/editor.png</image>\n"
         "    </screenshot>\n"
         "  </screenshots>\n")
endif()

# Icons: drawn as SVG, rendered into the sizes icon themes hold.
find_package(Qt6 REQUIRED COMPONENTS Svg)
add_executable(qm_render_icons ${QM_DESKTOP_DIR}/render_icons.cpp)
target_link_libraries(qm_render_icons PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(qm_render_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QM_ASSET_TOOL_DIR})

set(QM_ICON_SIZES 16 22 24 32 48 64 128 256)
file(GLOB QM_ICON_SOURCES CONFIGURE_DEPENDS ${QM_DESKTOP_DIR}/icons/*.svg)
set(QM_ICON_PNGS)
set(QM_APP_ICON_PNGS)
foreach(svg ${QM_ICON_SOURCES})
  get_filename_component(name ${svg} NAME_WE)
  if(name MATCHES "-")
    set(context mimetypes)
  else()
    set(context apps)
  endif()
  foreach(size ${QM_ICON_SIZES})
    set(png ${QM_DESKTOP_BUILD_DIR}/icons/${size}x${size}/${context}/${name}.png)
    list(APPEND QM_ICON_PNGS ${png})
    if(context STREQUAL "apps")
      list(APPEND QM_APP_ICON_PNGS ${png})
      set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS ${name}-${size}.png)
    endif()
  endforeach()
endforeach()
string(REPLACE ";" "," qm_icon_size_list "${QM_ICON_SIZES}")
add_custom_command(
  OUTPUT ${QM_ICON_PNGS}
  COMMAND qm_render_icons ${QM_DESKTOP_BUILD_DIR}/icons ${qm_icon_size_list} ${QM_ICON_SOURCES}
  DEPENDS qm_render_icons ${QM_ICON_SOURCES}
  COMMENT "Rendering the icons"
  VERBATIM)
add_custom_target(qm_desktop_icons ALL DEPENDS ${QM_ICON_PNGS})

# The editor carries its own icon, so its windows show it wherever it was put.
if(TARGET quillmarch)
  qt_add_resources(quillmarch qm_app_icon PREFIX /icons FILES ${QM_APP_ICON_PNGS})
endif()

configure_file(${QM_DESKTOP_DIR}/quillmarch.metainfo.xml.in
               ${QM_DESKTOP_BUILD_DIR}/${QM_APPSTREAM_ID}.metainfo.xml @ONLY)
