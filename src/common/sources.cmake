list(APPEND QM_CORE_SOURCES
  src/common/byte_stream.cpp
  src/common/errors.cpp
  src/common/file_io.cpp
  src/common/temporary_paths.cpp
  src/common/text_encoding.cpp
  src/common/user_folders.cpp
)
# The Qt half of user_interaction.h and text_encoding.h (dialog plumbing and record
# text conversion), and the drawn tool bar pictures: what every subsystem's windows share.
list(APPEND QM_UI_SOURCES
  src/common/drawn_icons.cpp
  src/common/qt_dialogs.cpp
  src/common/record_text.cpp
)
