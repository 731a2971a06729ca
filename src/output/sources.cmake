list(APPEND QM_CORE_SOURCES
  src/output/image_export.cpp
  src/output/picture_writers.cpp
)
list(APPEND QM_UI_SOURCES
  src/output/export_commands.cpp
)
list(APPEND QM_CORE_SOURCES
  src/output/print_layout.cpp
  src/output/print_page.cpp
)
list(APPEND QM_UI_SOURCES
  src/output/print_commands.cpp
  src/output/print_painter.cpp
  src/output/printoptions.cpp
)
