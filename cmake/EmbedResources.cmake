# Builds files into the program as named resources.
#
#   vesk_embed_resources(<target>
#       SYMBOL <variable>              the TResourceStore the generated code defines
#       DIRECTORY <dir>                every file under it becomes a resource
#       [EXCLUDE <file name>...]       file names under DIRECTORY to leave out
#       [EXTRA <name> <file>...]       further resources from generated files
#                                      (generator expressions allowed)
#       [DEPENDS <target>...])         targets that make the EXTRA files
#
# A resource's name is its file name up to the first dot, in upper case;
# lookup (engine/resource_store.h) ignores letter case. Each file becomes one
# generated C++ source holding its bytes unchanged, regenerated when the file
# changes; a file added or removed under DIRECTORY reconfigures the build.
# <target> is a static library with those sources and the name index.
#
# The same file, run with cmake -P, writes one generated source:
#   -DINPUT=<file> -DOUTPUT=<source> -DNAME=<resource name> -DVARIABLE=<identifier>

set(VESK_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  if(hex STREQUAL "")
    set(literal "    \"\"")
  else()
    # 64 bytes to a line, each as a \x escape: the bytes come out exactly.
    string(REPEAT "[0-9a-f]" 128 line)
    string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
    string(REGEX REPLACE "([^\n]+)" "    \"\\1\"" literal "${hex}")
  endif()
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; do not edit.\n"
    "#include \"engine/resource_store.h\"\n\n"
    "namespace {\n\nconst char Bytes[] =\n${literal};\n\n}  // namespace\n\n"
    "extern const TResource ${VARIABLE};\n"
    "const TResource ${VARIABLE} = {\"${NAME}\", Bytes, sizeof(Bytes) - 1};\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

function(vesk_embed_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SYMBOL;DIRECTORY" "EXCLUDE;EXTRA;DEPENDS")
  if(NOT ARG_SYMBOL OR NOT ARG_DIRECTORY)
    message(FATAL_ERROR "vesk_embed_resources: SYMBOL and DIRECTORY are required")
  endif()

  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*")
  list(SORT files)
  set(names)
  set(inputs)
  foreach(file IN LISTS files)
    get_filename_component(base "${file}" NAME)
    get_filename_component(name "${file}" NAME_WE)
    if(base IN_LIST ARG_EXCLUDE OR name STREQUAL "")
      continue()
    endif()
    list(APPEND names "${name}")
    list(APPEND inputs "${file}")
  endforeach()

  list(LENGTH ARG_EXTRA extra_len)
  math(EXPR odd "${extra_len} % 2")
  if(odd)
    message(FATAL_ERROR "vesk_embed_resources: EXTRA takes pairs of name and file")
  endif()
  list(LENGTH names extra_from)
  while(ARG_EXTRA)
    list(POP_FRONT ARG_EXTRA name file)
    list(APPEND names "${name}")
    list(APPEND inputs "${file}")
  endwhile()

  set(gen_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  file(MAKE_DIRECTORY "${gen_dir}")
  set(sources)
  set(declarations "")
  set(entries "")
  set(seen)
  set(index 0)
  foreach(name input IN ZIP_LISTS names inputs)
    string(TOUPPER "${name}" upper)
    if(upper IN_LIST seen)
      message(FATAL_ERROR "vesk_embed_resources: two files give the resource ${upper}")
    endif()
    list(APPEND seen "${upper}")
    # Only the generated inputs wait for the targets that make them.
    set(makers)
    if(index GREATER_EQUAL extra_from)
      set(makers ${ARG_DEPENDS})
    endif()
    set(variable "${ARG_SYMBOL}Item${index}")
    set(source "${gen_dir}/${upper}.cpp")
    add_custom_command(
      OUTPUT "${source}"
      COMMAND ${CMAKE_COMMAND} "-DINPUT=${input}" "-DOUTPUT=${source}"
              "-DNAME=${upper}" "-DVARIABLE=${variable}" -P "${VESK_EMBED_SCRIPT}"
      DEPENDS "${input}" "${VESK_EMBED_SCRIPT}" ${makers}
      COMMENT "Embedding resource ${upper}"
      VERBATIM)
    list(APPEND sources "${source}")
    string(APPEND declarations "extern const TResource ${variable};\n")
    string(APPEND entries "    &${variable},\n")
    math(EXPR index "${index} + 1")
  endforeach()

  if(index EQUAL 0)
    set(table "const TResourceStore ${ARG_SYMBOL} = {nullptr, 0};\n")
  else()
    string(CONCAT table
      "namespace {\n\nconst TResource* const Items[] = {\n${entries}};\n\n}  // namespace\n\n"
      "const TResourceStore ${ARG_SYMBOL} = {Items, ${index}};\n")
  endif()
  string(CONCAT content
    "// Generated index of the resources built into the program; do not edit.\n"
    "#include \"engine/resource_store.h\"\n\n${declarations}\n"
    "extern const TResourceStore ${ARG_SYMBOL};\n${table}")
  set(index_source "${gen_dir}/index.cpp")
  file(CONFIGURE OUTPUT "${index_source}" CONTENT "${content}" @ONLY)

  add_library(${target} STATIC ${index_source} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
