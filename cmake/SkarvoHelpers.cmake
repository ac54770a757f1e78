# Build helpers shared by every target of the project.

function(skarvo_use_ccache)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    # Precompiled headers only hit the cache with these sloppiness settings.
    set(launcher ${CMAKE_COMMAND} -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
    message(STATUS "ccache: ${CCACHE_PROGRAM}")
  endif()
endfunction()

# Collects the link closure of a target (targets only, recursively).
function(_skarvo_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      if(libs)
        foreach(l ${libs})
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
          list(APPEND queue ${l})
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configure step when `target` links Qt Gui or Qt Widgets, directly or not.
function(skarvo_forbid_gui target)
  _skarvo_link_closure(${target} closure)
  foreach(t ${closure})
    if(t MATCHES "^Qt6?::(Gui|Widgets)$" OR t MATCHES "^Qt6::(Gui|Widgets)Private$")
      message(FATAL_ERROR "${target} must not depend on ${t}: only skarvo_ui may use Qt Gui/Widgets")
    endif()
  endforeach()
endfunction()

# Precompiled headers for the Qt Core part every library shares.
function(skarvo_pch_core target)
  target_precompile_headers(${target} PRIVATE
    <QString> <QStringList> <QList> <QHash> <QVariant> <QByteArray> <QDebug>
    <memory> <vector> <functional> <optional>)
endfunction()

function(skarvo_pch_widgets target)
  target_precompile_headers(${target} PRIVATE
    <QString> <QStringList> <QList> <QHash> <QVariant> <QByteArray> <QDebug>
    <QWidget> <QPainter> <QAction> <QApplication> <QLabel>
    <memory> <vector> <functional> <optional>)
endfunction()

# The widget folders, bottom to top. A folder's library links the libraries of the folders it
# builds on, and the build fails when one of its sources includes a header of any other widget
# folder (a wrong-way include).
set(SKARVO_WIDGET_FOLDERS controls configviewer connections tree grid sqlframe tools options app
    CACHE INTERNAL "")

# The layers below the widgets, bottom to top; a folder may include the headers of the folders
# before it only.
set(SKARVO_CORE_FOLDERS base text db datamodule CACHE INTERNAL "")

# Adds to `target` a build step that fails when a source of `folder` includes a header of one of
# `folders` other than itself and `ALLOWED` (CheckWidgetIncludes.cmake).
function(skarvo_check_includes target folder)
  cmake_parse_arguments(C "" "" "ALLOWED;FOLDERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  string(REPLACE ";" "," allowedArg "${C_ALLOWED}")
  string(REPLACE ";" "," foldersArg "${C_FOLDERS}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/skarvo_${folder}.includes-checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${PROJECT_SOURCE_DIR}/src/${folder} -DALLOWED=${allowedArg}
            -DWIDGET_FOLDERS=${foldersArg} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckWidgetIncludes.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckWidgetIncludes.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(skarvo_${folder}_includes DEPENDS ${stamp})
  add_dependencies(${target} skarvo_${folder}_includes)
endfunction()

# The folders below `folder` in SKARVO_CORE_FOLDERS, into `out`.
function(skarvo_core_folders_below folder out)
  list(FIND SKARVO_CORE_FOLDERS ${folder} index)
  list(SUBLIST SKARVO_CORE_FOLDERS 0 ${index} below)
  set(${out} ${below} PARENT_SCOPE)
endfunction()

function(skarvo_widget_library folder)
  cmake_parse_arguments(W "" "" "BUILDS_ON" ${ARGN})
  set(target skarvo_${folder})
  add_library(${target} STATIC)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC skarvo_datamodule skarvo_text
                        Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent)
  # What the folder may include: the folders it builds on and everything those build on.
  set(allowed "")
  foreach(below ${W_BUILDS_ON})
    target_link_libraries(${target} PUBLIC skarvo_${below})
    get_property(belowAllowed GLOBAL PROPERTY SKARVO_ALLOWED_${below})
    list(APPEND allowed ${below} ${belowAllowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY SKARVO_ALLOWED_${folder} ${allowed})
  if(folder STREQUAL "controls")
    skarvo_pch_widgets(${target})
  else()
    target_precompile_headers(${target} REUSE_FROM skarvo_controls)
  endif()
  add_subdirectory(${folder})

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE ";" "," allowedArg "${allowed}")
  string(REPLACE ";" "," foldersArg "${SKARVO_WIDGET_FOLDERS}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR}/${folder} -DALLOWED=${allowedArg}
            -DWIDGET_FOLDERS=${foldersArg} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckWidgetIncludes.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckWidgetIncludes.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
