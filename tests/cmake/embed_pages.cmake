# modemprobe_embed_pages(TARGET DIR): compiles every file below DIR into
# TARGET as bytes, so that the unit tests read the same pages on every
# platform (under wine too) with no path to find. A page's name is its path
# below DIR; tests/modem/families/page_files.h declares the table.
function(modemprobe_embed_pages target dir)
  file(GLOB_RECURSE pages RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*)
  list(SORT pages)
  set(arrays "")
  set(entries "")
  set(index 0)
  foreach(page ${pages})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/${page})
    file(READ ${dir}/${page} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char kPage${index}[] = {${bytes}0};\n")
    string(APPEND entries "    {\"${page}\", kPage${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_pages.cc")
  file(WRITE ${source}.new
       "// Generated from ${dir} by tests/cmake/embed_pages.cmake.\n"
       "#include \"page_files.h\"\n\nnamespace {\n${arrays}}  // namespace\n\n"
       "const PageFile kPageFiles[] = {\n${entries}};\n"
       "const std::size_t kPageFileCount = ${index};\n")
  configure_file(${source}.new ${source} COPYONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
