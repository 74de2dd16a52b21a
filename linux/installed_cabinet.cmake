# Packs the cabinet that the installed program carries: the build's files,
# each without the build's run path (which names a folder of the machine
# that built it; the launcher's LD_LIBRARY_PATH finds the platform library
# wherever the tree lies) and stripped as the package's own programs are.
#
#   cmake -DCEPACK=<cepack> -DSTRIP=<strip> -DMANIFEST=<manifest>
#         -DCABINET=<out.cab> -DFOLDER=<work folder>
#         -DFILES=<name>=<file>|<name>=<file>... -P installed_cabinet.cmake
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
string(REPLACE "|" ";" files "${FILES}")
set(arguments)
foreach(pair IN LISTS files)
  string(FIND "${pair}" "=" at)
  string(SUBSTRING "${pair}" 0 ${at} name)
  math(EXPR after "${at} + 1")
  string(SUBSTRING "${pair}" ${after} -1 file)
  file(COPY_FILE ${file} ${FOLDER}/${name})
  file(RPATH_REMOVE FILE ${FOLDER}/${name})
  execute_process(COMMAND ${STRIP} --strip-unneeded --remove-section=.comment ${FOLDER}/${name}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${name}")
  endif()
  list(APPEND arguments ${name}=${FOLDER}/${name})
endforeach()
execute_process(COMMAND ${CEPACK} ${CABINET} ${MANIFEST} ${arguments} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot pack ${CABINET}")
endif()
