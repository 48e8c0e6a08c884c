# find_package(OpenCV ... COMPONENTS ...) that works with OpenCV's module
# packages alone. Debian ships OpenCVConfig.cmake only in libopencv-dev, which
# drags in every module (contrib, VTK, ...): without it, each requested module
# becomes the imported target OpenCV's own config makes (opencv_core, ...),
# from its header and library, linked to the modules it builds on.
# Where OpenCV's config is installed, it is used instead.

find_package(OpenCV ${OpenCV_FIND_VERSION} CONFIG QUIET COMPONENTS ${OpenCV_FIND_COMPONENTS})
if(OpenCV_FOUND)
  return()
endif()

find_path(OpenCV_INCLUDE_DIR opencv2/core/version.hpp PATH_SUFFIXES opencv4)
if(OpenCV_INCLUDE_DIR)
  file(STRINGS "${OpenCV_INCLUDE_DIR}/opencv2/core/version.hpp" _opencv_version_lines
       REGEX "^#define CV_VERSION_(MAJOR|MINOR|REVISION) +[0-9]+")
  foreach(part MAJOR MINOR REVISION)
    string(REGEX REPLACE ".*CV_VERSION_${part} +([0-9]+).*" "\\1" OpenCV_VERSION_${part} "${_opencv_version_lines}")
  endforeach()
  set(OpenCV_VERSION "${OpenCV_VERSION_MAJOR}.${OpenCV_VERSION_MINOR}.${OpenCV_VERSION_REVISION}")
endif()

# The modules that each module's target links to in OpenCV's own config,
# within this set (objdetect's library loads calib3d, dnn and the rest itself).
set(_opencv_links_imgproc core)
set(_opencv_links_imgcodecs core imgproc)
set(_opencv_links_videoio core imgproc imgcodecs)
set(_opencv_links_highgui core imgproc imgcodecs videoio)
set(_opencv_links_objdetect core imgproc)

set(_opencv_modules core ${OpenCV_FIND_COMPONENTS})
foreach(_opencv_module IN LISTS OpenCV_FIND_COMPONENTS)
  list(APPEND _opencv_modules ${_opencv_links_${_opencv_module}})
endforeach()
list(REMOVE_DUPLICATES _opencv_modules)

set(OpenCV_LIBS "")
foreach(_opencv_module IN LISTS _opencv_modules)
  find_path(OpenCV_${_opencv_module}_INCLUDE_DIR opencv2/${_opencv_module}.hpp
            HINTS "${OpenCV_INCLUDE_DIR}" PATH_SUFFIXES opencv4)
  find_library(OpenCV_${_opencv_module}_LIBRARY opencv_${_opencv_module})
  mark_as_advanced(OpenCV_${_opencv_module}_INCLUDE_DIR OpenCV_${_opencv_module}_LIBRARY)
  if(OpenCV_${_opencv_module}_INCLUDE_DIR AND OpenCV_${_opencv_module}_LIBRARY)
    set(OpenCV_${_opencv_module}_FOUND TRUE)
    list(APPEND OpenCV_LIBS opencv_${_opencv_module})
  endif()
endforeach()
mark_as_advanced(OpenCV_INCLUDE_DIR)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCV
  REQUIRED_VARS OpenCV_INCLUDE_DIR OpenCV_core_LIBRARY
  VERSION_VAR OpenCV_VERSION
  HANDLE_COMPONENTS
  REASON_FAILURE_MESSAGE "install the libopencv-MODULE-dev package of each module")
if(NOT OpenCV_FOUND)
  return()
endif()

set(OpenCV_INCLUDE_DIRS "${OpenCV_INCLUDE_DIR}")
foreach(_opencv_target IN LISTS OpenCV_LIBS)
  if(NOT TARGET ${_opencv_target})
    string(REPLACE "opencv_" "" _opencv_name ${_opencv_target})
    add_library(${_opencv_target} SHARED IMPORTED)
    list(TRANSFORM _opencv_links_${_opencv_name} PREPEND opencv_ OUTPUT_VARIABLE _opencv_links)
    set_target_properties(${_opencv_target} PROPERTIES
      IMPORTED_LOCATION "${OpenCV_${_opencv_name}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES "${_opencv_links}")
  endif()
endforeach()
