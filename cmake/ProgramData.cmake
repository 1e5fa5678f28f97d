# Copies the delivered data (language files, pictures, report templates, pages ...) into the program folder.
# Att.ini and UpdateClient.ini are delivered only as starting files: the programs write their settings and
# the installed version into them, so an existing one in the program folder is never overwritten.
add_custom_target(program_data ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STLX_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/delivered ${STLX_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/data/Att.ini -DDST=${STLX_PROGRAM_DIR}/Att.ini
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyIfMissing.cmake
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/data/UpdateClient.ini -DDST=${STLX_PROGRAM_DIR}/UpdateClient.ini
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyIfMissing.cmake
  COMMENT "Program folder data"
  VERBATIM)
