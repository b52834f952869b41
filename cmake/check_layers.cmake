# Fails when a layer reaches around the layer order of cmake/layer_order.cmake (a quoted include of a
# header of a higher layer or of a peer), when a source file lies in no layer, or when a pure layer
# reaches QtGui or QtWidgets, directly or through a header it includes, or when a file other than its
# own implementation includes a private header (CV_FOLDER_PRIVATE_HEADERS). Linking Qt6::Core alone does
# not stop `#include <QtGui/QColor>`: the Qt include root is on every include path.
# Run as: cmake -DCV_SOURCE_DIR=<checkout> -DCV_QT_HEADERS=<qt include root> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layer_order.cmake)

# The pure layers: plain C++ on QtCore, tested fast and headless. The painting code of sheet/engrave
# is a layer of its own (sheet/engrave/paint).
set(CV_PURE_LAYERS
  model
  settings
  io
  export
  buses
  audio/playback
  sheet/edit
  sheet/engrave
  sheet/interaction
)
# Qt modules that need a display.
set(CV_GUI_MODULES QtGui QtWidgets QtOpenGL QtOpenGLWidgets QtPrintSupport QtSvg QtSvgWidgets)

foreach(var CV_SOURCE_DIR CV_QT_HEADERS)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "check_layers: ${var} is not a folder: '${${var}}'")
  endif()
endforeach()

# The level of each layer, counted from the bottom.
set(cv_layers "")
set(level 0)
foreach(entry IN LISTS CV_LAYER_ORDER)
  string(REPLACE " " ";" peers "${entry}")
  foreach(layer IN LISTS peers)
    list(APPEND cv_layers ${layer})
    set(level_${layer} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

# The layer of a file given relative to src/: the deepest listed folder that holds it, or "".
function(cv_layer_of file out)
  get_filename_component(dir "${file}" DIRECTORY)
  while(dir AND NOT dir IN_LIST cv_layers)
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# Every header name a GUI module provides, so a bare <QColor> is known as well as <QtGui/QColor>.
set(gui_names "")
foreach(module IN LISTS CV_GUI_MODULES)
  file(GLOB names RELATIVE "${CV_QT_HEADERS}/${module}" "${CV_QT_HEADERS}/${module}/*")
  list(APPEND gui_names ${names})
endforeach()
file(GLOB core_names RELATIVE "${CV_QT_HEADERS}/QtCore" "${CV_QT_HEADERS}/QtCore/*")
list(REMOVE_ITEM gui_names ${core_names})
list(REMOVE_DUPLICATES gui_names)

# Whether <name> comes from a GUI module.
function(cv_is_gui_include name out)
  set(result FALSE)
  string(REGEX MATCH "^([^/]+)" first "${name}")
  if(first IN_LIST CV_GUI_MODULES OR name IN_LIST gui_names)
    set(result TRUE)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(src "${CV_SOURCE_DIR}/src")

# The includes of a file relative to src/: quoted ones resolved to files under src/ (next to the
# file first, then from src/) in `quoted`, angle-bracket names in `angled`.
function(cv_includes_of file quoted angled)
  set(q "")
  set(a "")
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${src}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "<")
      list(APPEND a "${name}")
    elseif(EXISTS "${src}/${dir}/${name}" AND NOT IS_DIRECTORY "${src}/${dir}/${name}")
      file(RELATIVE_PATH next "${src}" "${src}/${dir}/${name}")
      list(APPEND q "${next}")
    elseif(EXISTS "${src}/${name}" AND NOT IS_DIRECTORY "${src}/${name}")
      list(APPEND q "${name}")
    endif()
  endforeach()
  set(${quoted} "${q}" PARENT_SCOPE)
  set(${angled} "${a}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${src}" "${src}/*.h" "${src}/*.cpp" "${src}/*.inc")
list(SORT files)

# Step 1, the order: every file lies in a layer and includes its own layer and the levels below.
set(order_violations "")
foreach(file IN LISTS files)
  cv_layer_of("${file}" layer)
  if(NOT layer)
    list(APPEND order_violations "src/${file} lies in no layer of cmake/layer_order.cmake")
    continue()
  endif()
  if(layer IN_LIST CV_PURE_LAYERS)
    list(APPEND pure_${layer} "${file}")
  endif()
  cv_includes_of("${file}" quoted angled)
  set(quoted_${file} "${quoted}")
  set(angled_${file} "${angled}")
  foreach(next IN LISTS quoted)
    cv_layer_of("${next}" to)
    if(NOT to OR to STREQUAL layer)
      continue()
    endif()
    if(level_${to} GREATER level_${layer})
      list(APPEND order_violations "${layer}: src/${file} -> src/${next} (${to} is above ${layer})")
    elseif(level_${to} EQUAL level_${layer})
      list(APPEND order_violations "${layer}: src/${file} -> src/${next} (${to} is a peer of ${layer})")
    endif()
  endforeach()
