# ce_add_program(<target> [OUTPUT_NAME <name>] <sources...>)
#
# A program of the device: an executable that links the platform and its
# start-up code, which calls the program's
#   int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
# and ends the process with its result. The file is named exactly as given
# (the target's name by default), e.g. "Tallyport.exe".
function(ce_add_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "")
  if(NOT arg_OUTPUT_NAME)
    set(arg_OUTPUT_NAME ${target})
  endif()
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME} SUFFIX "")
  target_link_libraries(${target} PRIVATE ceplat ceplat_winmain)
  # The SDL display a program may ask for is loaded beside the platform.
  add_dependencies(${target} ceplat_sdl)
endfunction()

# ce_add_module(<target> <file.def> [OUTPUT_NAME <name>] <sources...>)
#
# A library of the device, loaded with LoadLibrary: a shared object named
# exactly as given (the target's name by default), e.g. "Tallyport.dll".
# Everything in it is hidden; GetProcAddress finds only what the .def file's
# EXPORTS list names, through a table that cedef generates from it when the
# build runs:
#   LIBRARY Tallyport
#   EXPORTS
#     TodayItemInitialize @240 NONAME    ; by ordinal only
#     Install_Init @1                    ; by name and by ordinal
#     Install_Exit                       ; by name only
#     Shown=RealFunction                 ; a name for another function
# Each listed function must be defined extern "C" in the library, under its
# own name and not overloaded; the generated table names it by symbol with the
# generic signature void(), and callers cast the address back to the real
# one. A listed function that is missing fails the link.
function(ce_add_module target def)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "OUTPUT_NAME" "")
  if(NOT arg_OUTPUT_NAME)
    set(arg_OUTPUT_NAME ${target})
  endif()
  get_filename_component(def_path ${def} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(def_name ${def} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${def_name}_exports.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND cedef ${def_path} -o ${output}
    DEPENDS cedef ${def_path}
    COMMENT "Generating the export table of ${target} from ${def}"
    VERBATIM)
  # The table's generic declarations must not meet the real ones in a
  # link-time optimiser.
  set_source_files_properties(${output} PROPERTIES
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
    COMPILE_OPTIONS -fno-lto)

  add_library(${target} MODULE ${arg_UNPARSED_ARGUMENTS} ${output})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${arg_OUTPUT_NAME}
    PREFIX ""
    SUFFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE ceplat)
  # Static libraries linked in stay hidden too; every symbol must resolve now.
  target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL LINKER:-z,defs)
endfunction()
