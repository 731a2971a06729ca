list(APPEND QM_CORE_SOURCES
  src/tiles/palette_layout.cpp
  src/tiles/png_decode.cpp
  src/tiles/png_drawing.cpp
  src/tiles/png_image.cpp
  src/tiles/tile_roles.cpp
  src/tiles/tileset.cpp
)
# Per-pixel blending is the renderer's inner loop; let the compiler vectorise it.
set_source_files_properties(src/tiles/png_drawing.cpp PROPERTIES COMPILE_OPTIONS -O3)
list(APPEND QM_UI_SOURCES
  src/tiles/palettes.cpp
  src/tiles/tile_palette.cpp
  src/tiles/tileselector.cpp
)
