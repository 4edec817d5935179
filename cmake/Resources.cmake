# SPDX-License-Identifier: MIT
# Compiles the PNG images of resources/images into the program as byte arrays.
set(CORVANE_IMAGES splash abort logo tray server auth profiles locale proxy
    app-16 app-32 app-48 app-64 app-128)
set(CORVANE_IMAGES_CPP ${CMAKE_BINARY_DIR}/generated/ImageData.cpp)
set(_image_files)
foreach(name IN LISTS CORVANE_IMAGES)
  list(APPEND _image_files ${CMAKE_SOURCE_DIR}/resources/images/${name}.png)
endforeach()
# Called from the directory of the target that compiles the generated file.
function(corvane_embed_images)
add_custom_command(
  OUTPUT ${CORVANE_IMAGES_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUT=${CORVANE_IMAGES_CPP} -DDIR=${CMAKE_SOURCE_DIR}/resources/images
          "-DNAMES=${CORVANE_IMAGES}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedImages.cmake
  DEPENDS ${_image_files} ${CMAKE_SOURCE_DIR}/cmake/EmbedImages.cmake
  COMMENT "Embedding images"
  VERBATIM)
endfunction()
