# SPDX-License-Identifier: MIT
# cmake -DSOURCE=resources/demo -DOUT=<build>/demo -P MakeDemoContent.cmake
# Zips every tree of SOURCE/packages into OUT/packages/<id>.zip with fixed time stamps, then
# writes OUT/config.json with each archive's size and SHA1 filled in, and copies the users.
file(REMOVE_RECURSE ${OUT}/packages)
file(MAKE_DIRECTORY ${OUT}/packages)
file(GLOB package_dirs LIST_DIRECTORIES true ${SOURCE}/packages/*)
foreach(dir IN LISTS package_dirs)
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(id ${dir} NAME)
  file(GLOB_RECURSE members RELATIVE ${dir} ${dir}/*)
  list(SORT members)
  set(archive ${OUT}/packages/${id}.zip)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip "--mtime=2024-01-01 00:00:00 UTC" ${members}
    WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot zip ${dir}")
  endif()
  file(SHA1 ${archive} ${id}_SHA1)
  file(SIZE ${archive} ${id}_SIZE)
endforeach()
configure_file(${SOURCE}/config.json.in ${OUT}/config.json @ONLY)
configure_file(${SOURCE}/users.json ${OUT}/users.json COPYONLY)
