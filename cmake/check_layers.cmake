# Fails when a pure layer reaches QtGui or QtWidgets, directly or through a header it includes.
# Linking Qt6::Core alone does not stop `#include <QtGui/QColor>`: the Qt include root is on
# every include path. Run as: cmake -DCV_SOURCE_DIR=<checkout> -DCV_QT_HEADERS=<qt include root>
# -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

# The pure folders under src/, one per line; only the files directly in a folder are its own.
# Folders that do not exist yet are skipped. Painting code of sheet/engrave lives elsewhere.
set(CV_PURE_FOLDERS
  model
  settings
  io
  export
  buses
  audio/playback
  sheet/edit
  sheet/engrave
)
# Qt modules that need a display.
set(CV_GUI_MODULES QtGui QtWidgets QtOpenGL QtOpenGLWidgets QtPrintSupport QtSvg QtSvgWidgets)

foreach(var CV_SOURCE_DIR CV_QT_HEADERS)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "check_layers: ${var} is not a folder: '${${var}}'")
  endif()
endforeach()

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
set(violations "")
foreach(folder IN LISTS CV_PURE_FOLDERS)
  if(NOT IS_DIRECTORY "${src}/${folder}")
    continue()
  endif()
  file(GLOB own RELATIVE "${src}" "${src}/${folder}/*.h" "${src}/${folder}/*.cpp")
  list(SORT own)
  # Breadth-first over quoted includes; via_<file> remembers who included a file, for the message.
  set(queue ${own})
  set(seen ${own})
  foreach(f IN LISTS own)
    set(via_${f} "")
  endforeach()
  while(queue)
    list(POP_FRONT queue file)
    file(STRINGS "${src}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(delim "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      cv_is_gui_include("${name}" gui)
      if(delim STREQUAL "<" AND gui)
        set(chain "<${name}>")
        set(at "${file}")
        while(at)
          set(chain "src/${at} -> ${chain}")
          set(at "${via_${at}}")
        endwhile()
        list(APPEND violations "${folder}: ${chain}")
        continue()
      endif()
      if(delim STREQUAL "\"")
        get_filename_component(dir "${file}" DIRECTORY)
        if(EXISTS "${src}/${dir}/${name}")
          file(RELATIVE_PATH next "${src}" "${src}/${dir}/${name}")
        elseif(EXISTS "${src}/${name}")
          set(next "${name}")
        else()
          continue()
        endif()
        if(NOT next IN_LIST seen)
          list(APPEND seen "${next}")
          list(APPEND queue "${next}")
          set(via_${next} "${file}")
        endif()
      endif()
    endforeach()
  endwhile()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "These pure layers reach QtGui or QtWidgets; move the code that needs them to a "
                      "layer above, or the include to the .cpp of such a layer:\n  ${text}\n")
endif()
message(STATUS "check_layers: no pure layer reaches a GUI module")
