# cliparse_add_grammar(TARGET GRAMMAR.cli [PREFIX name] [WERROR]
#                      [OPTIONS option...])
#
# Compiles a grammar with cliparse-gen when the target is built and adds the
# generated GRAMMAR.c to the target's sources; the generated GRAMMAR.h is
# found as "GRAMMAR.h" (its directory joins the target's include path).
# Files the grammar includes are dependencies too.  OPTIONS are passed on
# to cliparse-gen as they are (-Wno-help, --confine-includes DIR, ...).  The
# target must link cliparse (cliparse::cliparse or cliparse::cliparse_static).
function(cliparse_add_grammar target grammar)
  cmake_parse_arguments(ARG "WERROR" "PREFIX" "OPTIONS" ${ARGN})
  get_filename_component(source "${grammar}" ABSOLUTE)
  get_filename_component(base "${grammar}" NAME_WE)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/cliparse_grammar/${target}")
  set(options)
  if(ARG_PREFIX)
    list(APPEND options --prefix ${ARG_PREFIX})
  endif()
  if(ARG_WERROR)
    list(APPEND options --Werror)
  endif()
  list(APPEND options ${ARG_OPTIONS})
  # Makefiles read dependency files from CMake 3.20 on, Ninja from 3.7;
  # before, only a change of the grammar file itself recompiles it.
  set(depfile)
  if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.20 OR CMAKE_GENERATOR MATCHES Ninja)
    set(depfile DEPFILE "${dir}/${base}.d")
  endif()
  add_custom_command(
      OUTPUT "${dir}/${base}.c" "${dir}/${base}.h"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
      COMMAND cliparse::cliparse-gen "${source}" -o "${dir}/${base}.c"
              --header "${dir}/${base}.h" --depfile "${dir}/${base}.d" ${options}
      DEPENDS "${source}" cliparse::cliparse-gen
      ${depfile}
      COMMENT "Compiling grammar ${grammar}"
      VERBATIM)
  target_sources(${target} PRIVATE "${dir}/${base}.c" "${dir}/${base}.h")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()

# cliparse_add_grammar_test(NAME GRAMMAR.cli TESTFILE.clitest [MODE mode]
#                           [LEVEL n])
#
# Adds the CTest test NAME: cliparse-try types each line of the test file
# into the grammar, loaded with stand-in actions that print each command
# and its typed captures, and compares the rows that follow with the file's
# (docs/grammar.md, section 10).  MODE and LEVEL set where it begins.  The
# test fails with a diff of each case that differs, or when the grammar has
# an error or the test file is refused.
function(cliparse_add_grammar_test name grammar testfile)
  cmake_parse_arguments(ARG "" "MODE;LEVEL" "" ${ARGN})
  get_filename_component(source "${grammar}" ABSOLUTE)
  get_filename_component(cases "${testfile}" ABSOLUTE)
  set(options)
  if(ARG_MODE)
    list(APPEND options --mode ${ARG_MODE})
  endif()
  if(DEFINED ARG_LEVEL)
    list(APPEND options --level ${ARG_LEVEL})
  endif()
  add_test(NAME ${name}
           COMMAND $<TARGET_FILE:cliparse::cliparse-try> --test "${cases}"
                   "${source}" ${options})
endfunction()
