# Packaging and reference: the static pkg-config module, the API reference
# (target `docs`), the manual page of cliparse-gen and the Debian packages
# (`cpack --preset package`, checked by scripts/check-packages.sh).
#
# The oldest CMake each part needs (the reason cmake_minimum_required says
# 3.13): the library, the tools and their installation 3.13
# (target_link_options, add_link_options; NAMELINK_COMPONENT 3.12,
# COMPILE_OPTIONS of a source 3.11, CXX_STANDARD 17 3.8); the Debian
# packages 3.20 (SHLIBDEPS_PRIVATE_DIRS; PRE_BUILD_SCRIPTS 3.19, the other
# CPack Debian variables 3.6); the test suite 3.20 (GoogleTest's own package through
# find_package(GTest); gtest_discover_tests DISCOVERY_MODE 3.18, add_test
# COMMAND_EXPAND_LISTS 3.16); the presets 3.25.  cliparse_add_grammar
# follows the files a grammar includes with Makefiles from 3.20 (DEPFILE;
# Ninja 3.7).  Only 3.25 is in Debian 12, so the older figures are the
# versions the CMake documentation gives for each feature, not runs of
# older CMake.

# cliparse-static.pc: the same library through its archive.  cliparse.pc
# cannot do it under --static: pkg-config puts Libs.private after Libs, and
# the linker takes the shared library that Libs' -lcliparse finds first.
# The archive needs only libc, so its link line adds nothing more.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cliparse-static.pc.in
               ${CMAKE_BINARY_DIR}/generated/cliparse-static.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/cliparse-static.pc
        DESTINATION ${CLIPARSE_PC_DIR} COMPONENT dev)

# The API reference from the public headers' comments.  With
# CLIPARSE_WERROR a Doxygen warning fails the build, as a compiler's does.
find_package(Doxygen QUIET)
option(CLIPARSE_API_DOCS "Build and install the API reference (Doxygen)" OFF)
if(DOXYGEN_FOUND)
  set(CLIPARSE_API_HEADERS "${CMAKE_SOURCE_DIR}/include/cliparse.h"
      "${CMAKE_SOURCE_DIR}/include/cliparse_grammar.h")
  string(REPLACE ";" " " CLIPARSE_API_INPUT "${CLIPARSE_API_HEADERS}")
  set(CLIPARSE_API_DOCS_DIR ${CMAKE_BINARY_DIR}/docs/api)
  set(CLIPARSE_API_FILTER ${CMAKE_SOURCE_DIR}/docs/api/comments.sed)
  set(CLIPARSE_API_DOCS_WARN_AS_ERROR NO)
  if(CLIPARSE_WERROR AND DOXYGEN_VERSION VERSION_LESS 1.9)
    set(CLIPARSE_API_DOCS_WARN_AS_ERROR YES)  # stops at the first warning
  elseif(CLIPARSE_WERROR)
    set(CLIPARSE_API_DOCS_WARN_AS_ERROR FAIL_ON_WARNINGS)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/docs/api/Doxyfile.in
                 ${CMAKE_BINARY_DIR}/generated/Doxyfile @ONLY)
  set(CLIPARSE_API_DOCS_ALL)
  if(CLIPARSE_API_DOCS)
    set(CLIPARSE_API_DOCS_ALL ALL)
  endif()
  add_custom_command(
      OUTPUT ${CLIPARSE_API_DOCS_DIR}/html/index.html
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CLIPARSE_API_DOCS_DIR}
      COMMAND ${DOXYGEN_EXECUTABLE} ${CMAKE_BINARY_DIR}/generated/Doxyfile
      DEPENDS ${CLIPARSE_API_HEADERS} ${CLIPARSE_API_FILTER}
              ${CMAKE_BINARY_DIR}/generated/Doxyfile
      COMMENT "Generating the API reference in ${CLIPARSE_API_DOCS_DIR}/html"
      VERBATIM)
  add_custom_target(docs ${CLIPARSE_API_DOCS_ALL}
                    DEPENDS ${CLIPARSE_API_DOCS_DIR}/html/index.html)
  if(CLIPARSE_API_DOCS)
    install(DIRECTORY ${CLIPARSE_API_DOCS_DIR}/html/
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/api COMPONENT dev)
  endif()
