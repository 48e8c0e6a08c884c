# The targets that compile code under the given top folders of the source
# tree (the product's, as opposed to the tests and the developers' tools),
# so that a library added or renamed there gets the product's flags from the
# start. Call it once the folders are added; folders that are not there are
# skipped.
function(orvisto_product_targets out)
  set(found)
  get_property(subdirs DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
  foreach(dir IN LISTS subdirs)
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE folder)
    if(folder IN_LIST ARGN)
      _orvisto_targets_in("${dir}" found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_orvisto_targets_in dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _orvisto_targets_in("${subdir}" found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
