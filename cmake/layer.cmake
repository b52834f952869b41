# A layer links only what it may use: a pure layer links Qt6::Core alone, so a QtGui or
# QtWidgets include there fails to build.
# cv_add_layer(<folder> LIBS <libs...> [TEST_LIBS <libs...>]): one static library per layer
# folder, named cv_<folder with / as _>, from every .cpp in the folder. Includes resolve from
# src/. TEST_LIBS are linked into the layer's tests only (e.g. a real MIDI parser that checks
# exported files).
set(CV_LAYER_TARGETS "" CACHE INTERNAL "")
function(cv_add_layer folder)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
  string(REPLACE "/" "_" name "cv_${folder}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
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
endfunction()

