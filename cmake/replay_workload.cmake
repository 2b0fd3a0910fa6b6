# The replay workload of the benchmarks and of the tests that replay it:
# generated into the build tree by bench/gen_workload.py from a seed, or
# read from CLIPARSE_REPLAY_WORKLOAD (a folder with grammar.txt, lines.txt
# and lines.txt.expect, such as ../shared/bench/replay).  Either way the
# grammar is converted to the grammar language for cliparse-gen.
#
#   CLIPARSE_REPLAY_DIR   the folder the workload is read from
#   CLIPARSE_REPLAY_CLI   the folder of replay.cli and replay_exact.cli
#   replay_workload       the target that makes them
set(CLIPARSE_REPLAY_WORKLOAD "" CACHE PATH
    "A replay workload to use instead of the generated one (grammar.txt, lines.txt, lines.txt.expect)")
set(CLIPARSE_REPLAY_SEED 1 CACHE STRING "The seed of the generated replay workload")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(CLIPARSE_REPLAY_CLI ${CMAKE_BINARY_DIR}/replay)
if(CLIPARSE_REPLAY_WORKLOAD)
  get_filename_component(CLIPARSE_REPLAY_DIR "${CLIPARSE_REPLAY_WORKLOAD}" ABSOLUTE
                         BASE_DIR ${CMAKE_SOURCE_DIR})
  set(replay_workload_files)
else()
  set(CLIPARSE_REPLAY_DIR ${CMAKE_BINARY_DIR}/replay)
  set(replay_workload_files ${CLIPARSE_REPLAY_DIR}/grammar.txt
      ${CLIPARSE_REPLAY_DIR}/lines.txt ${CLIPARSE_REPLAY_DIR}/lines.txt.expect
      ${CLIPARSE_REPLAY_DIR}/lines.txt.stats)
  add_custom_command(
      OUTPUT ${replay_workload_files}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/bench/gen_workload.py
              ${CLIPARSE_REPLAY_DIR} --seed ${CLIPARSE_REPLAY_SEED}
      DEPENDS ${CMAKE_SOURCE_DIR}/bench/gen_workload.py
      COMMENT "Generating the replay workload (seed ${CLIPARSE_REPLAY_SEED})"
      VERBATIM)
endif()

set(convert ${CMAKE_SOURCE_DIR}/bench/convert_grammar.py)
add_custom_command(
    OUTPUT ${CLIPARSE_REPLAY_CLI}/replay.cli ${CLIPARSE_REPLAY_CLI}/replay_exact.cli
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CLIPARSE_REPLAY_CLI}
    COMMAND ${Python3_EXECUTABLE} ${convert} ${CLIPARSE_REPLAY_DIR}/grammar.txt
            ${CLIPARSE_REPLAY_CLI}/replay.cli
    COMMAND ${Python3_EXECUTABLE} ${convert} ${CLIPARSE_REPLAY_DIR}/grammar.txt
            ${CLIPARSE_REPLAY_CLI}/replay_exact.cli --exact
    DEPENDS ${CLIPARSE_REPLAY_DIR}/grammar.txt ${convert}
    COMMENT "Converting the replay grammar to the grammar language"
    VERBATIM)
add_custom_target(replay_workload ALL DEPENDS ${replay_workload_files}
                  ${CLIPARSE_REPLAY_CLI}/replay.cli ${CLIPARSE_REPLAY_CLI}/replay_exact.cli)
