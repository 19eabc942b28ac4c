# One static library per source folder: pelmora_library(platform/net DEPS ...) builds every
# .cpp under src/platform/net into pelmora_platform_net. Sources are globbed so that adding a
# file needs no edit here; CONFIGURE_DEPENDS makes Ninja notice new files. A folder with
# headers only becomes an interface library. The folder's headers join the sources so that
# AUTOMOC finds the ones it must process whether or not their .cpp compiles in a batch.
function(pelmora_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name pelmora_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  # A subfolder declared earlier as a library of its own (platform/ml/hub inside platform/ml)
  # keeps its files.
  get_property(declared GLOBAL PROPERTY PELMORA_LIBRARY_FOLDERS)
  foreach(other ${declared})
    string(FIND "${other}/" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${other}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PELMORA_LIBRARY_FOLDERS ${folder})
  if(sources)
    if(PELMORA_UNITY_LIBRARIES)
      pelmora_unity_batches(${name} sources BASE src ALONE ${PELMORA_UNITY_ALONE_SOURCES}
                            SCAN_ALONE)
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    foreach(other ${declared})
      string(FIND "${other}/" "${folder}/" at)
      if(at EQUAL 0)
        list(FILTER headers EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${other}/")
      endif()
    endforeach()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY PELMORA_LIBRARIES ${name})
endfunction()

option(PELMORA_UNITY_TESTS "Compile the test programs' files a few to a translation unit" ON)
option(PELMORA_UNITY_LIBRARIES "Compile the libraries' files a few to a translation unit" ON)
# Each batch compiles the templates its files share (the standard library's, GoogleTest's, the
# document records' coders) once, and with sanitizers their machine code is most of a compile's
# time: the fewer batches, the less of it is made again.
set(PELMORA_UNITY_BATCH_SIZE 16 CACHE STRING "Files per translation unit in a unity build")
# A batch of test files takes up to about 3 GB to compile with sanitizers: no more of them at once
# than the memory holds, whatever -j asks.
cmake_host_system_information(RESULT pelmora_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR pelmora_test_compile_jobs "${pelmora_memory_mib} / 3072")
if(pelmora_test_compile_jobs LESS 1)
  set(pelmora_test_compile_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS pelmora_test_compile=${pelmora_test_compile_jobs})

# Files of one folder share most of their headers (and, in the test programs, GoogleTest's
# templates): compiled a few to a translation unit, each batch parses and instantiates them once
# instead of once per file. The batch files include the files by their path under BASE (tests/
# or src/, both on the include path), not by absolute path as CMake's own unity build does, so
# that a clone in another folder compiles the same text and finds it in the compiler cache.
# Files listed in ALONE, and the test support files, compile on their own. With SCAN_ALONE, so
# does a file whose text would reach past its end into the next one: a `using namespace` at file
# scope, a `#define`, or a `#pragma`. The files of a batch stay in the target as headers, for
# editors. Replaces the list in <out> with the batches and the files that compile alone.
function(pelmora_unity_batches target out)
  cmake_parse_arguments(ARG "SCAN_ALONE" "BASE" "ALONE" ${ARGN})
  set(batch "")
  set(count 0)
  set(index 0)
  set(compiled "")
  set(included "")
  set(batches "")
  foreach(source ${${out}} "")
    set(alone FALSE)
    if(source)
      string(FIND "${source}" "${PROJECT_SOURCE_DIR}/tests/support/" in_support)
      if(source IN_LIST ARG_ALONE OR NOT in_support EQUAL -1)
        set(alone TRUE)
      elseif(ARG_SCAN_ALONE)
        file(STRINGS ${source} leaking REGEX "^(using namespace|#define|#pragma)")
        if(leaking)
          set(alone TRUE)
        endif()
      endif()
    endif()
    if(alone)
      list(APPEND compiled ${source})
      continue()
    endif()
    if(source)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/${ARG_BASE} ${source})
      string(APPEND batch "#include \"${relative}\"\n")
      list(APPEND included ${source})
      math(EXPR count "${count} + 1")
    endif()
    if(count GREATER 0 AND (count EQUAL PELMORA_UNITY_BATCH_SIZE OR NOT source))
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one batch of ${target}.\n${batch}")
      list(APPEND compiled ${file})
      list(APPEND batches ${file})
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  set_source_files_properties(${included} PROPERTIES HEADER_FILE_ONLY ON)
  # GCC takes the included files for headers and warns of every type of theirs holding one from
  # an anonymous namespace, which is only a fault in a real header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND batches)
    set_source_files_properties(${batches} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set(${out} ${compiled} ${included} PARENT_SCOPE)
endfunction()

# One test program per tested folder: every .cpp under tests/<folder>. QT_MAIN gives the program
# a main that starts a QGuiApplication (fonts, text layout, clipboard) in place of gtest_main;
# UI_MAIN a QApplication in the window's theme with the UI test kit (tests/support/ui).
# OWN_PROCESS names test suites that must run in a process of their own (they depend on state
# a process keeps once it has been set, such as a bus connection). CASES_PER_SHARD overrides
# the shard size for a program whose cases each take minutes, so that they run side by side.
function(pelmora_tests folder)
  cmake_parse_arguments(ARG "QT_MAIN;UI_MAIN" "CASES_PER_SHARD" "DEPS;OWN_PROCESS" ${ARGN})
  string(REPLACE "/" "_" target tests_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  # A subfolder declared earlier as a test program of its own keeps its files.
  get_property(declared GLOBAL PROPERTY PELMORA_TEST_FOLDERS)
  foreach(other ${declared})
    string(FIND "${other}/" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${other}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PELMORA_TEST_FOLDERS ${folder})
  if(NOT sources)
    return()
  endif()
  # Counted before the shared main joins the sources.
  set(cases 0)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH lines count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  if(ARG_UI_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/ui/UiTestMain.cpp)
    set(main pelmora_ui_testkit)
  elseif(ARG_QT_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    set(main Qt6::Gui)
  else()
    set(main GTest::gtest_main)
  endif()
  list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  if(PELMORA_UNITY_TESTS)
    pelmora_unity_batches(${target} sources BASE tests ALONE ${PELMORA_UNITY_ALONE})
  endif()
  add_executable(${target} ${sources})
  set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE pelmora_test_compile)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock ${main})
  set_property(GLOBAL APPEND PROPERTY PELMORA_TEST_PROGRAMS ${target})
  set(per_shard ${PELMORA_CASES_PER_SHARD})
  if(ARG_CASES_PER_SHARD)
    set(per_shard ${ARG_CASES_PER_SHARD})
  endif()
  pelmora_register_test_shards(${target} ${cases} ${per_shard} "${ARG_OWN_PROCESS}")
endfunction()

# Starting a sanitizer-built test program costs seconds of CPU (relocations, shadow memory, the
# leak scan at exit), so a process per case made that start-up most of the test run. Each program
# runs instead as a few shards (Google Test's own sharding: every case in exactly one shard), about
# PELMORA_CASES_PER_SHARD cases each, so that CTest still spreads the work over the cores.
set(PELMORA_CASES_PER_SHARD 16 CACHE STRING "Test cases per test process")
function(pelmora_register_test_shards target cases per_shard own_process)
  math(EXPR shards "(${cases} + ${per_shard} - 1) / ${per_shard}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(environment "PELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(filter "")
  if(own_process)
    list(JOIN own_process ".*:" joined)
    set(filter "--gtest_filter=-${joined}.*")
    foreach(suite ${own_process})
      add_test(NAME ${target}.${suite} COMMAND ${target} --gtest_filter=${suite}.*
               WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
      set_tests_properties(${target}.${suite} PROPERTIES ENVIRONMENT "${environment}")
    endforeach()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name ${target}.shard${index})
    add_test(NAME ${name} COMMAND ${target} ${filter} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
