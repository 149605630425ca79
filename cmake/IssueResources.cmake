# The resources of one issue folder, checked before they are embedded.
#
#   vesk_issue_resources(<target> DIRECTORY <issue folder> [PLAYER <file>])
#
# <target> is a static library defining BuiltinResources (engine/resource_store.h):
# every file of the folder, the player library as BASSMODL (PLAYER, by
# default the player built here) and TRACK-TIMES, the tracks' playing times
# as the player measures them. The check (vesk_issue_check) runs first and
# stops the build on a fault in the folder, with its file and line, instead
# of letting it show up as a broken page to a reader.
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

function(vesk_issue_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DIRECTORY;PLAYER;SHOWN" "")
  if(NOT EXISTS "${ARG_DIRECTORY}/issue.toml")
    message(FATAL_ERROR "${ARG_DIRECTORY} holds no issue.toml; every issue folder has one (see AUTHORING.md)")
  endif()
  if(NOT ARG_PLAYER)
    set(ARG_PLAYER $<TARGET_FILE:bassmod>)
  endif()
  if(NOT ARG_SHOWN)
    set(ARG_SHOWN ${ARG_DIRECTORY})
  endif()
  vesk_issue_files(issue_files left_out ${ARG_DIRECTORY})
  # One check of a folder, however many targets embed it, so that each
  # fault is printed once; its faults name the folder as it was given.
  string(MD5 key "${ARG_DIRECTORY}")
  set(times ${CMAKE_BINARY_DIR}/issue-check-${key}-track-times.txt)
  if(NOT TARGET vesk_issue_checked_${key})
    add_custom_command(
      OUTPUT ${times}
      COMMAND vesk_issue_check ${ARG_SHOWN} $<TARGET_FILE:bassmod> ${times}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DEPENDS ${issue_files} vesk_issue_check bassmod
      COMMENT "Checking the issue in ${ARG_SHOWN}"
      VERBATIM)
    add_custom_target(vesk_issue_checked_${key} DEPENDS ${times})
  endif()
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
endfunction()
