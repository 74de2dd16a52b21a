# The platform's floors: each folder of the library is an object library of
# its own, ceplat_<floor>, linked into libceplat.so. Every include is written
# from platform/ ("windows/window.h"), so a floor does not see platform/
# itself: it sees a folder made for it in the build, which links to its own
# folder and to the folders of the floors below it and nothing else. An
# include that reaches up finds no file.
#
#   ce_floor(<floor> [ON <floor or header>...])
#
# ON names the floors this one stands on, each declared before it; what they
# stand on comes with them. A header ("style/metrics.h") instead of a floor
# gives that one file of its floor alone. The floors are listed, in order and
# with what each stands on, in floors.txt in the build's platform folder,
# which the floors test compares with docs/architecture.md.

set(CE_FLOORS_DIR ${CMAKE_CURRENT_BINARY_DIR}/floors)
set(CE_FLOORS_LIST ${CMAKE_CURRENT_BINARY_DIR}/floors.txt)
file(WRITE ${CE_FLOORS_LIST} "")
set_property(GLOBAL PROPERTY CE_FLOORS "")

function(ce_floor floor)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ON")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ce_floor(${floor}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_property(declared GLOBAL PROPERTY CE_FLOORS)

  # What the floor sees: whole folders, and single headers of folders it
  # does not see whole.
  set(folders ${floor})
  set(headers)
  foreach(below IN LISTS arg_ON)
    if(below MATCHES "^([a-z_]+)/[^/]+$")
      set(below_floor ${CMAKE_MATCH_1})
      list(APPEND headers ${below})
    else()
      set(below_floor ${below})
      get_property(below_folders GLOBAL PROPERTY CE_FLOOR_FOLDERS_${below})
      get_property(below_headers GLOBAL PROPERTY CE_FLOOR_HEADERS_${below})
      list(APPEND folders ${below_folders})
      list(APPEND headers ${below_headers})
    endif()
    if(NOT below_floor IN_LIST declared)
      message(FATAL_ERROR "ce_floor(${floor}): ${below} is not a floor declared below it")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(REMOVE_DUPLICATES headers)
  set(lone_headers)
  foreach(header IN LISTS headers)
    string(REGEX MATCH "^[a-z_]+" header_floor ${header})
    if(NOT header_floor IN_LIST folders)
      list(APPEND lone_headers ${header})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY CE_FLOOR_FOLDERS_${floor} ${folders})
  set_property(GLOBAL PROPERTY CE_FLOOR_HEADERS_${floor} ${lone_headers})
  set_property(GLOBAL APPEND PROPERTY CE_FLOORS ${floor})

  # Made again at each configure, so a floor that stops standing on another
  # stops seeing it.
  set(view ${CE_FLOORS_DIR}/${floor})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder IN LISTS folders)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  foreach(header IN LISTS lone_headers)
    get_filename_component(header_folder ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${view}/${header_folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${view}/${header} SYMBOLIC)
  endforeach()

  add_library(ceplat_${floor} OBJECT)
  target_include_directories(ceplat_${floor} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include ${view})
  # Programs load the library at start, never by dlopen, so its thread-local
  # state may live in the static block and be reached without a call; and its
  # own calls need not allow for another definition taking their place.
  target_compile_options(ceplat_${floor} PRIVATE -ftls-model=initial-exec -fno-semantic-interposition)
  target_link_libraries(ceplat PRIVATE ceplat_${floor})

  string(REPLACE ";" "," on "${arg_ON}")
  file(APPEND ${CE_FLOORS_LIST} "${floor}|${on}|${view}\n")
endfunction()
