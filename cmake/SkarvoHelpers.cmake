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
