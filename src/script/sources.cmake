list(APPEND QM_CORE_SOURCES
  src/script/engine/builtins.cpp
  src/script/engine/classes.cpp
  src/script/engine/codegen.cpp
  src/script/engine/compiler.cpp
  src/script/engine/disassembler.cpp
  src/script/engine/engine.cpp
  src/script/engine/lexer.cpp
  src/script/engine/parser.cpp
  src/script/engine/preprocessor.cpp
  src/script/engine/vm.cpp
  src/script/host/map_routines.cpp
  src/script/host/script_api.cpp
  src/script/host/script_host.cpp
  src/script/host/text_files.cpp
)
list(APPEND QM_UI_SOURCES
  src/script/script_windows.cpp
  src/script/texteditor.cpp
)
# The script IDE window.
list(APPEND QM_UI_SOURCES
  src/script/ide_editor.cpp
)
