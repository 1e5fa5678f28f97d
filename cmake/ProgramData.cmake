# Copies the delivered data (language files, pictures, report templates, pages ...) into the program folder.
# Att.ini is delivered only as a starting file: an existing one in the program folder is never overwritten.
add_custom_target(program_data ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STLX_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/delivered ${STLX_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/data/Att.ini -DDST=${STLX_PROGRAM_DIR}/Att.ini
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyIfMissing.cmake
  COMMENT "Program folder data"
  VERBATIM)
