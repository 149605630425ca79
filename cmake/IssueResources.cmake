# The resources of one issue folder, or of a shelf of several, checked
# before they are embedded.
#
#   vesk_issue_resources(<target> DIRECTORY <issue folder> [SHOWN <as given>]
#                        [PLAYER <file>] [MORE <folder> <as given>...])
#
# <target> is a static library defining BuiltinResources (engine/resource_store.h):
# every file of the folder, the player library as BASSMODL (PLAYER, by
# default the player built here) and TRACK-TIMES, the tracks' playing times
# as the player measures them; and BuiltinIssues, the shelf: that store,
# then one store for each MORE folder (its files and its TRACK-TIMES). The
# check (vesk_issue_check) runs first on every folder and stops the build
# on a fault, with its file and line, instead of letting it show up as a
# broken page to a reader.
include(${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)

# The files of an issue folder the reader takes: hidden files, editors'
# backups and swap files (engine/issue_folder.h, IsLeftOut) are no part of it.
function(vesk_issue_files out_files out_left_out dir)
  file(GLOB all LIST_DIRECTORIES false CONFIGURE_DEPENDS "${dir}/*" "${dir}/.*")
  set(files)
  set(left_out)
  foreach(file IN LISTS all)
    get_filename_component(base "${file}" NAME)
    if(base MATCHES "^\\.|~$|\\.bak$|\\.swp$|\\.swo$|\\.tmp$|^#.*#$")
      list(APPEND left_out "${base}")
    else()
      list(APPEND files "${file}")
    endif()
  endforeach()
  set(${out_files} ${files} PARENT_SCOPE)
  set(${out_left_out} ${left_out} PARENT_SCOPE)
endfunction()

# Checks the folder once, however many targets embed it, so that each
# fault is printed once; its faults name the folder as it was given. Sets
# <out_key> to the folder's key: vesk_issue_checked_<key> is the check,
# issue-check-<key>-track-times.txt in the build tree the times it measured.
function(vesk_issue_checked out_key dir shown)
  if(NOT EXISTS "${dir}/issue.toml")
    message(FATAL_ERROR "${dir} holds no issue.toml; every issue folder has one (see AUTHORING.md)")
  endif()
  vesk_issue_files(issue_files left_out ${dir})
  string(MD5 key "${dir}")
  set(times ${CMAKE_BINARY_DIR}/issue-check-${key}-track-times.txt)
  if(NOT TARGET vesk_issue_checked_${key})
    add_custom_command(
      OUTPUT ${times}
      COMMAND vesk_issue_check ${shown} $<TARGET_FILE:bassmod> ${times}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DEPENDS ${issue_files} vesk_issue_check bassmod
      COMMENT "Checking the issue in ${shown}"
      VERBATIM)
    add_custom_target(vesk_issue_checked_${key} DEPENDS ${times})
  endif()
  set(${out_key} ${key} PARENT_SCOPE)
endfunction()

function(vesk_issue_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DIRECTORY;PLAYER;SHOWN" "MORE")
  if(NOT ARG_PLAYER)
    set(ARG_PLAYER $<TARGET_FILE:bassmod>)
  endif()
  if(NOT ARG_SHOWN)
    set(ARG_SHOWN ${ARG_DIRECTORY})
  endif()
  vesk_issue_checked(key ${ARG_DIRECTORY} ${ARG_SHOWN})
  vesk_issue_files(issue_files left_out ${ARG_DIRECTORY})
  set(times ${CMAKE_BINARY_DIR}/issue-check-${key}-track-times.txt)
  add_custom_target(${target}_checked)
  add_dependencies(${target}_checked vesk_issue_checked_${key})
  vesk_embed_resources(${target}
    SYMBOL BuiltinResources
    DIRECTORY ${ARG_DIRECTORY}
    EXCLUDE ${left_out}
    EXTRA BASSMODL ${ARG_PLAYER} TRACK-TIMES ${times}
    DEPENDS bassmod vesk_issue_checked_${key})
  # Where the tests find the measured times the target embeds.
  set_target_properties(${target} PROPERTIES VESK_TRACK_TIMES ${times})

  # The further issues of the shelf, each a store of its own; the player
  # comes once, with the first.
  list(LENGTH ARG_MORE more_len)
  math(EXPR odd "${more_len} % 2")
  if(odd)
    message(FATAL_ERROR "vesk_issue_resources: MORE takes pairs of folder and the folder as given")
  endif()
  set(declarations "extern const TResourceStore BuiltinResources;\n")
  set(entries "    &BuiltinResources,\n")
  set(number 1)
  while(ARG_MORE)
    list(POP_FRONT ARG_MORE dir shown)
    math(EXPR number "${number} + 1")
    vesk_issue_checked(more_key ${dir} ${shown})
    vesk_issue_files(more_files more_left_out ${dir})
    add_dependencies(${target}_checked vesk_issue_checked_${more_key})
    vesk_embed_resources(${target}_issue${number}
      SYMBOL BuiltinIssue${number}
      DIRECTORY ${dir}
      EXCLUDE ${more_left_out}
      EXTRA TRACK-TIMES ${CMAKE_BINARY_DIR}/issue-check-${more_key}-track-times.txt
      DEPENDS bassmod vesk_issue_checked_${more_key})
    target_link_libraries(${target} PUBLIC ${target}_issue${number})
    string(APPEND declarations "extern const TResourceStore BuiltinIssue${number};\n")
    string(APPEND entries "    &BuiltinIssue${number},\n")
  endwhile()
  set(shelf_source "${CMAKE_CURRENT_BINARY_DIR}/${target}/shelf.cpp")
  file(CONFIGURE OUTPUT "${shelf_source}" CONTENT
    "// Generated shelf of the issues built into the program; do not edit.\n#include \"engine/resource_store.h\"\n\n${declarations}\nnamespace {\n\nconst TResourceStore* const Items[] = {\n${entries}};\n\n}  // namespace\n\nconst TIssueStores BuiltinIssues = {Items, ${number}};\n" @ONLY)
  target_sources(${target} PRIVATE "${shelf_source}")
endfunction()
