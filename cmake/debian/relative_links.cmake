# Run by cpack on the package's tree, once installed and before it is packed
# (CPACK_PRE_BUILD_SCRIPTS). The installation links to files outside itself
# by their absolute paths, which hold wherever it is installed; in the
# package, as dh_link does for Debian's policy, a link to a file in its own
# top-level folder (/usr) is made relative.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE entries LIST_DIRECTORIES false "${root}/*")
foreach(entry ${entries})
  if(NOT IS_SYMLINK "${entry}")
    continue()
  endif()
  file(READ_SYMLINK "${entry}" target)
  string(REPLACE "${root}" "" installed "${entry}")
  string(REGEX MATCH "^/[^/]+/" top "${installed}")
  string(FIND "${target}" "${top}" at)
  if(NOT at EQUAL 0)
    continue()
  endif()
  get_filename_component(folder "${installed}" DIRECTORY)
  file(RELATIVE_PATH relative "${folder}" "${target}")
  file(REMOVE "${entry}")
  file(CREATE_LINK "${relative}" "${entry}" SYMBOLIC)
endforeach()
