cmake_policy(VERSION 3.25)
# Folders are layers: a file may include its own folder and the folders below it, never one above.
# Bottom to top; the test peers (tools/), the benchmarks and the tests stand above the product and may
# include any of it, while nothing of the product includes them.
set(STLX_LAYERS platform codetables devicelib core webview updater migration devicecomm attendance dashboard management settings app)
set(STLX_ABOVE_THE_PRODUCT tools bench tests)

# Checks every C and C++ file of the product under root; a FATAL_ERROR names each include that runs up
# (or into the test peers), with its file and line. Run when the build is configured, and from a test:
#   cmake -D STLX_LAYER_ROOT=<source folder> -P cmake/IncludeLayers.cmake
function(stlx_check_include_layers root)
  set(known ${STLX_LAYERS} ${STLX_ABOVE_THE_PRODUCT})
  list(LENGTH STLX_LAYERS above)
  set(faults "")
  foreach(folder IN LISTS STLX_LAYERS)
    list(FIND STLX_LAYERS ${folder} rank)
    file(GLOB_RECURSE sources LIST_DIRECTORIES false "${root}/${folder}/*.h" "${root}/${folder}/*.hpp" "${root}/${folder}/*.c"
         "${root}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" target "${line}")
        if(target STREQUAL folder OR NOT target IN_LIST known)
          continue()
        endif()
        list(FIND STLX_LAYERS ${target} target_rank)
        if(target_rank EQUAL -1)
          set(target_rank ${above})
        endif()
        if(target_rank GREATER rank)
          file(RELATIVE_PATH shown ${root} ${source})
          string(STRIP "${line}" line)
          list(APPEND faults "  ${shown}: ${line} (${folder} stands below ${target})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n" listed)
    list(JOIN STLX_LAYERS " < " order)
    message(FATAL_ERROR "layering: includes that run up the layers (${order}):\n${listed}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED STLX_LAYER_ROOT)
  stlx_check_include_layers(${STLX_LAYER_ROOT})
endif()
