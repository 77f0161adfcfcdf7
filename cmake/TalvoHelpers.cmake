# Shared build rules: warnings, sanitizers, tests, fuzz targets, embedded resources.

add_compile_options(-Wall -Wextra)
if(TALVO_WERROR)
  add_compile_options(-Werror)
endif()
if(TALVO_ASAN AND TALVO_TSAN)
  message(FATAL_ERROR "TALVO_ASAN and TALVO_TSAN cannot be combined")
endif()
if(TALVO_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TALVO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(TALVO_FUZZ)
  # The libraries under the fuzz targets carry coverage too, so libFuzzer sees which of
  # their branches an input reached (without it only the target's own file guides it).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(TALVO_TEST_TIMEOUT 120 CACHE STRING "Default time-out of one test in seconds")

# talvo_add_test(NAME <exe> SOURCES <files...> LIBS <libs...> [TIMEOUT <s>])
# One GoogleTest executable; every TEST in it becomes its own CTest test.
function(talvo_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${TALVO_TEST_TIMEOUT})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# talvo_add_fuzzer(NAME <name> SOURCE <file> LIBS <libs...> [CORPUS <dirs...>] [ROUNDS <n>])
# The source defines LLVMFuzzerTestOneInput. With TALVO_FUZZ (clang) it becomes
# a libFuzzer binary; otherwise it is linked with a small driver that replays
# the corpus and a few thousand mutated inputs, and runs as an ordinary test.
# ROUNDS sets how many mutated inputs a target slow per input replays (a quarter of
# them under AddressSanitizer, a twentieth under ThreadSanitizer, which is slower still).
function(talvo_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;SOURCE;ROUNDS" "LIBS;CORPUS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCE})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  if(TALVO_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${F_NAME} PRIVATE talvo_fuzz_driver)
    set(corpus "")
    if(F_CORPUS)
      set(corpus ${F_CORPUS})
    endif()
    add_test(NAME ${F_NAME}.smoke COMMAND ${F_NAME} ${corpus})
    set_tests_properties(${F_NAME}.smoke PROPERTIES TIMEOUT 120)
    if(F_ROUNDS AND TALVO_TSAN)
      math(EXPR rounds "${F_ROUNDS} / 20")
      set_tests_properties(${F_NAME}.smoke PROPERTIES ENVIRONMENT TALVO_FUZZ_ROUNDS=${rounds})
    elseif(F_ROUNDS AND TALVO_ASAN)
      math(EXPR rounds "${F_ROUNDS} / 4")
      set_tests_properties(${F_NAME}.smoke PROPERTIES ENVIRONMENT TALVO_FUZZ_ROUNDS=${rounds})
    elseif(F_ROUNDS)
      set_tests_properties(${F_NAME}.smoke PROPERTIES ENVIRONMENT TALVO_FUZZ_ROUNDS=${F_ROUNDS})
    elseif(TALVO_ASAN OR TALVO_TSAN)
      set_tests_properties(${F_NAME}.smoke PROPERTIES ENVIRONMENT TALVO_FUZZ_ROUNDS=2000)
    endif()
  endif()
endfunction()

# talvo_embed_resources(<target> <id> <file> [<id> <file> ...])
# Compiles files into the target as binary resources that
# ExtractResourceFile(id, path) and FindBinResource(id) return.
function(talvo_embed_resources target)
  set(args ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(inputs "")
  set(pairs "")
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} id)
    list(GET args ${j} file)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND inputs ${file})
    list(APPEND pairs "${id}=${file}")
  endforeach()
  # "|" between the pairs, and VERBATIM: a list's ";" would reach the shell unquoted.
  string(JOIN "|" pairs ${pairs})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DPAIRS=${pairs}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding resources into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# talvo_add_qt_test(NAME <exe> SOURCES <files...> LIBS <libs...> [TIMEOUT <s>])
# One Qt Test executable (QTEST_MAIN) run as one CTest test on Qt's offscreen platform,
# so window tests need no display.
function(talvo_add_qt_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${TALVO_TEST_TIMEOUT})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test Threads::Threads)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1")
endfunction()

# talvo_add_shots_test(<program>)
# Runs a picture program (./talvo shots) as a test: a window that hangs, or a picture that is not
# written, then fails the suite instead of showing only when someone takes the pictures.
function(talvo_add_shots_test program)
  add_test(NAME ${program} COMMAND ${program} ${CMAKE_CURRENT_BINARY_DIR}/${program}-pictures)
  set_tests_properties(${program} PROPERTIES TIMEOUT 900
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1")
endfunction()
