# Stricter warnings for the product code, on top of -Wall -Wextra -Wpedantic
# -Werror: shadowed names, implicit conversions that may change a value, and
# C casts in C++. The OpenCV and SFML headers come in as system headers, so
# only our own code answers for them. The tests and the developers' tools
# keep the common set.
set(ORVISTO_STRICT_WARNINGS
  -Wshadow
  -Wconversion
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>
  # GCC's -Wconversion leaves signedness alone in C++; clang's does not.
  # One meaning for both compilers: GCC's.
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:Clang>>:-Wno-sign-conversion>)

# Sources that are not clean yet keep the common set for the warnings named
# here; fix each and take it off the list. One that moves loses its
# exception and fails the build, which says where it went.
set(ORVISTO_NOT_YET_STRICT)

function(orvisto_strict_warnings target)
  target_compile_options(${target} PRIVATE ${ORVISTO_STRICT_WARNINGS})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    foreach(entry IN LISTS ORVISTO_NOT_YET_STRICT)
      string(REPLACE "=" ";" entry "${entry}")
      list(GET entry 0 file)
      list(GET entry 1 options)
      if(path STREQUAL "${PROJECT_SOURCE_DIR}/${file}")
        set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                                    PROPERTIES COMPILE_OPTIONS "${options}")
      endif()
    endforeach()
  endforeach()
endfunction()