endforeach()

# Step 2, the pure layers: breadth-first over quoted includes from the files of each pure layer, into
# any layer; via_<file> remembers who included a file, for the message.
set(gui_violations "")
foreach(layer IN LISTS CV_PURE_LAYERS)
  set(queue ${pure_${layer}})
  set(seen ${pure_${layer}})
  foreach(f IN LISTS seen)
    set(via_${f} "")
  endforeach()
  while(queue)
    list(POP_FRONT queue file)
    foreach(name IN LISTS angled_${file})
      cv_is_gui_include("${name}" gui)
      if(gui)
        set(chain "<${name}>")
        set(at "${file}")
        while(at)
          set(chain "src/${at} -> ${chain}")
          set(at "${via_${at}}")
        endwhile()
        list(APPEND gui_violations "${layer}: ${chain}")
      endif()
    endforeach()
    foreach(next IN LISTS quoted_${file})
      if(NOT next IN_LIST seen)
        list(APPEND seen "${next}")
        list(APPEND queue "${next}")
        set(via_${next} "${file}")
      endif()
    endforeach()
  endwhile()
  foreach(f IN LISTS seen)
    unset(via_${f})
  endforeach()
endforeach()

# Step 3, private headers: included only by their own implementation (the files beside them named
# after them, x.h by x.cpp and x_*.cpp), never by another file of src or of the harnesses beside it
# (tests, bench, fuzz), which name headers from src/.
set(private_violations "")
foreach(file IN LISTS files)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME_WE)
  foreach(next IN LISTS quoted_${file})
    if(NOT next IN_LIST CV_FOLDER_PRIVATE_HEADERS)
      continue()
    endif()
    get_filename_component(next_dir "${next}" DIRECTORY)
    get_filename_component(owner "${next}" NAME_WE)
    if(NOT dir STREQUAL next_dir OR NOT (name STREQUAL owner OR name MATCHES "^${owner}_"))
      list(APPEND private_violations "src/${file} -> src/${next} (private to src/${next_dir}/${owner}*)")
    endif()
  endforeach()
endforeach()
set(harness_files "")
foreach(harness tests bench fuzz)
  file(GLOB_RECURSE found RELATIVE "${CV_SOURCE_DIR}" "${CV_SOURCE_DIR}/${harness}/*.h"
       "${CV_SOURCE_DIR}/${harness}/*.cpp")
  list(APPEND harness_files ${found})
endforeach()
list(FILTER harness_files EXCLUDE REGEX "^tests/data/") # sample trees, not code that is built
list(SORT harness_files)
foreach(file IN LISTS harness_files)
  file(STRINGS "${CV_SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"" AND CMAKE_MATCH_1 IN_LIST CV_FOLDER_PRIVATE_HEADERS)
      get_filename_component(next_dir "${CMAKE_MATCH_1}" DIRECTORY)
      get_filename_component(owner "${CMAKE_MATCH_1}" NAME_WE)
      list(APPEND private_violations "${file} -> src/${CMAKE_MATCH_1} (private to src/${next_dir}/${owner}*)")
    endif()
  endforeach()
endforeach()

set(text "")
if(order_violations)
  list(JOIN order_violations "\n  " lines)
  string(APPEND text "These files reach around the layer order (a layer includes its own and lower layers only; "
                     "move the code down, or turn the dependency around):\n  ${lines}\n")
endif()
if(gui_violations)
  list(JOIN gui_violations "\n  " lines)
  string(APPEND text "These pure layers reach QtGui or QtWidgets; move the code that needs them to a layer above, "
                     "or the include to the .cpp of such a layer:\n  ${lines}\n")
endif()
if(private_violations)
  list(JOIN private_violations "\n  " lines)
  string(APPEND text "These files include a header private to its own implementation; include its interface "
                     "instead:\n  ${lines}\n")
endif()
if(text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH files count)
message(STATUS "check_layers: ${count} files keep the layer order; no pure layer reaches a GUI module")
