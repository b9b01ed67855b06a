# Shared build rules of the project's own targets.

function(pelorin_options target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(PELORIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false -Wrestrict and -Wstringop-overflow warnings inside the standard library at -O3.
    target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-restrict -Wno-error=stringop-overflow)
  endif()
endfunction()

# pelorin_library(<name> [DEPS ...] [EXCLUDE file ...])
# One static library from every .cpp below the current folder.
function(pelorin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM src ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(src)
    add_library(${name} STATIC ${src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    pelorin_options(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# pelorin_tests(<prefix> DEPS ...)
# One test program per .cpp in the current folder, each test registered with CTest.
# The test programs that mount carriers or list the host's mounts.
set(PELORIN_HOST_MOUNT_TESTS controls_DirDialogTest platform_system_FileSystemTest catalogue_ScanFolderTest
    catalogue_ScanRoadTest catalogue_NeueDateiWindowTest catalogue_FindNewFilesTest)

function(pelorin_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(f IN LISTS src)
    get_filename_component(base ${f} NAME_WE)
    set(t ${prefix}_${base})
    add_executable(${t} ${f})
    target_link_libraries(${t} PRIVATE ${ARG_DEPS} pelorin_testsupport GTest::gtest GTest::gmock)
    pelorin_options(${t})
    set(home ${CMAKE_BINARY_DIR}/testhome/${t})
    file(MAKE_DIRECTORY ${home})
    # The test program sets its own environment (tests/support/TestMain.cpp). The label names
    # the program, for runs of a few programs only (scripts/sanitize.sh --thread). Listing the
    # cases starts the program, which on a loaded machine or under a sanitizer can take longer
    # than the default 5 s, and a listing that times out stops the whole ctest run.
    # Programs whose cases mount carriers or watch the host's mounts take turns with each other
    # (PELORIN_HOST_MOUNT_TESTS): a mount of one would change what another one sees.
    set(lock)
    if(t IN_LIST PELORIN_HOST_MOUNT_TESTS)
      set(lock RESOURCE_LOCK host_mounts)
    endif()
    gtest_discover_tests(${t}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${home}
      PROPERTIES LABELS ${t} ${lock})
  endforeach()
endfunction()
