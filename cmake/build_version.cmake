# The version text "Skyvette <VERSION>+<commit>" into a generated header and
# a text file beside the build (for the scripts and the Wine tests). The
# commit is the source tree's short hash, with "-dirty" when it has
# uncommitted changes to tracked files, or "nogit" outside a checkout. CMake
# runs this again whenever the checked-out commit moves.
set(SKYVETTE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(SKYVETTE_COMMIT "nogit")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${CMAKE_SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=8 HEAD
                  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit)
    set(SKYVETTE_COMMIT "${commit}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" diff --quiet HEAD --
                    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" RESULT_VARIABLE dirty ERROR_QUIET)
    if(dirty)
      set(SKYVETTE_COMMIT "${SKYVETTE_COMMIT}-dirty")
    endif()
  endif()
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --git-path HEAD
                  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE head_file
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --symbolic-full-name HEAD
                  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE head_ref
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  foreach(watched "${head_file}" ".git/${head_ref}" ".git/packed-refs")
    if(watched AND EXISTS "${CMAKE_SOURCE_DIR}/${watched}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${watched}")
    endif()
  endforeach()
endif()
set(SKYVETTE_VERSION_TEXT "Skyvette ${PROJECT_VERSION}+${SKYVETTE_COMMIT}")
configure_file("${CMAKE_SOURCE_DIR}/cmake/build_version.h.in" "${SKYVETTE_GENERATED_DIR}/build_version.h" @ONLY)
file(WRITE "${CMAKE_BINARY_DIR}/skyvette-version.txt" "${SKYVETTE_VERSION_TEXT}\n")
