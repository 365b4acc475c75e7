# Checks that no source file includes from a layer above its own:
#   platform < core < registry < store < ui < app, and the tools use platform, core, registry
# and store only. Core thus reaches neither the hive nor the files but through the platform's
# interfaces; the test doubles of platform/fakes, built for the tests alone, may use core.
# The platform's implementations are its own: nothing outside src/platform/ includes
# platform/linux/*, and platform/qt/* is included outside it only where the program starts
# (app, ui/program.cpp, which make the Qt services) and for the Qt helpers that implement no
# interface of the platform (kQtHelpers), which ui uses; platform/dbus is for ui, app and the
# tools. Qt headers are for ui, app and platform/qt alone, but for the use of Qt's non-window
# modules (QtCore, QtDBus: a header found in one of QT_TOOL_DIRS) by a tool and by
# platform/dbus; the test doubles are for nothing but themselves, and no include climbs out
# with "../". Core, registry, store and ui open, read, lock and stat no file themselves: the
# system's headers for that (kRawFileHeaders) are the platform's alone; a tool may use them.
# The Wayland client (platform/wayland) is for the display's code alone (ui, app,
# platform/qt), and the Wayland protocols' headers are for platform/wayland alone.
#   cmake -DROOT=<tree holding src/ and tools/> [-DQT_TOOL_DIRS=<dir;dir>] -P check_layers.cmake
# Prints one line for each include that breaks the rule and fails when there is any.
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: give -DROOT=<source tree>")
endif()

string(REPLACE "|" ";" QT_TOOL_DIRS "${QT_TOOL_DIRS}")

set(rank_platform 0)
set(rank_core 1)
set(rank_registry 2)
set(rank_store 3)
set(rank_ui 4)
set(rank_app 5)
set(rank_tools 3)
set(rank_fakes 1)
# Where the program starts and makes the Qt services; and the Qt helpers ui may use.
set(kQtMakers "^src/app/|^src/ui/program\\.cpp$")
set(kQtHelpers "^platform/qt/(bus_question|tray_presence|modem_list)\\.h$")
# The system's headers for raw file access, and the layers that go through the platform for it.
set(kRawFileHeaders "^(fcntl|unistd|sys/file|sys/stat)\\.h$")
set(kNoRawFiles "^(core|registry|store|ui)$")

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h
     ${ROOT}/tools/*.cpp)
list(SORT files)
set(broken 0)
foreach(file ${files})
  # The file's own layer and what it may reach besides the plain layers.
  if(file MATCHES "^src/([a-z]+)/")
    set(layer ${CMAKE_MATCH_1})
  elseif(file MATCHES "^tools/")
    set(layer tools)
  else()
    continue()
  endif()
  if(file MATCHES "^src/platform/fakes/")
    set(rank ${rank_fakes})
  elseif(DEFINED rank_${layer})
    set(rank ${rank_${layer}})
  else()
    message("${file}: in no known layer (platform, core, registry, store, ui, app)")
    math(EXPR broken "${broken} + 1")
    continue()
  endif()
  set(may_use_qt FALSE)
  if(layer MATCHES "^(ui|app)$" OR file MATCHES "^src/platform/qt/")
    set(may_use_qt TRUE)
  endif()
  set(may_open_files TRUE)
  if(layer MATCHES "${kNoRawFiles}")
    set(may_open_files FALSE)
  endif()
  set(may_use_qt_modules FALSE)
  if(layer STREQUAL "tools" OR file MATCHES "^src/platform/dbus/")
    set(may_use_qt_modules TRUE)
  endif()
  set(speaks_wayland FALSE)
  if(file MATCHES "^src/platform/wayland/")
    set(speaks_wayland TRUE)
  endif()

  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1\\2" what
                         "${line}")
    string(SUBSTRING "${what}" 0 1 quote)
    string(SUBSTRING "${what}" 1 -1 header)
    set(target "")
    if(header MATCHES "^([a-z]+)/")
      set(target ${CMAKE_MATCH_1})
    endif()
    set(problem "")
    if(NOT speaks_wayland AND header MATCHES "(^|/)wayland-[^/]*\\.h$|-client-protocol\\.h$")
      set(problem "the Wayland protocol is platform/wayland's")
    elseif(quote STREQUAL "<")
      if(NOT may_open_files AND header MATCHES "${kRawFileHeaders}")
        set(problem "raw file access goes through the platform")
      elseif(NOT may_use_qt AND header MATCHES "^Q")
        set(tool_module FALSE)
        if(may_use_qt_modules)
          foreach(dir ${QT_TOOL_DIRS})
            get_filename_component(module ${dir} NAME)
            if(EXISTS ${dir}/${header} OR header MATCHES "^${module}/")
              set(tool_module TRUE)
            endif()
          endforeach()
        endif()
        if(NOT tool_module)
          set(problem "a Qt header outside the window layer")
        endif()
      endif()
    elseif(header MATCHES "(^|/)\\.\\./")
      set(problem "climbs out of its folder")
    elseif(header MATCHES "^platform/fakes/" AND NOT file MATCHES "^src/platform/fakes/")
      set(problem "the test doubles are for the tests")
    elseif(header MATCHES "^platform/linux/" AND NOT file MATCHES "^src/platform/")
      set(problem "the Linux platform is the platform's own")
    elseif(header MATCHES "^platform/qt/" AND NOT may_use_qt)
      set(problem "the Qt platform is for the window layer")
    elseif(header MATCHES "^platform/qt/" AND NOT file MATCHES "^src/platform/"
           AND NOT file MATCHES "${kQtMakers}" AND NOT header MATCHES "${kQtHelpers}")
      set(problem "the Qt platform is made where the program starts")
    elseif(header MATCHES "^platform/dbus/" AND NOT may_use_qt AND NOT may_use_qt_modules)
      set(problem "the D-Bus platform is for the window layer and the tools")
    elseif(header MATCHES "^platform/wayland/" AND NOT may_use_qt AND NOT speaks_wayland)
      set(problem "the Wayland client is for the window layer")
    elseif(target AND DEFINED rank_${target})
      if(rank_${target} GREATER rank)
        set(problem "${layer} is below ${target}")
      endif()
    endif()
    if(problem)
      message("${file}: includes ${header}: ${problem}")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(broken GREATER 0)
  message(FATAL_ERROR "check_layers: ${broken} include(s) run back up a layer")
endif()
message("check_layers: ${count} files, every include within its layer or below")
