# Precompiled headers: the standard library, nlohmann/json (with its common templates declared
# as compiled elsewhere, src/platform/json/JsonInstances.h), the Qt modules a target compiles
# against and, in the test programs, GoogleTest. Most of a translation unit's time in this build
# went to parsing these again in every file.
#
# A precompiled header is only used with the flags it was made with (GCC rejects it for another
# -fPIC/-fPIE setting, optimisation level or sanitizer), so each kind is made once, by a small
# object library of its own, and every target of that kind reuses it (REUSE_FROM): a handful of
# header images for the whole tree rather than one of a few hundred megabytes per target.
# Command-line macros that differ between targets (QT_*_LIB, PELMORA_*, CPPHTTPLIB_*) are
# referenced by none of these headers, so they do not invalidate the reuse.
option(PELMORA_PCH "Precompile the standard, JSON, Qt and GoogleTest headers" ON)

set(PELMORA_PCH_STD
  <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <condition_variable> <cstddef>
  <cstdint> <cstdlib> <cstring> <deque> <exception> <filesystem> <fstream> <functional>
  <iterator> <limits> <map> <memory> <mutex> <numbers> <optional> <set> <span> <sstream>
  <stdexcept> <string> <string_view> <system_error> <thread> <tuple> <type_traits>
  <unordered_map> <unordered_set> <utility> <variant> <vector>
  <nlohmann/json.hpp> <platform/json/JsonInstances.h>)
set(PELMORA_PCH_QT_CORE
  <QByteArray> <QCoreApplication> <QList> <QMetaObject> <QObject> <QPointer> <QPointF>
  <QRectF> <QSizeF> <QString> <QStringList> <QTimer> <QUrl> <QBuffer> <QThread> <QThreadPool>)
set(PELMORA_PCH_QT_GUI
  <QColor> <QFont> <QFontMetricsF> <QGuiApplication> <QImage> <QPainter> <QPainterPath>
  <QTransform>)
set(PELMORA_PCH_QT_WIDGETS
  <QAbstractButton> <QApplication> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMenu>
  <QMouseEvent> <QScrollArea> <QVBoxLayout> <QWidget>)
set(PELMORA_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# One donor per kind: an object library of one empty file, linking what the kind's users link,
# so that it compiles with their flags.
function(pelmora_pch_donor kind)
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The translation unit that makes the ${kind} precompiled header.\n")
  endif()
  add_library(pelmora_pch_${kind} OBJECT ${source})
  target_include_directories(pelmora_pch_${kind} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pelmora_pch_${kind} PRIVATE ${ARGN})
  set(headers ${PELMORA_PCH_STD})
  if(kind MATCHES "core|gui|widgets")
    list(APPEND headers ${PELMORA_PCH_QT_CORE})
  endif()
  if(kind MATCHES "gui|widgets")
    list(APPEND headers ${PELMORA_PCH_QT_GUI})
  endif()
  if(kind MATCHES "widgets")
    list(APPEND headers ${PELMORA_PCH_QT_WIDGETS})
  endif()
  if(kind MATCHES "^test_")
    list(APPEND headers ${PELMORA_PCH_GTEST})
  endif()
  target_precompile_headers(pelmora_pch_${kind} PRIVATE ${headers})
endfunction()

# Which Qt modules a target compiles against: its own links and, through them, what every
# dependency passes on to the compile (link-only dependencies pass nothing on).
function(pelmora_qt_level target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  set(level none)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL "Qt6::Widgets")
      set(level widgets)
    elseif(item STREQUAL "Qt6::Gui" AND NOT level STREQUAL "widgets")
      set(level gui)
    elseif(item STREQUAL "Qt6::Core" AND level STREQUAL "none")
      set(level core)
    endif()
    if(TARGET ${item})
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# Gives every library and test program the precompiled header of its kind. Called once, after
# every target and its links are declared.
function(pelmora_precompile_headers)
  # Reusing one header image across targets whose command-line macros differ is checked with
  # GCC (which ignores macros the headers never look at); other compilers compile without.
  if(NOT PELMORA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  pelmora_pch_donor(model nlohmann_json::nlohmann_json)
  pelmora_pch_donor(core nlohmann_json::nlohmann_json Qt6::Core)
  pelmora_pch_donor(gui nlohmann_json::nlohmann_json Qt6::Gui)
  pelmora_pch_donor(widgets nlohmann_json::nlohmann_json Qt6::Widgets)
  if(PELMORA_TESTS)
    pelmora_pch_donor(test_model nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
    pelmora_pch_donor(test_gui nlohmann_json::nlohmann_json Qt6::Gui GTest::gtest GTest::gmock)
    pelmora_pch_donor(test_widgets nlohmann_json::nlohmann_json Qt6::Widgets GTest::gtest GTest::gmock)
  endif()
  get_property(libraries GLOBAL PROPERTY PELMORA_LIBRARIES)
  get_property(tests GLOBAL PROPERTY PELMORA_TEST_PROGRAMS)
  foreach(target ${libraries} ${tests})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    pelmora_qt_level(${target} level)
    set(kind ${level})
    if(level STREQUAL "none")
      set(kind model)
    endif()
    if(target IN_LIST tests)
      # A test program against Qt Core alone has no Gui headers to make the Gui image with.
      if(level STREQUAL "core")
        continue()
      endif()
      set(kind test_${kind})
    endif()
    target_precompile_headers(${target} REUSE_FROM pelmora_pch_${kind})
    # The header declares the JSON templates compiled once in pelmora_platform_json.
    if(NOT target STREQUAL "pelmora_platform_json")
      target_link_libraries(${target} PRIVATE pelmora_platform_json)
    endif()
  endforeach()
endfunction()
