# cmake -DSOURCE_DIR=<repository> -P CheckIncludeGraph.cmake
#
# Checks that the include graph between the src/ folders follows the libraries' declared dependencies:
#   - each folder's DEPENDS (in its skerrow_folder_library call) names only folders of a lower layer;
#   - each source or header of a folder includes "other/..." only when `other` is the folder itself or one
#     it depends on, directly or through its dependencies.
# Fails naming every offending file and include. Layers, lowest first (a folder may depend only on
# folders of a lower rank; game and actors, one cyclic pair, may depend on each other):
#   platform, core, ossel, text, scene, render, particles, sound and input, gui, app, game and actors.
# Only includes whose first path element is a src/ folder are checked: "Local.h" and generated headers
# are the folder's own.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -P CheckIncludeGraph.cmake")
endif()

# clang-format off
set(layers
  platform 0
  core 1
  ossel 2
  text 3
  scene 4
  render 5
  particles 6
  sound 7
  input 7
  gui 8
  app 9
  game 10
  actors 10)
# clang-format on
set(folders "")
while(layers)
  list(POP_FRONT layers name rank)
  list(APPEND folders ${name})
  set(rank_${name} ${rank})
endwhile()

set(problems "")

# The declared dependencies of every folder that has a library.
set(present "")
foreach(folder IN LISTS folders)
  set(file ${SOURCE_DIR}/src/${folder}/CMakeLists.txt)
  if(NOT EXISTS ${file})
    continue()
  endif()
  list(APPEND present ${folder})
  file(READ ${file} text)
  # Comments may mention other folders; only the call counts.
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX MATCH "skerrow_folder_library\\(([^)]*)\\)" call "${text}")
  if(NOT call)
    string(APPEND problems "src/${folder}/CMakeLists.txt: no skerrow_folder_library(${folder} ...) call\n")
    set(deps_${folder} "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${CMAKE_MATCH_1}")
  set(deps "")
  set(in_depends FALSE)
  foreach(word IN LISTS words)
    if(word STREQUAL "DEPENDS")
      set(in_depends TRUE)
    elseif(word STREQUAL "SYSTEM_DEPENDS")
      set(in_depends FALSE)
    elseif(in_depends AND NOT word STREQUAL "")
      list(APPEND deps ${word})
    endif()
  endforeach()
  foreach(dep IN LISTS deps)
    if(NOT DEFINED rank_${dep})
      string(APPEND problems "src/${folder}/CMakeLists.txt: DEPENDS names ${dep}, which is not a src/ folder\n")
    elseif(NOT rank_${dep} LESS rank_${folder})
      if(NOT ((folder STREQUAL "game" AND dep STREQUAL "actors") OR (folder STREQUAL "actors" AND dep STREQUAL "game")))
        string(APPEND problems "src/${folder}/CMakeLists.txt: ${folder} depends on ${dep}, which is not below it in the layer order\n")
      endif()
    endif()
  endforeach()
  set(deps_${folder} ${deps})
endforeach()

# The folders each folder may include: itself and the closure of its dependencies.
foreach(folder IN LISTS present)
  set(reach ${folder})
  set(queue ${deps_${folder}})
  while(queue)
    list(POP_FRONT queue dep)
    if(NOT dep IN_LIST reach)
      list(APPEND reach ${dep})
      list(APPEND queue ${deps_${dep}})
    endif()
  endwhile()
  set(reach_${folder} ${reach})
endforeach()

string(REPLACE ";" "|" folder_pattern "${folders}")
foreach(folder IN LISTS present)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.hpp
       ${SOURCE_DIR}/src/${folder}/*.cpp ${SOURCE_DIR}/src/${folder}/*.inl ${SOURCE_DIR}/src/${folder}/*.y
       ${SOURCE_DIR}/src/${folder}/*.l)
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${folder_pattern})/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[\"<]((${folder_pattern})/[^\">]*)[\">]" _ "${line}")
      set(path ${CMAKE_MATCH_1})
      set(target ${CMAKE_MATCH_2})
      if(NOT target IN_LIST reach_${folder})
        string(APPEND problems "${source}: includes \"${path}\", but ${folder} does not depend on ${target}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  # NOTICE prints the lines as they are; the error modes would rewrap them.
  message(NOTICE "${problems}")
  message(FATAL_ERROR "The include graph does not follow the declared dependencies (above).")
endif()
message(STATUS "Include graph follows the declared dependencies of: ${present}")
