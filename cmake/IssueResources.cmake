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

function(vesk_issue_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DIRECTORY;PLAYER" "")
  if(NOT EXISTS "${ARG_DIRECTORY}/issue.toml")
    message(FATAL_ERROR "${ARG_DIRECTORY} holds no issue.toml; every issue folder has one (see AUTHORING.md)")
  endif()
  if(NOT ARG_PLAYER)
    set(ARG_PLAYER $<TARGET_FILE:bassmod>)
  endif()
  file(GLOB issue_files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*")
  set(times ${CMAKE_CURRENT_BINARY_DIR}/${target}-track-times.txt)
  add_custom_command(
    OUTPUT ${times}
    COMMAND vesk_issue_check ${ARG_DIRECTORY} $<TARGET_FILE:bassmod> ${times}
    DEPENDS ${issue_files} vesk_issue_check bassmod
    COMMENT "Checking the issue in ${ARG_DIRECTORY}"
    VERBATIM)
  add_custom_target(${target}_checked DEPENDS ${times})
  vesk_embed_resources(${target}
    SYMBOL BuiltinResources
    DIRECTORY ${ARG_DIRECTORY}
    EXTRA BASSMODL ${ARG_PLAYER} TRACK-TIMES ${times}
    DEPENDS bassmod ${target}_checked)
endfunction()
