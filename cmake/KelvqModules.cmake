# Helpers that turn the folder layout into libraries, test binaries and benchmarks.
#
#   kelvq_module(<folder> [RECURSE] [KERNEL] [LIBS libs...] [EXCLUDE prefix])
#     One static library kelvq_<folder with / as _> from the folder's .cpp files.
#     Folders without sources yet make no library.
#   kelvq_link_application(<target>)
#     Links every application module (not the kernel) in one rescanned group,
#     since the shell and the tools call one another.
#   kelvq_add_tests()
#     tests/<folder>/*.cpp -> <folder>_tests, registered with CTest.
#   kelvq_add_benches()
#     bench/*.cpp -> one benchmark program each.

set(KELVQ_APP_MODULES "" CACHE INTERNAL "")
set(KELVQ_KERNEL_MODULES "" CACHE INTERNAL "")

function(kelvq_target_name folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} "kelvq_${name}" PARENT_SCOPE)
endfunction()

function(kelvq_module folder)
  cmake_parse_arguments(M "RECURSE;KERNEL" "EXCLUDE" "LIBS" ${ARGN})
  if(M_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${CMAKE_SOURCE_DIR}/${M_EXCLUDE}")
  endif()
  if(NOT srcs)
    return()
  endif()
  kelvq_target_name(${folder} target)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(M_LIBS)
    target_link_libraries(${target} PUBLIC ${M_LIBS})
  endif()
  if(M_KERNEL)
    # Noise tables and golden images must match from build to build.
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
    set(KELVQ_KERNEL_MODULES ${KELVQ_KERNEL_MODULES} ${target} CACHE INTERNAL "")
  else()
    set(KELVQ_APP_MODULES ${KELVQ_APP_MODULES} ${target} CACHE INTERNAL "")
  endif()
endfunction()

function(kelvq_link_group target modules)
  list(JOIN modules "," joined)
  if(modules)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

function(kelvq_link_application target)
  set(mods ${KELVQ_APP_MODULES} ${KELVQ_KERNEL_MODULES})
  kelvq_link_group(${target} "${mods}")
  target_link_libraries(${target} PRIVATE Freetype::Freetype PkgConfig::FONTCONFIG)
endfunction()

function(kelvq_add_tests)
  file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
  set(folders "")
  foreach(src ${test_srcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
    get_filename_component(dir ${rel} DIRECTORY)
    if(dir STREQUAL "")
      continue()
    endif()
    list(APPEND folders ${dir})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder ${folders})
    if(folder MATCHES "^data")
      continue()
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT srcs)
      continue()
    endif()
    string(REPLACE "/" "_" name "${folder}")
    set(exe "${name}_tests")
    add_executable(${exe} ${srcs})
    if(folder MATCHES "^kernel")
      kelvq_link_group(${exe} "${KELVQ_KERNEL_MODULES}")
      # The kernel test harness writes rendered rows as PNG images.
      if(TARGET PNG::PNG)
        target_link_libraries(${exe} PRIVATE PNG::PNG)
      endif()
    else()
      kelvq_link_application(${exe})
    endif()
    target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    # GoogleTest's header is much of a test file's compile time.
    target_precompile_headers(${exe} PRIVATE <gtest/gtest.h>)
    # GCC 12 at -O2 and above reports std::string concatenations it has inlined as
    # out-of-bounds copies or overflows (false positives); tests build optimised in release.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${exe} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds;-Wno-stringop-overflow>")
    endif()
    target_compile_definitions(${exe} PRIVATE
      KELVQ_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
      KELVQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # A folder may bring its own resource script for its tests.
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${folder}/resources)
      kelvq_add_resources(${exe} ${name}_test_resources ${CMAKE_SOURCE_DIR}/tests/${folder}/resources)
    elseif(NOT folder MATCHES "^(kernel|platform)")
      # Otherwise the application folders' tests read the program's own resources.
      kelvq_add_resources(${exe} ${name}_app_resources ${CMAKE_SOURCE_DIR}/resources)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KELVQ_HEADLESS=1")
  endforeach()
endfunction()

function(kelvq_add_benches)
  file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src ${bench_srcs})
    get_filename_component(name ${src} NAME_WE)
    set(exe "bench_${name}")
    add_executable(${exe} ${src})
    if(name MATCHES "^kernel")
      kelvq_link_group(${exe} "${KELVQ_KERNEL_MODULES}")
      # Reference versions of kernel maths must round as the kernel does.
      target_compile_options(${exe} PRIVATE -ffp-contract=off -fno-fast-math)
    else()
      kelvq_link_application(${exe})
    endif()
    target_link_libraries(${exe} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()
