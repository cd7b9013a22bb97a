# The settings form and its report paths. Included from shell/CMakeLists.txt.
kolvu_library(kolvu_shell_settings
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReportPaths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmVorgaben.cpp
  DEPS kolvu_commands kolvu_data kolvu_dbui kolvu_ui kolvu_db kolvu_core Qt6::Widgets)
