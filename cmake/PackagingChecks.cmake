# Read by cpack before it builds a package.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool dpkg-shlibdeps file)
    find_program(TAMBERLYX_FOUND_${tool} ${tool})
    if(NOT TAMBERLYX_FOUND_${tool})
      message(FATAL_ERROR "${tool} is needed to compute the package's Depends: apt-get install dpkg-dev file")
    endif()
  endforeach()
endif()
