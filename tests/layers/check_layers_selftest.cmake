# The layer check must catch what is planted in planted/ and pass over what is fine there.
#   cmake -DCHECK=<check_layers.cmake> -DPLANTED=<planted tree> -P check_layers_selftest.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${PLANTED} "-DQT_TOOL_DIRS=${QT_TOOL_DIRS}"
                        -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the planted tree passed the layer check:\n${all}")
endif()
set(expected
    "src/core/reaches_up.cpp: includes ui/notification_window.h: core is below ui"
    "src/registry/with_qt.h: includes QString: a Qt header outside the window layer"
    "tools/some-tool/uses_window.cpp: includes ui/application.h: tools is below ui"
    "tools/some-tool/uses_window.cpp: includes platform/fakes/fake_platform.h: the test doubles"
    "tools/some-tool/uses_window.cpp: includes ../../src/ui/notification_window.h: climbs out"
    "tools/some-tool/uses_window.cpp: includes QWidget: a Qt header outside the window layer"
    "src/core/reads_the_store.cpp: includes registry/hive.h: core is below registry"
    "src/core/reads_the_store.cpp: includes store/store_key.h: core is below store"
    "src/core/reads_the_store.cpp: includes platform/linux/linux_clock.h: the Linux platform is"
    "src/store/opens_linux.cpp: includes platform/linux/long_path.h: the Linux platform is"
    "src/store/opens_linux.cpp: includes ui/program.h: store is below ui"
    "src/ui/makes_qt_services.cpp: includes platform/qt/qt_screen.h: the Qt platform is made"
    "src/platform/dbus/with_widgets.cpp: includes QWidget: a Qt header outside the window layer"
    "src/core/uses_dbus.cpp: includes platform/dbus/modem_manager_objects.h: the D-Bus platform"
    "src/core/shows_band.cpp: includes platform/wayland/layer_band.h: the Wayland client is for"
    "src/ui/speaks_wayland.cpp: includes wayland-client.h: the Wayland protocol is platform/wa"
    "src/ui/speaks_wayland.cpp: includes xdg-shell-client-protocol.h: the Wayland protocol is"
    "src/store/opens_the_log.cpp: includes fcntl.h: raw file access goes through the platform"
    "src/store/opens_the_log.cpp: includes sys/file.h: raw file access goes through the platform"
    "src/store/opens_the_log.cpp: includes sys/stat.h: raw file access goes through the platform"
    "src/store/opens_the_log.cpp: includes unistd.h: raw file access goes through the platform"
    "src/ui/stats_a_file.cpp: includes sys/stat.h: raw file access goes through the platform"
    "src/core/closes_a_descriptor.h: includes unistd.h: raw file access goes through the platform"
    "src/registry/locks_the_hive.cpp: includes sys/file.h: raw file access goes through the")
foreach(line ${expected})
  string(FIND "${all}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check missed \"${line}\":\n${all}")
  endif()
endforeach()
if(all MATCHES "fine\\.cpp|cerrno|cstdio|sys/types\\.h|platform/file_handle\\.h|local\\.h|service_state\\.h|service_store\\.h|QTimer|QDBusMessage|platform/clock\\.h|bus_question\\.h|src/ui/program\\.cpp|glue\\.cpp")
  message(FATAL_ERROR "the layer check blamed an include within the rule:\n${all}")
endif()
if(NOT all MATCHES "check_layers: 24 include\\(s\\) run back up a layer")
  message(FATAL_ERROR "the layer check counted otherwise:\n${all}")
endif()
message("the layer check caught every planted include")
