# The UI part of the MFC stand-in: windows, dialogs, controls, data exchange, message boxes,
# choosers, per-module resources, the script reader and the dialog driver.
target_sources(platform_mfc PRIVATE
  src/ui/script_reader.cpp
  src/ui/line_editor.cpp
  src/ui/window.cpp
  src/ui/message_loop.cpp
  src/ui/wnd.cpp
  src/ui/menu.cpp
  src/ui/gdi.cpp
  src/ui/gdi_dib.cpp
  src/ui/gdi_draw.cpp
  src/ui/paint.cpp
  src/ui/controls.cpp
  src/ui/common_controls.cpp
  src/ui/resources.cpp
  src/ui/dialog.cpp
  src/ui/ddx.cpp
  src/ui/common_dialogs.cpp
  src/ui/driver.cpp
  src/ui/host_dialogs.cpp
  src/ui/frame.cpp)
target_include_directories(platform_mfc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/ui)
# Line editing at a terminal (history, completion, Esc): GNU readline.
find_package(PkgConfig REQUIRED)
pkg_check_modules(READLINE REQUIRED IMPORTED_TARGET readline)
target_link_libraries(platform_mfc PRIVATE PkgConfig::READLINE)
# Window pictures: cairo image surfaces.
pkg_check_modules(MFC_CAIRO REQUIRED IMPORTED_TARGET cairo fontconfig)
target_link_libraries(platform_mfc PRIVATE PkgConfig::MFC_CAIRO)
suite_tests(NAME platform_mfc_ui_tests
  SOURCES
    tests/ui/script_reader_test.cpp
    tests/ui/driver_test.cpp
    tests/ui/scroll_bar_test.cpp
    tests/ui/message_loop_test.cpp
    tests/ui/choosers_test.cpp
    tests/ui/controls_test.cpp
    tests/ui/tree_test.cpp
    tests/ui/gdi_test.cpp
    tests/ui/paint_test.cpp
    tests/ui/host_dialogs_test.cpp
  DEPS platform_mfc)
