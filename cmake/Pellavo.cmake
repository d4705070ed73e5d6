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
  elseif(PELLAVO_PCH)
    # Deferred ahead of the combining, which keeps the files it marks to go
    # without the header apart.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL pellavo_share_library_pch [[${name}]])")
  endif()
  if(PELLAVO_UNITY)
    # At the end of the folder, once its source properties are all set.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL pellavo_combine_library [[${name}]])")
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
# Test files are built without optimization: the work they drive runs in the
# libraries at full speed, and -O0 compiles them a fifth faster than -O1 (a
# third of a cold build is test files). Nor do they carry line tables: a
# failed check names its own file and line, a crash trace still names the test's
# functions and has the lines of the libraries, and the tables cost a seventh
# of a test file's compile. Under the sanitizers they keep -O1 and their lines,
# which the sanitizers' checks and reports need.
if(PELLAVO_SANITIZE OR PELLAVO_TSAN)
  set(PELLAVO_TEST_OPT $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
else()
  set(PELLAVO_TEST_OPT $<$<CONFIG:RelWithDebInfo,Release>:-O0> $<$<CONFIG:RelWithDebInfo>:-g0>)
endif()
if(PELLAVO_PCH)
  add_executable(pellavo_test_pch ${CMAKE_CURRENT_LIST_DIR}/PchMain.cpp)
  target_compile_definitions(pellavo_test_pch PRIVATE _REENTRANT)
  target_link_libraries(pellavo_test_pch PRIVATE GTest::gtest Qt6::Core)
  target_precompile_headers(pellavo_test_pch PRIVATE ${PELLAVO_TEST_PCH_CORE})
  target_compile_options(pellavo_test_pch PRIVATE ${PELLAVO_TEST_OPT})
  add_executable(pellavo_test_pch_gui ${CMAKE_CURRENT_LIST_DIR}/PchMain.cpp)
  target_link_libraries(pellavo_test_pch_gui PRIVATE GTest::gtest Qt6::Widgets)
  target_compile_definitions(pellavo_test_pch_gui PRIVATE _REENTRANT)
  target_precompile_headers(pellavo_test_pch_gui PRIVATE ${PELLAVO_TEST_PCH_GUI})
  target_compile_options(pellavo_test_pch_gui PRIVATE ${PELLAVO_TEST_OPT})
endif()

# A library without a header of its own reuses one of three precompiled
# headers of outside code (Qt Core, Gui or Widgets, the highest its links
# reach): parsing Qt's headers was half of a library file's compile time. The
# same rules as the tests' hold: only outside headers, _REENTRANT on both
# sides, and a static library's code model (-fPIC) and optimization level: a
# header precompiled at -O1 crashes GCC in a file built at -O2, so a file with
# options of its own (the -O3 kernels) parses its headers itself, and a library
# with options or Qt definitions of its own (QT_NO_KEYWORDS) keeps none.
set(PELLAVO_LIBRARY_PCH_CORE
  <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QSet> <QObject> <QPointer> <QTimer> <QDir>
  <QFile> <QFileInfo> <QUrl> <QUuid> <QDateTime> <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue>
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <string> <thread> <utility> <variant> <vector>)
set(PELLAVO_LIBRARY_PCH_GUI ${PELLAVO_LIBRARY_PCH_CORE}
  <QImage> <QColor> <QPainter> <QPainterPath> <QFont> <QFontMetricsF> <QGuiApplication>)
set(PELLAVO_LIBRARY_PCH_WIDGETS ${PELLAVO_LIBRARY_PCH_GUI}
  <QWidget> <QApplication> <QLabel> <QPushButton> <QLineEdit> <QMenu> <QBoxLayout> <QMouseEvent>)
if(PELLAVO_PCH)
  foreach(level CORE GUI WIDGETS)
    string(TOLOWER ${level} lower)
    set(pch pellavo_library_pch_${lower})
    add_library(${pch} STATIC ${CMAKE_CURRENT_LIST_DIR}/PchMain.cpp)
    target_compile_definitions(${pch} PRIVATE _REENTRANT)
    target_precompile_headers(${pch} PRIVATE ${PELLAVO_LIBRARY_PCH_${level}})
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF)
  endforeach()
  target_link_libraries(pellavo_library_pch_core PRIVATE Qt6::Core)
  target_link_libraries(pellavo_library_pch_gui PRIVATE Qt6::Gui)
  target_link_libraries(pellavo_library_pch_widgets PRIVATE Qt6::Widgets)
