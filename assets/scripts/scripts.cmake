# The sample scripts of the "Scripts" folder beside the program, copied as they are;
# a script added here is picked up at the next configure.
file(GLOB QM_SAMPLE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/scripts/*.run)
foreach(script ${QM_SAMPLE_SCRIPTS})
  get_filename_component(name ${script} NAME)
  add_custom_command(
    OUTPUT ${QM_BIN_DIR}/Scripts/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_BIN_DIR}/Scripts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${script} ${QM_BIN_DIR}/Scripts/${name}
    DEPENDS ${script}
    VERBATIM)
  list(APPEND QM_RUNTIME_FILES ${QM_BIN_DIR}/Scripts/${name})
endforeach()
