# Helpers shared by every area's CMakeLists.txt.

# pellavo_library(NAME SOURCES ... DEPS ... [PCH header ...])
# A static library for one area (or one subsystem inside an area).
function(pellavo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PCH" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(PELLAVO_PCH AND ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# pellavo_test(NAME SOURCES ... DEPS ... [GUI] [LABELS ...] [TIMEOUT s])
# One GoogleTest binary per area. Each test process gets its own XDG folders
# from the shared test main, so nothing touches the real home.
function(pellavo_test name)
  cmake_parse_arguments(ARG "GUI;SERIAL" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(main pellavo_testmain_gui)
  else()
    set(main pellavo_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main} GTest::gtest GTest::gmock)
  if(PELLAVO_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <QString> <QByteArray> <QJsonObject> <vector> <string>)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # One value per property: discovered tests take the properties as a flat
  # list, so a two-variable ENVIRONMENT would split and shift every property
  # after it (RUN_SERIAL and LABELS were lost that way).
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            ENVIRONMENT_MODIFICATION "PELLAVO_RESOURCES=set:${PELLAVO_RESOURCE_DIR}")
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
  add_dependencies(${name} pellavo_resources)
endfunction()

# pellavo_fuzzer(NAME SOURCES ... DEPS ... CORPUS dir)
# With PELLAVO_FUZZ (clang) a libFuzzer binary; always a replay test that runs
# every file of the corpus through the same entry point under CTest.
function(pellavo_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(PELLAVO_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} -fsanitize=fuzzer)
  else()
    add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES TIMEOUT 300 LABELS fuzz-replay)
  endif()
endfunction()

# pellavo_bench(NAME SOURCES ... DEPS ...): run on demand, prints its figures.
function(pellavo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(PELLAVO_BENCH)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
endfunction()

# Adds every child folder that has its own CMakeLists.txt, so subsystems of
# one area can be added without touching a shared file.
function(pellavo_add_subfolders)
  # CONFIGURE_DEPENDS: a folder added later is picked up by the next build.
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