elseif(CLIPARSE_API_DOCS)
  message(FATAL_ERROR "CLIPARSE_API_DOCS needs Doxygen (apt-get install doxygen)")
endif()

# The manual pages of the grammar compiler and of its tester, each checked
# against its --help.
foreach(tool cliparse-gen cliparse-try)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/${tool}.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  if(CLIPARSE_TESTS)
    string(REPLACE "-" "_" test_name "${tool}_man_page")
    add_test(NAME ${test_name}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/man/check_man_page.sh
                     $<TARGET_FILE:${tool}> ${CMAKE_SOURCE_DIR}/docs/${tool}.1)
  endif()
endforeach()

# ---------------------------------------------------------------------------
# Debian packages, one per install component:
#   libcliparse0          runtime  the shared library
#   libcliparse-grammar0  grammar  the run-time grammar loader
#   cliparse-tools        tools    the grammar compiler, its tester and their
#                                  manual pages
#   libcliparse-dev       dev      headers, namelinks, archives, pkg-config
#                                  files, CMake package (and API reference)
# Each package's dependencies on shared libraries come from dpkg-shlibdeps;
# the development package needs the very same release of the others, and
# the runtime package's shlibs file lets programs built against it depend on
# this release or a newer one of the same SONAME.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cliparse)
set(CPACK_PACKAGE_VENDOR "cliparse")
set(CPACK_PACKAGE_CONTACT "cliparse maintainers <cliparse@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description (its first line the synopsis) is its
# component's; a package-wide summary would be put in front of each.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip-archives.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# A shlibs file in every package that holds a shared library (CPack adds
# the ldconfig calls of its maintainer scripts too).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_COMPONENTS_ALL runtime grammar tools dev)
# Every installed file belongs to a package.
get_cmake_property(CLIPARSE_INSTALL_COMPONENTS COMPONENTS)
foreach(component IN LISTS CLIPARSE_INSTALL_COMPONENTS)
  if(NOT component IN_LIST CPACK_COMPONENTS_ALL)
    message(FATAL_ERROR "Install component '${component}' is in no package "
                        "(CPACK_COMPONENTS_ALL in cmake/packaging.cmake)")
  endif()
endforeach()

set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Command-line parsing and line editing for device shells (library)
cliparse gives the interactive shell of an embedded network device its
command language: static parse trees of typed nodes, best-match parsing,
typed results, fixed error messages, '?' listing, TAB completion and a
one-row line editor on a raw terminal.  This package holds the shared
library, which needs only libc.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libcliparse${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)

# The loader is built from the same sources as the library it calls.
set(CPACK_COMPONENT_GRAMMAR_DESCRIPTION
    "Run-time loader of the cliparse grammar language (library)
libcliparse-grammar reads a command language written in the cliparse
grammar language at run time and builds the parse trees of the cliparse
library from it.  It uses the C++ run time; the device library does not.")
set(CPACK_DEBIAN_GRAMMAR_PACKAGE_NAME libcliparse-grammar${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_GRAMMAR_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_GRAMMAR_DEPENDS runtime)
# dpkg-shlibdeps must find libcliparse.so.0, which the loader needs, in the
# build tree; the dependency on it is the one above.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})

set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Grammar compiler of cliparse
cliparse-gen compiles a command language written in the cliparse grammar
language into the C tables of the cliparse library, or writes its command
reference; cliparse-try runs a grammar with stand-in actions, on a terminal
or against its test files.  Both link the library statically.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME cliparse-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)

# The CMake package names every installed target, the compiler included.
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Command-line parsing and line editing for device shells (development)
The C headers cliparse.h and cliparse_grammar.h, the static archives, the
pkg-config modules cliparse, cliparse-static and cliparse-grammar, and the
CMake package (find_package(cliparse), cliparse_add_grammar(),
cliparse_add_grammar_test()).")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libcliparse-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime grammar tools)

include(CPack)
