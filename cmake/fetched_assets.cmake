# The music and text fonts and the standard icons are fetched by scripts/fetch_assets.sh into build/fonts
# and build/icons of the checkout, never committed. A tree configured without them would start and draw
# every music symbol as an empty box: configuring fetches what is missing, or stops and says how to get it.
option(CV_FETCH_ASSETS "Fetch missing fonts and icons while configuring (needs npm and the network)" ON)

# cv_require_fetched_assets(<font folder> <icon folder> <tree> <fetch command...>): makes sure both folders
# hold what the program looks for, running the fetch command when they do not (unless CV_FETCH_ASSETS is
# off), and links them into <tree>, where the program finds them beside its folder wherever the tree lies.
function(cv_require_fetched_assets fonts icons tree)
  set(howto "Fetch them with scripts/fetch_assets.sh in the checkout (it needs npm and the network, ./run \
and ./test do it through scripts/setup.sh), then configure again")
  set(marks ${fonts}/bravura.otf ${icons}/filled/close.svg)
  set(missing "")
  foreach(mark IN LISTS marks)
    if(NOT EXISTS ${mark})
      list(APPEND missing ${mark})
    endif()
  endforeach()
  if(missing)
    if(NOT CV_FETCH_ASSETS)
      list(JOIN missing ", " missing)
      message(FATAL_ERROR "The fonts and icons are missing (${missing}): without them every music symbol is \
drawn as an empty box. ${howto}.")
    endif()
    list(JOIN ARGN " " command)
    message(STATUS "Fetching the missing fonts and icons: ${command}")
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    foreach(mark IN LISTS marks)
      if(NOT EXISTS ${mark})
        message(FATAL_ERROR "Fetching the fonts and icons failed (${result}, ${mark} is missing). ${howto}.")
      endif()
    endforeach()
  endif()
  foreach(folder IN ITEMS ${fonts} ${icons})
    get_filename_component(name ${folder} NAME)
    if(NOT IS_DIRECTORY ${tree}/${name})
      file(CREATE_LINK ${folder} ${tree}/${name} SYMBOLIC)
    endif()
  endforeach()
endfunction()
