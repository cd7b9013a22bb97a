# The statistics-export wizard and its file. Included from reports/CMakeLists.txt.
kolvu_library(kolvu_statistics
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StatisticsFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmStatAssi.cpp
  DEPS kolvu_data kolvu_lcf kolvu_dbui kolvu_ui kolvu_common kolvu_core Qt6::Widgets)