endif()

# Sets `out` to 3, 2 or 1 when `target` reaches Qt Widgets, Gui or only Core
# through what it links (directly or through the libraries it links), else 0;
# also 0 when a library it links passes on options or definitions that the
# outside headers look at (-fopenmp defines _OPENMP, _FILE_OFFSET_BITS...).
function(pellavo_qt_level out target)
  set(level 0)
  set(seen)
  get_target_property(todo ${target} LINK_LIBRARIES)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR t MATCHES "\\$<" OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL "Qt6::Widgets")
      set(level 3)
    elseif(t STREQUAL "Qt6::Gui" AND level LESS 2)
      set(level 2)
    elseif(t STREQUAL "Qt6::Core" AND level LESS 1)
      set(level 1)
    endif()
    if(NOT t MATCHES "^Qt6::")
      get_target_property(passed ${t} INTERFACE_COMPILE_OPTIONS)
      get_target_property(passed_definitions ${t} INTERFACE_COMPILE_DEFINITIONS)
      if(passed)
        list(FILTER passed EXCLUDE REGEX "^(-W.*|-pthread|-D_REENTRANT|-I.*)$")
      endif()
      if(passed_definitions)
        list(FILTER passed_definitions INCLUDE REGEX "^(QT_|_)")
        list(REMOVE_ITEM passed_definitions _REENTRANT)
      endif()
      if(passed OR passed_definitions)
        set(${out} 0 PARENT_SCOPE)
        return()
      endif()
    endif()
    get_target_property(more ${t} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# Lets the library `name` reuse the shared precompiled header of its Qt level:
# called at the end of its folder, once its source properties are all set.
function(pellavo_share_library_pch name)
  # Options of its own, beyond the tree's (warnings aside).
  get_target_property(options ${name} COMPILE_OPTIONS)
  get_directory_property(tree_options COMPILE_OPTIONS)
  if(options)
    list(REMOVE_ITEM options ${tree_options})
    list(FILTER options EXCLUDE REGEX "^-W")
  endif()
  get_target_property(definitions ${name} COMPILE_DEFINITIONS)
  if(options OR definitions MATCHES "QT_")
    return()
  endif()
  pellavo_qt_level(level ${name})
  if(level EQUAL 0)
    return()
  endif()
  set(names core gui widgets)
  math(EXPR index "${level} - 1")
  list(GET names ${index} lower)
  get_target_property(sources ${name} SOURCES)
  foreach(src IN LISTS sources)
    get_source_file_property(own_options ${src} COMPILE_OPTIONS)
    get_source_file_property(own_flags ${src} COMPILE_FLAGS)
    if(own_options OR own_flags)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  target_precompile_headers(${name} REUSE_FROM pellavo_library_pch_${lower})
  target_compile_definitions(${name} PRIVATE _REENTRANT)
endfunction()

# Test binaries and libraries can be built from a few combined files each, so
# that the headers of Qt and gtest are parsed, and their inline code compiled,
# once per batch rather than once per file. The combined files include the
# sources by paths relative to themselves: two clones write the same files and
# share the compiler cache (CMake's own unity build writes absolute paths, and
# every TEST records __FILE__). Files that need moc stay apart. Files are
# grouped by cmake/unity_batches.py so that no file-local name is defined twice in one
# combined file; a file also stays apart when it has flags of its own
# (COMPILE_OPTIONS such as -O3, COMPILE_DEFINITIONS, SKIP_PRECOMPILE_HEADERS) or
# is marked SKIP_UNITY_BUILD_INCLUSION, the way out for a clash the grouping
# does not see (the error names the combined file, <library>_unity/).
option(PELLAVO_UNITY "Build each test binary and library from a few combined files" OFF)
if(PELLAVO_UNITY)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The interpreter itself, not a version manager's shim: it runs once a library.
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE PELLAVO_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
# Each combined file parses the headers its sources share once more: merging
# two combined files of a library or a test binary into one saved a quarter to
# a third of their compile. Batches of 16 library files peak at about 1.5 GB a
# compiler; test files at -O0 take far less.
set(PELLAVO_UNITY_BATCH 12 CACHE STRING "Test files combined into one compiled file")
set(PELLAVO_UNITY_LIBRARY_BATCH 16 CACHE STRING "Library files combined into one compiled file")

# True when a source file can be read into a combined file: C++ of our own
# that needs no moc of its own.
function(pellavo_unity_candidate out abs)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT abs MATCHES "\\.cpp$" OR NOT EXISTS ${abs})
    return()
  endif()
  file(STRINGS ${abs} moc REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"|moc_")
  if(NOT moc)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Sets `out` to the sources the test binary `name` compiles: the combined
