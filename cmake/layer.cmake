# A layer links only what it may use: a pure layer links Qt6::Core alone, so a QtGui or
# QtWidgets include there fails to build.
# cv_add_layer(<folder> LIBS <libs...> [TEST_LIBS <libs...>] [FOLDERS <sub-folders...>]): one static
# library per layer folder, named cv_<folder with / as _>, from every .cpp in the folder and in the
# FOLDERS inside it that are parts of the layer, not layers of their own. Includes resolve from
# src/. TEST_LIBS are linked into the layer's tests only (e.g. a real MIDI parser that checks
# exported files).
set(CV_LAYER_TARGETS "" CACHE INTERNAL "")

# Unity build: a library or test program compiles its .cpp files in batches, one generated file per batch
# that includes them by their path in the checkout, so the headers they share are read and their templates
# compiled once per batch instead of once per file. CMake's own batches name the files by absolute path,
# which the compiler cache cannot share between checkouts; these read alike in every checkout. Called at the
# end of the target's folder, after its CMakeLists.txt has settled the sources.
option(CV_UNITY_BUILD "Compile each library and test program in batches of files" ON)
# Files compiled on their own, outside every batch (paths from the checkout's root): for a file whose
# anonymous-namespace helper or constant meets the same name in an earlier file of its batch, until that name
# is made specific or the helper gets one home in a header. Empty: every file shares its batch.
set(CV_UNITY_OWN_UNITS)
set(CV_UNITY_BATCH 16 CACHE STRING "Files per batch of the unity build")
function(cv_unity_build target)
  if(NOT CV_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(src IN LISTS sources)
    get_filename_component(path ${src} ABSOLUTE)
    string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" in_checkout)
    string(FIND "${path}" "${PROJECT_BINARY_DIR}/" in_build)
    if(path MATCHES "\\.cpp$" AND in_checkout EQUAL 0 AND NOT in_build EQUAL 0)
      list(APPEND files ${path})
    endif()
  endforeach()
  # A batch holds the files at its places in the whole list, skipped ones included, so that skipping a
  # file changes no other batch.
  list(LENGTH files count)
  set(index 0)
  set(place 0)
  set(batched "")
  set(content "")
  foreach(path IN LISTS files)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    if(NOT rel IN_LIST CV_UNITY_OWN_UNITS)
      string(APPEND content "#include \"${rel}\"\n")
      list(APPEND batched ${path})
    endif()
    math(EXPR place "${place} + 1")
    math(EXPR end "${place} % ${CV_UNITY_BATCH}")
    if(end EQUAL 0 OR place EQUAL count)
      if(NOT content STREQUAL "")
        set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
        file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
        target_sources(${target} PRIVATE ${batch})
        # A test fixture in a file's anonymous namespace is a base that GCC flags once the file is included
        # (it checks that in included files only, as it would in a header); each file was its own unit before.
        set_source_files_properties(${batch} PROPERTIES INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
                                    COMPILE_OPTIONS -Wno-subobject-linkage)
      endif()
      math(EXPR index "${index} + 1")
      set(content "")
    endif()
  endforeach()
  if(batched)
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()
function(cv_add_layer folder)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS;FOLDERS" ${ARGN})
  string(REPLACE "/" "_" name "cv_${folder}")
  set(sources "")
  set(headers "")
  foreach(dir IN ITEMS . ${ARG_FOLDERS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB dir_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${dir_sources})
    list(APPEND headers ${dir_headers})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${scope} ${ARG_LIBS})
  target_compile_definitions(${name} ${scope} CV_APP_VERSION="${PROJECT_VERSION}")
  set_property(GLOBAL PROPERTY CV_TEST_LIBS_${name} ${ARG_TEST_LIBS})
  set(CV_LAYER_TARGETS ${CV_LAYER_TARGETS} ${name} CACHE INTERNAL "")
  if(sources)
    # The deferred call reads its arguments when it runs: the name goes in as text.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL cv_unity_build [[${name}]])")
  endif()
endfunction()

