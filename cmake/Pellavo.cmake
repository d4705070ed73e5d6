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

# Every test binary reuses one of two precompiled headers (Qt Core tests,
# widget tests) instead of compiling its own: a header of gtest and Qt takes
# as long to precompile as a test file takes to build. Only outside headers go
# in, whose meaning does not depend on which Qt modules a test links (no
# QtTest: it looks at QT_NETWORK_LIB and the like). The targets are
# executables so that their code model (-fPIE) matches the tests'.
set(PELLAVO_TEST_PCH_CORE
  <gtest/gtest.h> <QString> <QByteArray> <QList> <QHash> <QJsonObject> <QJsonArray> <QJsonDocument> <QDir>
  <QFile> <QTemporaryDir> <QObject> <functional> <memory> <optional> <string> <vector>)
set(PELLAVO_TEST_PCH_GUI ${PELLAVO_TEST_PCH_CORE}
  <QWidget> <QApplication> <QImage> <QPainter> <QLabel> <QPushButton> <QLineEdit> <QMenu> <QBoxLayout>)
# Tests that link the sound server's library get _REENTRANT from its flags;
# a precompiled header is only used where that matches, so every side has it.
if(PELLAVO_PCH)
  add_executable(pellavo_test_pch ${CMAKE_CURRENT_LIST_DIR}/PchMain.cpp)
  target_compile_definitions(pellavo_test_pch PRIVATE _REENTRANT)
  target_link_libraries(pellavo_test_pch PRIVATE GTest::gtest Qt6::Core)
  target_precompile_headers(pellavo_test_pch PRIVATE ${PELLAVO_TEST_PCH_CORE})
  add_executable(pellavo_test_pch_gui ${CMAKE_CURRENT_LIST_DIR}/PchMain.cpp)
  target_link_libraries(pellavo_test_pch_gui PRIVATE GTest::gtest Qt6::Widgets)
  target_compile_definitions(pellavo_test_pch_gui PRIVATE _REENTRANT)
  target_precompile_headers(pellavo_test_pch_gui PRIVATE ${PELLAVO_TEST_PCH_GUI})
endif()

# Test binaries can be built from a few combined files each, so that the
# headers of Qt and gtest are parsed, and their inline code compiled, once per
# batch rather than once per test file. The combined files include the sources
# by paths relative to themselves: two clones write the same files and share
# the compiler cache (CMake's own unity build writes absolute paths, and every
# TEST records __FILE__). Files that need moc stay apart, and so do the test
# binaries listed in PELLAVO_UNITY_APART (two of their files define the same
# name in an anonymous namespace).
option(PELLAVO_UNITY "Build each test binary from a few combined files" OFF)
set(PELLAVO_UNITY_BATCH 6 CACHE STRING "Test files combined into one compiled file")
set(PELLAVO_UNITY_APART
  camera_views_tests chat_readers_tests destination_sheet_tests feeds_tests live_desk_tests live_feeds_tests
  picture_tests scene_model_tests stage_tests switcher_tests vertical_layout_tests)

# Sets `out` to the sources `name` compiles: the combined files and the files
# kept apart.
function(pellavo_unity_sources out name)
  set(apart)
  set(combined)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE)
    if(NOT abs MATCHES "\\.cpp$")
      list(APPEND apart ${src})
      continue()
    endif()
    file(STRINGS ${abs} moc REGEX "Q_OBJECT|\\.moc\"")
    if(moc)
      list(APPEND apart ${src})
    else()
      list(APPEND combined ${abs})
    endif()
  endforeach()
  list(LENGTH combined count)
  if(count LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  # As many batches as the size asks for, filled evenly (7 files in batches of
  # 6 make 4 and 3, not 6 and 1).
  math(EXPR batches "(${count} + ${PELLAVO_UNITY_BATCH} - 1) / ${PELLAVO_UNITY_BATCH}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity)
  set(i 0)
  foreach(abs IN LISTS combined)
    math(EXPR b "${i} * ${batches} / ${count}")
    file(RELATIVE_PATH rel ${dir} ${abs})
    string(APPEND content_${b} "#include \"${rel}\"\n")
    math(EXPR i "${i} + 1")
  endforeach()
  math(EXPR last "${batches} - 1")
  set(files)
  foreach(b RANGE ${last})
    # Written only when it changes, so that configuring again rebuilds nothing.
    file(CONFIGURE OUTPUT ${dir}/${name}_${b}.cpp CONTENT "${content_${b}}" @ONLY)
    list(APPEND files ${dir}/${name}_${b}.cpp)
  endforeach()
  set(${out} ${files} ${apart} PARENT_SCOPE)
endfunction()

# pellavo_test(NAME SOURCES ... DEPS ... [GUI] [LABELS ...] [TIMEOUT s])
# One GoogleTest binary per area. Each test process gets its own XDG folders
# from the shared test main, so nothing touches the real home.
function(pellavo_test name)
  cmake_parse_arguments(ARG "GUI;SERIAL" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  set(unity OFF)
  if(PELLAVO_UNITY AND NOT name IN_LIST PELLAVO_UNITY_APART)
    pellavo_unity_sources(ARG_SOURCES ${name} ${ARG_SOURCES})
    set(unity ON)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(unity)
    # A combined file includes the test files, so GCC takes each for a header
    # and warns that a fixture of an anonymous namespace is a base of a test.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(ARG_GUI)
    set(main pellavo_testmain_gui)
  else()
    set(main pellavo_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main} GTest::gtest GTest::gmock)
  if(PELLAVO_PCH AND ARG_GUI)
    target_precompile_headers(${name} REUSE_FROM pellavo_test_pch_gui)
  elseif(PELLAVO_PCH)
    target_precompile_headers(${name} REUSE_FROM pellavo_test_pch)
  endif()
  if(PELLAVO_PCH)
    target_compile_definitions(${name} PRIVATE _REENTRANT)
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