# files and the files kept apart.
function(pellavo_unity_sources out name)
  set(apart)
  set(combined)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE)
    pellavo_unity_candidate(ok ${abs})
    if(ok)
      list(APPEND combined ${abs})
    else()
      list(APPEND apart ${src})
    endif()
  endforeach()
  list(LENGTH combined count)
  if(count LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  # Grouped like a library's files, so that two test files with the same
  # file-local fixture or helper name land in different combined files.
  execute_process(COMMAND ${PELLAVO_PYTHON} -S ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py --tests
                          ${PELLAVO_UNITY_BATCH} ${combined}
                  OUTPUT_VARIABLE batches COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" batches "${batches}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity)
  set(files)
  set(b 0)
  foreach(line IN LISTS batches)
    if(line)
      string(REPLACE "," ";" batch "${line}")
      set(content)
      foreach(abs IN LISTS batch)
        file(RELATIVE_PATH rel ${dir} ${abs})
        string(APPEND content "#include \"${rel}\"\n")
      endforeach()
      # Written only when it changes, so that configuring again rebuilds nothing.
      file(CONFIGURE OUTPUT ${dir}/${name}_${b}.cpp CONTENT "${content}" @ONLY)
      list(APPEND files ${dir}/${name}_${b}.cpp)
      math(EXPR b "${b} + 1")
    endif()
  endforeach()
  set(${out} ${files} ${apart} PARENT_SCOPE)
endfunction()

# Builds the library `name` from combined files (PELLAVO_UNITY): called at the
# end of the folder that defines it, so that every source and source property
# set there counts, and new files and libraries are taken in without a list.
function(pellavo_combine_library name)
  get_target_property(sources ${name} SOURCES)
  # A file another target of the folder also compiles keeps its own object.
  get_property(others DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(shared)
  foreach(other IN LISTS others)
    if(NOT other STREQUAL name)
      get_target_property(other_sources ${other} SOURCES)
      foreach(src IN LISTS other_sources)
        get_filename_component(abs ${src} ABSOLUTE)
        list(APPEND shared ${abs})
      endforeach()
    endif()
  endforeach()
  set(kept)
  set(combined)
  foreach(src IN LISTS sources)
    set(ok FALSE)
    get_filename_component(abs ${src} ABSOLUTE)
    if(NOT src MATCHES "\\$<" AND NOT abs IN_LIST shared)
      pellavo_unity_candidate(ok ${abs})
      foreach(prop COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED
                   SKIP_PRECOMPILE_HEADERS SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
        get_source_file_property(value ${src} ${prop})
        if(value)
          set(ok FALSE)
        endif()
      endforeach()
    endif()
    if(ok)
      list(APPEND combined ${abs})
      # moc finds a class's header beside its source; the source leaves the
      # target, so the header comes in by name.
      get_filename_component(dir ${abs} DIRECTORY)
      get_filename_component(base ${abs} NAME_WLE)
      foreach(header ${base}.h ${base}_p.h ${base}.hpp)
        if(EXISTS ${dir}/${header})
          list(APPEND kept ${dir}/${header})
        endif()
      endforeach()
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  list(LENGTH combined count)
  if(count LESS 2)
    return()
  endif()
  # Grouped so that no combined file holds two definitions of one file-local name.
  execute_process(COMMAND ${PELLAVO_PYTHON} -S ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py
                          ${PELLAVO_UNITY_LIBRARY_BATCH} ${combined}
                  OUTPUT_VARIABLE batches COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" batches "${batches}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity)
  # moc's code for the library's headers joins the first combined file instead
  # of a file of its own that parses the same Qt headers again. A library that
  # links no Qt gets no moc file, hence the test for it.
  set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp)
  file(RELATIVE_PATH rel ${dir} ${mocs})
  set(moc_include "#if __has_include(\"${rel}\")\n#include \"${rel}\"\n#endif\n")
  set(files)
  set(b 0)
  foreach(line IN LISTS batches)
    if(line)
      # Sources with a `using namespace` of their own come after the '|',
      # and after moc's code, which no directive should reach.
      string(REPLACE "|" ";" parts "${line}")
      list(GET parts 0 plain)
      list(GET parts 1 directed)
      set(content)
      foreach(part plain directed)
        if(part STREQUAL "directed" AND b EQUAL 0)
          string(APPEND content "${moc_include}")
        endif()
        string(REPLACE "," ";" batch "${${part}}")
        foreach(abs IN LISTS batch)
          file(RELATIVE_PATH rel ${dir} ${abs})
          string(APPEND content "#include \"${rel}\"\n")
        endforeach()
      endforeach()
      # Written only when it changes, so that configuring again rebuilds nothing.
      file(CONFIGURE OUTPUT ${dir}/${name}_${b}.cpp CONTENT "${content}" @ONLY)
      list(APPEND files ${dir}/${name}_${b}.cpp)
      math(EXPR b "${b} + 1")
    endif()
  endforeach()
  if(files)
    set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
  list(REMOVE_DUPLICATES kept)
  set_property(TARGET ${name} PROPERTY SOURCES ${files} ${kept})
  # GCC takes an included source for a header and warns about a type of an
  # anonymous namespace used in one of its types.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Every CTest entry runs through test/private-folders.sh: its home, XDG,
# runtime and temporary folders are its own, in one folder under the build
# tree that goes when the entry ends, whether it passed, failed or crashed.
# Entries that are not test binaries put ${PELLAVO_PRIVATE_RUN} NAME before
# their command; the test command checks that none is left out.
set(PELLAVO_TEST_FOLDERS ${CMAKE_BINARY_DIR}/th)
set(PELLAVO_PRIVATE_RUN ${PROJECT_SOURCE_DIR}/test/private-folders.sh ${PELLAVO_TEST_FOLDERS})

# The runner comes before the binary `target` wherever CTest runs it by its
# target name, the listing of discovered cases included.
function(pellavo_private_target target)
  if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
    set_target_properties(${target} PROPERTIES TEST_LAUNCHER "${PELLAVO_PRIVATE_RUN};${target}")
  else()
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${PELLAVO_PRIVATE_RUN};${target}")
  endif()
endfunction()

# A test binary is one CTest test (run as one process) rather than one CTest
# test per case. Starting a test process loads Qt, FFmpeg and GStreamer with
# their 160-odd shared libraries, a quarter of a CPU-second each time; the test
# command runs each binary once instead of once per case, and a developer's
# build keeps the cases apart for `ctest -R`.
option(PELLAVO_CTEST_PER_BINARY "Run each test binary as one CTest test" OFF)
set(PELLAVO_BINARY_TIMEOUT 1800 CACHE STRING "Time limit of a whole test binary under CTest, in seconds")

# pellavo_test(NAME SOURCES ... DEPS ... [GUI] [SERIAL] [ISOLATED] [LABELS ...] [TIMEOUT s] [COST s] [LOCK name])
# One GoogleTest binary per area. Each test process gets its own XDG folders
# from the shared test main, so nothing touches the real home. ISOLATED: each
# case needs a process of its own (it starts a process-wide service afresh),
# even where the binaries otherwise run whole. COST: about how many seconds the
# binary runs. A fresh clone has no timings of earlier runs, so CTest would
# start the longest tests last and end on one of them with the other cores idle.
# SERIAL: nothing else runs meanwhile; CTest starts such a test only once every
# other has ended, so each leaves the other cores idle for its whole run. LOCK:
# tests of the same name never run together, but beside any other test.
function(pellavo_test name)
  cmake_parse_arguments(ARG "GUI;SERIAL;ISOLATED" "TIMEOUT;COST;LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  set(unity OFF)
  if(PELLAVO_UNITY)
    pellavo_unity_sources(ARG_SOURCES ${name} ${ARG_SOURCES})
    set(unity ON)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # A test's own code runs for moments; the libraries under test keep -O2.
  target_compile_options(${name} PRIVATE ${PELLAVO_TEST_OPT})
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
    # moc's file is empty for most tests (their moc code is in their own
    # files); loading the shared header made each cost one to three seconds.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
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
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  list(APPEND props COST ${ARG_COST})
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  pellavo_private_target(${name})
  if(PELLAVO_CTEST_PER_BINARY AND NOT ARG_ISOLATED)
    # The whole binary in one process, with a time limit to match.
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${PELLAVO_BINARY_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         ENVIRONMENT_MODIFICATION "PELLAVO_RESOURCES=set:${PELLAVO_RESOURCE_DIR}"
                         RUN_SERIAL ${ARG_SERIAL} LABELS "${ARG_LABELS}" COST ${ARG_COST})
    if(ARG_LOCK)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
  endif()
  add_dependencies(${name} pellavo_resources)
endfunction()

# pellavo_fuzzer(NAME SOURCES ... DEPS ... CORPUS dir)
# With PELLAVO_FUZZ (clang) a libFuzzer binary; otherwise a replay test that runs
# every file of the corpus through the same entry point under CTest, unless
# PELLAVO_FUZZ_REPLAY is off (the test command's fuzz stage already runs every
# corpus under the sanitizers, so its main tree skips these).
function(pellavo_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(PELLAVO_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} -fsanitize=fuzzer)
  elseif(PELLAVO_FUZZ_REPLAY)
    # The replay's main is compiled once for every replay (fuzz/CMakeLists.txt).
    add_executable(${name}_replay ${ARG_SOURCES})
    target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} pellavo_fuzz_replay_main)
    # An entry point parses Qt's headers for a few lines of its own: two to
    # three seconds a replay, where the libraries' shared header makes it half
    # a second. It fits: Qt's flags give a replay the libraries' -fPIC and the
    # optimization is the same.
    if(PELLAVO_PCH)
      cmake_language(EVAL CODE "cmake_language(DEFER CALL pellavo_share_library_pch [[${name}_replay]])")
    endif()
    pellavo_private_target(${name}_replay)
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

# Turns AUTOMOC off for every target of the tree that has nothing for moc to
# read: four targets in five (most tests, the fuzz replays, libraries without
# a QObject). Each of them otherwise runs the moc step and compiles an empty
# mocs_compilation.cpp, about half a CPU-second each on a cold build. moc reads
# a target's listed files and, beside each source, the header of the same base
# name; a target is left as it is when any of those names a moc macro or
# includes moc output, or does not exist yet (generated later). Called once,
# at the end of the top folder, after every folder's own deferred calls.
function(pellavo_drop_idle_automoc)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(moc_pattern "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|\\.moc\"|moc_[A-Za-z0-9_]*\\.cpp")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      get_target_property(type ${target} TYPE)
      if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      set(needed FALSE)
      foreach(src IN LISTS sources)
        if(src MATCHES "\\$<" OR src MATCHES "_autogen/mocs_compilation\\.cpp$")
          if(src MATCHES "\\$<")
            set(needed TRUE)
            break()
          endif()
          continue()
        endif()
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
        get_filename_component(folder ${abs} DIRECTORY)
        get_filename_component(base ${abs} NAME_WLE)
        set(files ${abs})
        foreach(ext h hh hpp hxx)
          list(APPEND files ${folder}/${base}.${ext} ${folder}/${base}_p.${ext})
        endforeach()
        if(NOT EXISTS ${abs})
          set(needed TRUE)
          break()
        endif()
        foreach(file IN LISTS files)
          if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
            file(STRINGS ${file} hits REGEX "${moc_pattern}" LIMIT_COUNT 1)
            if(hits)
              set(needed TRUE)
              break()
            endif()
          endif()
        endforeach()
        if(needed)
          break()
        endif()
      endforeach()
      if(NOT needed)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endforeach()
  endwhile()
endfunction()
