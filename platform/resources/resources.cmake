# ce_add_resources(<target> <script.rc>)
#
# Compiles the resource script with cerc when the build runs and adds the
# generated source to the target, an executable or shared library; its
# resources are then found through the module's instance handle. The script
# and everything it reads (#include files, icons, bitmaps, data files) are
# dependencies of the step.
#
# The script language is a subset of the classic one: #include "file.h",
# #define, #undef, #if/#ifdef/#ifndef/#elif/#else/#endif; DIALOG (DIALOGEX is
# read as DIALOG and gives the classic template) with STYLE, EXSTYLE,
# CAPTION, FONT, CLASS, MENU and the controls CONTROL, LTEXT, CTEXT, RTEXT,
# EDITTEXT, GROUPBOX, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX,
# RADIOBUTTON, AUTORADIOBUTTON, STATE3, AUTO3STATE, LISTBOX, COMBOBOX,
# SCROLLBAR and ICON; MENU with POPUP and MENUITEM; STRINGTABLE; ICON, BITMAP;
# RCDATA and user types, from a BEGIN/END list or from a file. A CONTROL style
# written only in numbers is taken exactly; one with names gets WS_CHILD and
# WS_VISIBLE unless NOT removes them, as the shorthand controls do.
function(ce_add_resources target script)
  get_filename_component(script_path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(script_name ${script} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND cerc ${script_path} -o ${output} -d ${output}.d
    DEPENDS cerc ${script_path}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  set_source_files_properties(${output} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_sources(${target} PRIVATE ${output})
endfunction()
