# Build helpers shared by every folder.
#
# Two forms of one tree:
#   - the Winelib build (CXX=wineg++), which builds everything;
#   - the portable build (SUITE_PORTABLE_ONLY=ON, the system compiler with
#     AddressSanitizer and UndefinedBehaviorSanitizer), which builds only the
#     code that needs neither windows nor sockets, and its tests.
#
#   - the fuzzing form (SUITE_PORTABLE_ONLY=ON and SUITE_FUZZ=ON, clang), which
#     builds the portable core instrumented for libFuzzer and its fuzz
#     targets only (tools/fuzz/run).
#
# Folders declare targets with these functions only, so that each target
# lands in the right form without a condition in every CMakeLists.txt.

include_guard(GLOBAL)

set(SUITE_WARNINGS -Wall -Wextra)
# Where the seed writer of the fuzz targets puts each target's seed corpus.
set(SUITE_FUZZ_SEED_DIR ${CMAKE_BINARY_DIR}/fuzz/seeds)

function(_suite_common target)
  target_compile_options(${target} PRIVATE ${SUITE_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_17)
endfunction()

# Precompiled headers. Each kind of target includes one umbrella header
# first: Winelib code framework/Framework.h, Winelib tests that and
# GoogleTest, portable tests GoogleTest. Parsing them is most of what a
# source costs, so each is compiled once per form, by a host target of its
# own, and every target of the kind reuses it. They are named by include
# path, not by absolute path, so that two clones share ccache's objects.
option(SUITE_PCH "Compile the umbrella headers once and reuse them" ON)
set(_suite_pch_headers_framework <framework/Framework.h>)
set(_suite_pch_headers_test <framework/Framework.h> <support/Gtest.h>)
set(_suite_pch_headers_portable_test <support/Gtest.h>)

function(_suite_pch target kind)
  if(NOT SUITE_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM suite_pch_${kind})
endfunction()

# The hosts are made here, at the top level, with the suite's flags only,
# so that they and their users compile alike: GCC ignores a header that was
# compiled with other options. Built only when a target reuses them.
if(SUITE_PCH)
  set(_suite_pch_kinds portable_test)
  if(NOT SUITE_PORTABLE_ONLY)
    list(APPEND _suite_pch_kinds framework test)
  endif()
  foreach(kind IN LISTS _suite_pch_kinds)
    add_library(suite_pch_${kind} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/PchHost.cpp)
    target_include_directories(suite_pch_${kind} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    _suite_common(suite_pch_${kind})
    target_precompile_headers(suite_pch_${kind} PRIVATE ${_suite_pch_headers_${kind}})
  endforeach()
  # GoogleTest's targets bring their own definitions.
  foreach(kind test portable_test)
    if(TARGET suite_pch_${kind})
      target_link_libraries(suite_pch_${kind} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    endif()
  endforeach()
endif()

# Thread-local variables under Winelib. Win32 callbacks (window, hook and
# thread procedures) follow the Microsoft calling convention, which keeps
# rdi and rsi; the usual x86-64 access to a thread_local is a call to
# __tls_get_addr, which may change them, and GCC does not account for that
# inside such a function: optimised code lost the register that held
# `this` across the access (a Release program crashed at its first
# window). Accesses through TLS descriptors change only rax. Only the
# sources that use thread_local get them (read when CMake configures the
# folder, once it has added all of a target's sources), so every other
# source keeps the shared precompiled header.
function(_suite_tls_dialect target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _suite_tls_dialect_of [[${target}]])")
endfunction()

function(_suite_tls_dialect_of target)
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.(cpp|cc|c)$")
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${path})
      continue()
    endif()
    file(STRINGS ${path} uses REGEX "thread_local")
    if(uses)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -mtls-dialect=gnu2)
      set_property(SOURCE ${src} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# `programs` builds what ./suite run starts (the programs and the resource
# modules beside them) without the tests and what only they use: targets
# declared under tests/ stay out of it.
if(NOT SUITE_PORTABLE_ONLY)
  add_custom_target(programs)
endif()

function(_suite_program_part target)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/" at)
  if(NOT at EQUAL 0)
    add_dependencies(programs ${target})
  endif()
endfunction()

# suite_portable_library(NAME SOURCES... [LIBS libs...])
# Code with no Windows header: built in both forms.
function(suite_portable_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  _suite_common(${name})
endfunction()

# suite_library(NAME SOURCES... [LIBS libs...])
# A static library of the Winelib build (see README: libraries are linked
# statically; their resources live in a resource module of their own).
function(suite_library name)
  if(SUITE_PORTABLE_ONLY)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  _suite_common(${name})
  _suite_pch(${name} framework)
  _suite_tls_dialect(${name})
endfunction()

# suite_resource_module(NAME RC_FILE [INCLUDE dirs...] [DEPENDS files...])
# A resource-only module NAME.dll beside the programs: a library loads it at
# start with LoadLibraryEx(..., LOAD_LIBRARY_AS_DATAFILE) and uses it as its
# resource handle, so its resource numbers never clash with a program's.
# It is a PE file made by winebuild, since Wine loads a data-file module
# only from a PE file. INCLUDE and DEPENDS name files made at build time
# (bitmaps) that the resource file takes in.
function(suite_resource_module name rcfile)
  if(SUITE_PORTABLE_ONLY)
    return()
  endif()
  cmake_parse_arguments(A "" "" "INCLUDE;DEPENDS" ${ARGN})
  set(extra_includes)
  foreach(dir IN LISTS A_INCLUDE)
    list(APPEND extra_includes -I${dir})
  endforeach()
  get_filename_component(rcpath ${rcfile} ABSOLUTE)
  get_filename_component(rcdir ${rcpath} DIRECTORY)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  set(spec ${CMAKE_CURRENT_BINARY_DIR}/${name}.spec)
  set(dll ${SUITE_BIN_DIR}/${name}.dll)
  file(WRITE ${spec} "")
  file(GLOB deps ${rcdir}/*)
  add_custom_command(OUTPUT ${dll}
    COMMAND wrc --nostdinc -I${rcdir} ${extra_includes} -I${CMAKE_SOURCE_DIR} -I/usr/include/wine/wine/windows
            -I/usr/include/wine/windows -o ${res} ${rcpath}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SUITE_BIN_DIR}
    COMMAND winebuild -m64 --dll --fake-module -E ${spec} -o ${dll} ${res}
    DEPENDS ${deps} ${A_DEPENDS}
    COMMENT "Resource module ${name}.dll")
  add_custom_target(${name} ALL DEPENDS ${dll})
  _suite_program_part(${name})
endfunction()

# suite_resources(NAME RC_FILE [INCLUDE dirs...] [DEPENDS files...]
#                 [AFTER targets...])
# A program's resource script, compiled once for the program and every test
# that carries the same resources: each lists NAME among its LIBS. As for
# a resource module, INCLUDE and DEPENDS name files made at build time
# (bitmaps) that the script takes in; AFTER names the targets that make
# them.
function(suite_resources name rcfile)
  if(SUITE_PORTABLE_ONLY)
    return()
  endif()
  cmake_parse_arguments(A "" "" "INCLUDE;DEPENDS;AFTER" ${ARGN})
  add_library(${name} OBJECT ${rcfile})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${A_INCLUDE})
  if(A_DEPENDS)
    set_source_files_properties(${rcfile} PROPERTIES OBJECT_DEPENDS "${A_DEPENDS}")
  endif()
  foreach(target IN LISTS A_AFTER)
    add_dependencies(${name} ${target})
  endforeach()
endfunction()

# suite_program(NAME SOURCES... [LIBS libs...]) -> NAME.exe (a GUI program)
function(suite_program name)
  if(SUITE_PORTABLE_ONLY)
    return()
  endif()
  cmake_parse_arguments(A "CONSOLE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES SUFFIX ".exe"
                        RUNTIME_OUTPUT_DIRECTORY ${SUITE_BIN_DIR})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${SUITE_WIN_LIBS})
  if(A_CONSOLE)
    target_link_options(${name} PRIVATE -mconsole)
  else()
    target_link_options(${name} PRIVATE -mwindows)
  endif()
  _suite_common(${name})
  _suite_pch(${name} framework)
  _suite_tls_dialect(${name})
  _suite_program_part(${name})
endfunction()

# Each Winelib test has a sound device of its own, like the session's
# (tools/wine-session): ALSA's default device writes what Wine plays to a
# file in the test's folder, named to the test by SUITE_SOUND_OUT. Opening
# a device empties its file, so tests that read back what they played
# would otherwise have to take turns on one device.
function(_suite_test_sound name)
  set(SOUND_OUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.sound/sound-out.raw)
  set(conf ${CMAKE_CURRENT_BINARY_DIR}/${name}.sound/asound.conf)
  configure_file(${CMAKE_SOURCE_DIR}/tools/sound-tap.conf ${conf} @ONLY)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "ALSA_CONFIG_PATH=${conf}" "SUITE_SOUND_OUT=${SOUND_OUT}")
endfunction()

# suite_test(NAME SOURCES... [LIBS libs...] [PORTABLE])
# A GoogleTest executable registered with ctest. PORTABLE tests build in
# both forms; the others only in the Winelib build, where they run in the
# Wine session that tools/wine-session sets up.
function(suite_test name)
  cmake_parse_arguments(A "PORTABLE" "" "SOURCES;LIBS" ${ARGN})
  if((SUITE_PORTABLE_ONLY AND NOT A_PORTABLE) OR SUITE_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT SUITE_PORTABLE_ONLY)
    # Tests sit beside the programs so that resource modules are found.
    set_target_properties(${name} PROPERTIES SUFFIX ".exe" RUNTIME_OUTPUT_DIRECTORY ${SUITE_BIN_DIR})
    target_link_libraries(${name} PRIVATE ${SUITE_WIN_LIBS})
    target_link_options(${name} PRIVATE -mconsole)
    # Once the folder has set the test's properties, so that an
    # environment it sets is added to (a deferred call's arguments are
    # read when it runs, so the name is written in now).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _suite_test_sound [[${name}]])")
  endif()
  # Tests that need no main of their own take GoogleTest's.
  get_target_property(srcs ${name} SOURCES)
  if(NOT "${srcs}" MATCHES "Main\\.cpp")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  _suite_common(${name})
  if(A_PORTABLE)
    _suite_pch(${name} portable_test)
  else()
    _suite_pch(${name} test)
  endif()
  if(NOT SUITE_PORTABLE_ONLY)
    _suite_tls_dialect(${name})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# suite_fuzz_target(NAME SOURCES... [LIBS libs...])
# A fuzz target over a family of decoders of outside bytes: SOURCES define
# LLVMFuzzerTestOneInput. It lives in the portable build only, as fuzz_NAME:
#   - in the fuzzing form it is a libFuzzer program (tools/fuzz/run runs it);
#   - in the native sanitizer build it is linked with the replay main, and a
#     ctest entry replays the target's seeds (written by fuzz_seeds at build
#     time) and the reproducers kept in tools/fuzz/reproducers/NAME, so a
#     fixed fault stays fixed without fuzzing time.
# The names are collected in SUITE_FUZZ_TARGETS for tools/fuzz/run.
function(suite_fuzz_target name)
  if(NOT SUITE_PORTABLE_ONLY)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  get_property(listed GLOBAL PROPERTY SUITE_FUZZ_TARGETS)
  if(NOT listed)
    # Once every folder is read, the run script's list of targets.
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _suite_write_fuzz_list)
  endif()
  set(exe fuzz_${name})
  _suite_fuzz_executable(${exe} "${A_SOURCES};${A_UNPARSED_ARGUMENTS}" "${A_LIBS}")
  set_property(GLOBAL APPEND PROPERTY SUITE_FUZZ_TARGETS ${name})
  if(SUITE_FUZZ)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  if(NOT TARGET fuzz_replay_main)
    add_library(fuzz_replay_main STATIC ${CMAKE_SOURCE_DIR}/tools/fuzz/FuzzReplayMain.cpp)
    _suite_common(fuzz_replay_main)
  endif()
  target_link_libraries(${exe} PRIVATE fuzz_replay_main)
  set(inputs ${SUITE_FUZZ_SEED_DIR}/${name})
  set(reproducers ${CMAKE_SOURCE_DIR}/tools/fuzz/reproducers/${name})
  if(EXISTS ${reproducers})
    list(APPEND inputs ${reproducers})
  endif()
  add_test(NAME ${exe}_replay COMMAND ${exe} ${inputs})
  set_tests_properties(${exe}_replay PROPERTIES TIMEOUT 120)
endfunction()

# A program of the fuzz machinery: it may use the test peers' builders.
function(_suite_fuzz_executable name sources libs)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${libs})
  _suite_common(${name})
endfunction()

function(_suite_write_fuzz_list)
  get_property(names GLOBAL PROPERTY SUITE_FUZZ_TARGETS)
  list(JOIN names "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}\n")
endfunction()

# suite_fuzz_seed_writer(NAME SOURCES... [LIBS libs...])
# The program that writes every fuzz target's seed corpus with the
# project's own encoders. The portable build runs it into
# SUITE_FUZZ_SEED_DIR whenever it changes (target fuzz_seed_corpus, part of
# the native build; the fuzzing form builds it on demand).
function(suite_fuzz_seed_writer name)
  if(NOT SUITE_PORTABLE_ONLY)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  _suite_fuzz_executable(${name} "${A_SOURCES};${A_UNPARSED_ARGUMENTS}" "${A_LIBS}")
  set(stamp ${SUITE_FUZZ_SEED_DIR}/.written)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${name} ${SUITE_FUZZ_SEED_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${name}
    COMMENT "Fuzz seed corpus")
  if(SUITE_FUZZ)
    add_custom_target(fuzz_seed_corpus DEPENDS ${stamp})
  else()
    add_custom_target(fuzz_seed_corpus ALL DEPENDS ${stamp})
  endif()
endfunction()
