# The system information window and the facts it shows. Included from shell/CMakeLists.txt.
kolvu_library(kolvu_sysinfo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SystemFacts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmSystemInfo.cpp
  DEPS kolvu_data kolvu_lcf kolvu_ui kolvu_core Qt6::Widgets Qt6::PrintSupport)
