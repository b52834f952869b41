# Configuring with the fonts and icons missing: they are fetched, or the configure step stops and says how
# to get them; never a tree that starts without them. Each case runs cmake/fetched_assets.cmake in a
# process of its own (a stop ends the process) on folders of a scratch directory, with a stand-in for the
# fetch script that makes the files, makes nothing, or fails.
# cmake -DCV_SOURCE_DIR=<checkout> -DCV_SCRATCH=<empty folder> -P fetched_assets_test.cmake
cmake_minimum_required(VERSION 3.25)
if(DEFINED CV_CASE_TREE)
  # One case: the function as the top-level CMakeLists.txt calls it.
  include(${CV_SOURCE_DIR}/cmake/fetched_assets.cmake)
  cv_require_fetched_assets(${CV_CASE_FONTS} ${CV_CASE_ICONS} ${CV_CASE_TREE} sh -c "${CV_CASE_FETCH}")
  return()
endif()

set(make_both "mkdir -p FONTS ICONS/filled && touch FONTS/bravura.otf ICONS/filled/close.svg")
set(make_fonts_only "mkdir -p FONTS && touch FONTS/bravura.otf")
# name | fonts there before | fetch option | what the fetch does | configure ends well | what it says
set(cases
  "present|yes|ON|exit 3|yes|"
  "fetched|no|ON|${make_both}|yes|Fetching the missing fonts and icons"
  "fetch fails|no|ON|exit 3|no|Fetching the fonts and icons failed \\(3,.*scripts/fetch_assets.sh in the checkout \\(it needs npm and the network, ./run"
  "fetch leaves icons out|no|ON|${make_fonts_only}|no|close.svg is missing.*scripts/fetch_assets.sh"
  "fetching off|no|OFF|${make_both}|no|fonts and icons are missing.*empty box.*scripts/fetch_assets.sh")

set(failures "")
set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 before)
  list(GET fields 2 option)
  list(GET fields 3 fetch)
  list(GET fields 4 ends_well)
  list(LENGTH fields count)
  set(says "")
  if(count GREATER 5)
    list(GET fields 5 says)
  endif()
  math(EXPR index "${index} + 1")
  set(root ${CV_SCRATCH}/case${index})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/checkout ${root}/tree)
  set(fonts ${root}/checkout/fonts)
  set(icons ${root}/checkout/icons)
  if(before)
    file(MAKE_DIRECTORY ${fonts} ${icons}/filled)
    file(TOUCH ${fonts}/bravura.otf ${icons}/filled/close.svg)
  endif()
  string(REPLACE "FONTS" "${fonts}" fetch "${fetch}")
  string(REPLACE "ICONS" "${icons}" fetch "${fetch}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCV_SOURCE_DIR=${CV_SOURCE_DIR} -DCV_FETCH_ASSETS=${option} -DCV_CASE_FONTS=${fonts}
            -DCV_CASE_ICONS=${icons} -DCV_CASE_TREE=${root}/tree "-DCV_CASE_FETCH=${fetch}"
            -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps its messages: compared with every run of blanks as one.
  string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
  if(ends_well AND NOT result EQUAL 0)
    list(APPEND failures "${name}: configuring stopped: ${out}")
  elseif(NOT ends_well AND result EQUAL 0)
    list(APPEND failures "${name}: configuring went on without the fonts: ${out}")
  endif()
  if(NOT says STREQUAL "" AND NOT flat MATCHES "${says}")
    list(APPEND failures "${name}: the output does not say \"${says}\": ${out}")
  endif()
  if(ends_well)
    # The program looks for them beside its folder in the tree.
    foreach(mark IN ITEMS fonts/bravura.otf icons/filled/close.svg)
      if(NOT EXISTS ${root}/tree/${mark})
        list(APPEND failures "${name}: the tree has no ${mark}")
      endif()
    endforeach()
  endif()
  if(option STREQUAL "OFF" AND EXISTS ${fonts}/bravura.otf)
    list(APPEND failures "${name}: fetched although fetching is off")
  endif()
endforeach()
file(REMOVE_RECURSE ${CV_SCRATCH})
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
