# Fills a folder with the seeds of one fuzz target: every test file of the target's kind under
# tests/data and assets (sub-folders included), named after its path so that files of one name in two
# folders are both kept; the compressed target also gets each MusicXML test file packed into a container, in two layouts.
#   cmake -DTARGET=<song_file|page|musicxml|mxl> -DSOURCE_DIR=<checkout> -DOUT=<folder> -P fuzz/seeds.cmake
# Used by the test tree's smoke runs and by scripts/fuzz.sh.
if(FUZZ_TARGET STREQUAL "song_file" OR FUZZ_TARGET STREQUAL "page")
  set(extensions cvt qxt)
elseif(FUZZ_TARGET STREQUAL "musicxml")
  set(extensions musicxml xml)
elseif(FUZZ_TARGET STREQUAL "mxl")
  set(extensions mxl)
else()
  message(FATAL_ERROR "unknown fuzz target: ${FUZZ_TARGET}")
endif()

# Extensions in any letter case, as a file manager would take them.
function(test_files out)
  set(patterns "")
  foreach(ext IN LISTS ARGN)
    set(mixed "")
    string(LENGTH "${ext}" n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(SUBSTRING "${ext}" ${i} 1 c)
      string(TOUPPER "${c}" C)
      string(APPEND mixed "[${c}${C}]")
    endforeach()
    list(APPEND patterns ${SOURCE_DIR}/tests/data/*.${mixed} ${SOURCE_DIR}/assets/*.${mixed})
  endforeach()
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${patterns})
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The packing below runs in a folder of its own.
file(REAL_PATH ${OUT} OUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
test_files(seeds ${extensions})
foreach(file IN LISTS seeds)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  string(REPLACE "/" "_" name "${rel}")
  file(COPY_FILE ${file} ${OUT}/${name})
endforeach()

if(FUZZ_TARGET STREQUAL "mxl")
  # Each score in two layouts that files in the wild use: the score beside the description, and a
  # "mimetype" entry first with the score in a folder of its own.
  test_files(scores musicxml)
  set(work ${OUT}/.pack)
  file(WRITE ${work}/flat/META-INF/container.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container><rootfiles><rootfile full-path=\"score.musicxml\"/></rootfiles></container>\n")
  file(WRITE ${work}/nested/mimetype "application/vnd.recordare.musicxml")
  file(WRITE ${work}/nested/META-INF/container.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container><rootfiles><rootfile full-path=\"score/score.xml\" "
    "media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>\n")
  foreach(file IN LISTS scores)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    string(REGEX REPLACE "\\.[^.]*$" "" rel "${rel}")
    string(REPLACE "/" "_" name "${rel}")
    file(COPY_FILE ${file} ${work}/flat/score.musicxml)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${name}.mxl --format=zip
                    META-INF/container.xml score.musicxml
      WORKING_DIRECTORY ${work}/flat COMMAND_ERROR_IS_FATAL ANY)
    file(MAKE_DIRECTORY ${work}/nested/score)
    file(COPY_FILE ${file} ${work}/nested/score/score.xml)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${name}_nested.mxl --format=zip
                    mimetype META-INF/container.xml score/score.xml
      WORKING_DIRECTORY ${work}/nested COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  file(REMOVE_RECURSE ${work})
endif()
file(GLOB written ${OUT}/*)
list(LENGTH written count)
message(STATUS "Seeded ${FUZZ_TARGET} with ${count} files")
