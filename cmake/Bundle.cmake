# The bundle is the relocatable program folder: every target is placed in it with an RPATH
# relative to its own location, so the folder can be copied anywhere and still runs.
set(BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle)
set(BUNDLE_LIB_DIR ${BUNDLE_DIR}/lib)
set(SUITE_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(SUITE_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)

# GCC 12 at -O3 warns falsely (-Wrestrict, -Wmaybe-uninitialized) inside libstdc++'s string
# concatenation, which the tests and benchmarks use freely. The program's own code is kept free
# of them at their sites; for test code the two are off in Release builds of that compiler.
set(SUITE_TEST_COMPILE_OPTIONS
    $<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict$<SEMICOLON>-Wno-maybe-uninitialized>)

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
# really unload it so its registrar's destructor runs (GCC's unique symbols would pin it;
# clang makes none and knows no such option).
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

# The sanitizers' own tracking of dynamic thread-local blocks can record a bogus block, and the
# leak check at exit then stops on it ("Tracer caught signal 11") in a program that ran one
# case. The tracking is off (intercept_tls_get_addr=0), so that the check runs to its end.
set(SUITE_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  # GLib's slice allocator hides its blocks from the sanitizers: plain malloc lets them see a
  # library's use of a released one.
  "G_SLICE=always-malloc"
  "SDL_AUDIODRIVER=dummy"
  "SUITE_BUNDLE_DIR=${BUNDLE_DIR}"
  # What the products write for their user goes here, never into the home of whoever runs the tests.
  "XDG_DATA_HOME=${SUITE_TEST_DIR}/data-home"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "ASAN_OPTIONS=detect_odr_violation=0:intercept_tls_get_addr=0"
  "TSAN_OPTIONS=${SUITE_TSAN_OPTIONS}"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# Registers every GoogleTest case of `target` as a CTest entry "<target>.<Suite>.<Case>" run in
# `folder`, with the tests' environment and `timeout` seconds per case. Further arguments
# "<suite pattern>=<label>" give the cases of the suites whose name matches the pattern (a
# regular expression, matched whole) that CTest label: `ctest -L <label>` runs them.
function(suite_discover_cases target folder timeout)
  # LABELS <label>...: CTest labels on every case; "<suite pattern>=<label>": on the cases of
  # matching suites.
  cmake_parse_arguments(PARSE_ARGV 3 discover "" "" "LABELS")
  set(label_properties "")
  if(discover_LABELS)
    set(label_properties LABELS "${discover_LABELS}")
  endif()
  # The cases are listed with the tests' environment (set in CTest's own process, so that the
  # sanitizers start as they do in the cases), then each case gets it as its property: passed
  # through gtest_discover_tests, the list would be split into separate properties.
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  set(cases_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_case_environment.cmake)
  set(lines "")
  foreach(entry ${SUITE_TEST_ENV})
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} key)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${entry}" ${split} -1 value)
    string(APPEND lines "set(ENV{${key}} [==[${value}]==])\n")
  endforeach()
  file(WRITE ${environment_file} "${lines}")
  set(labels "")
  foreach(spec ${discover_UNPARSED_ARGUMENTS})
    string(FIND "${spec}" "=" split)
    string(SUBSTRING "${spec}" 0 ${split} pattern)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${spec}" ${split} -1 label)
    string(APPEND labels
           "  foreach(case IN LISTS ${target}_TESTS)\n"
           "    if(case MATCHES [==[^${target}\\.(${pattern})\\.]==])\n"
           "      set_tests_properties(\${case} PROPERTIES LABELS ${label})\n"
           "    endif()\n"
           "  endforeach()\n")
  endforeach()
  file(WRITE ${cases_file}
       "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${SUITE_TEST_ENV}]==])\n${labels}endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
  # Listing runs the program's static set-up; under the sanitizers that takes a while.
  gtest_discover_tests(${target}
    TEST_PREFIX "${target}."
    WORKING_DIRECTORY ${folder}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${timeout} ${label_properties})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${cases_file})
endfunction()

# suite_label_cases(<target> <labels> <regex>): the CTest labels (one, or a list such as
# "clipmorph_phone;usbphone") on the discovered cases of <target> whose names match <regex>
# (listed when CTest starts, so set when they are). They replace the cases' other labels.
function(suite_label_cases target label regex)
  string(REPLACE ";" "_" label_name "${label}")
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_${label_name}_labels.cmake)
  file(WRITE ${label_file}
       "foreach(case IN LISTS ${target}_TESTS)\n  if(case MATCHES [==[${regex}]==])\n    set_tests_properties(\${case} PROPERTIES LABELS [==[${label}]==])\n  endif()\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# A GoogleTest program in build/tests/ whose cases CTest runs one by one, as
# "<program>.<Suite>.<Case>", so that `ctest -R` picks a program or a single case. The bundle
# is built first, since tests load its plug-ins. The cases are listed when CTest starts, with
# the tests' environment. Usage: suite_test(name SOURCES ... LIBS ... [TIMEOUT seconds per case]
# [LABELS "<suite pattern>=<label>" ...]), the labels as suite_discover_cases takes them.
function(suite_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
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
  suite_discover_cases(${name} ${SUITE_TEST_DIR} ${T_TIMEOUT} ${T_LABELS})
  # The whole program once, its cases in random order: the shuffled run of CI (label
  # "shuffled", left out of the ordinary run) shows a case that leans on an earlier one.
  add_test(NAME ${name}.shuffled COMMAND ${name} --gtest_shuffle WORKING_DIRECTORY ${SUITE_TEST_DIR})
  set_tests_properties(${name}.shuffled PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}" TIMEOUT 1800 LABELS shuffled)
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
