list(APPEND QM_UI_SOURCES
  src/app/about.cpp
  src/app/help_window.cpp
  src/app/main_window.cpp
  src/app/shell_support.cpp
  src/app/splash.cpp
  src/app/tips.cpp
  src/app/update_check.cpp
)
# The command line of the editor, without Qt so that --help and --version need no
# display and tests read it directly.
list(APPEND QM_CORE_SOURCES
  src/app/command_line.cpp
)
