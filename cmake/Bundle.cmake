# The bundle is the relocatable program folder: every target is placed in it with an RPATH
# relative to its own location, so the folder can be copied anywhere and still runs.
set(BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle)
set(BUNDLE_LIB_DIR ${BUNDLE_DIR}/lib)
set(SUITE_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(SUITE_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)

# Everything that makes up the program folder; tests depend on it.
add_custom_target(bundle)

# A shared library in bundle/lib/.
function(bundle_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${BUNDLE_LIB_DIR}
    INSTALL_RPATH "$ORIGIN")
  add_dependencies(bundle ${target})
endfunction()

# A plug-in module in bundle/<folder>/ (dll or PlugDll), loaded by the launchers.
# Static helper libraries stay private to the plug-in, and -fno-gnu-unique lets dlclose
# really unload it so its registrar's destructor runs.
function(bundle_plugin target folder)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${BUNDLE_DIR}/${folder}
    INSTALL_RPATH "$ORIGIN/../lib")
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE platform)
  add_dependencies(bundle ${target})
endfunction()

# A library loaded by full path from the bundle's top (TrackVault.so, handsetlink.so).
function(bundle_top_library target output_name)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${BUNDLE_DIR}
    INSTALL_RPATH "$ORIGIN/lib")
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE platform)
  add_dependencies(bundle ${target})
endfunction()

# A program at the bundle's top.
function(bundle_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${BUNDLE_DIR}
    INSTALL_RPATH "$ORIGIN/lib")
  add_dependencies(bundle ${target})
endfunction()

# Copies a file or folder into the bundle at build time.
function(bundle_copy target src dest)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BUNDLE_DIR}/${dest}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${BUNDLE_DIR}/${dest}/)
endfunction()

set(SUITE_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "SUITE_BUNDLE_DIR=${BUNDLE_DIR}"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "ASAN_OPTIONS=detect_odr_violation=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# A GoogleTest program in build/tests/, registered with CTest. The bundle is built first,
# since tests load its plug-ins. Usage: suite_test(name SOURCES ... LIBS ...)
function(suite_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE SUITE_BUNDLE_DIR="${BUNDLE_DIR}"
                             SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR}
    INSTALL_RPATH "${BUNDLE_LIB_DIR}")
  if(TARGET bundle)
    add_dependencies(${name} bundle)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${SUITE_TEST_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}" TIMEOUT ${T_TIMEOUT})
endfunction()

# A benchmark program in build/bench/. It prints "NAME ratio: X" lines.
function(suite_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  target_compile_definitions(${name} PRIVATE SUITE_BUNDLE_DIR="${BUNDLE_DIR}")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${SUITE_BENCH_DIR}
    INSTALL_RPATH "${BUNDLE_LIB_DIR}")
endfunction()
