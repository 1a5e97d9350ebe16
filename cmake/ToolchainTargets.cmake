# The two shapes of target every folder builds, written once: a folder's
# library and a folder's test executable. Each folder's CMakeLists.txt calls
# them once per target, so adding a source file stays a one-line change there.

# toolchain_library(<name> SOURCES <files>... [PUBLIC_DEPS <targets>...]
#                   [PRIVATE_DEPS <targets>...] [PRIVATE_INCLUDES <dirs>...])
#
# A static library <name> with the alias toolchain::<name>. Its users include
# its headers from the repository root, so the root is a PUBLIC include
# directory. PUBLIC_DEPS are linked PUBLIC; toolchain::options and then
# PRIVATE_DEPS are linked PRIVATE. PRIVATE_INCLUDES are include directories
# of outside libraries the sources alone need.
function(toolchain_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;PRIVATE_INCLUDES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "toolchain_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(toolchain::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_PRIVATE_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_PRIVATE_INCLUDES})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE toolchain::options ${ARG_PRIVATE_DEPS})
endfunction()

# toolchain_test(<name> SOURCES <files>... [DEPS <targets>...]
#                [DEFINITIONS <definitions>...] [DEPENDS <targets>...]
#                [DISCOVERY <gtest_discover_tests arguments>...])
#
# A GoogleTest executable <name> linked with toolchain::options, DEPS and
# GTest::gtest_main, its tests registered with CTest by gtest_discover_tests
# (DISCOVERY is passed on to it: timeouts, test properties). DEFINITIONS are
# PRIVATE compile definitions (the folders the tests read). DEPENDS are the
# targets built before it: the programs its end-to-end tests run.
function(toolchain_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPS;DEFINITIONS;DEPENDS;DISCOVERY")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "toolchain_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE toolchain::options ${ARG_DEPS} GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name} ${ARG_DISCOVERY})
endfunction()
