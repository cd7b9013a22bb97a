# The log window "Protokoll" and its statement. Included from shell/CMakeLists.txt.
kolvu_library(kolvu_logview
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LogQuery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmProtokoll.cpp
  DEPS kolvu_data kolvu_dbui kolvu_ui kolvu_lcf kolvu_common kolvu_db kolvu_core Qt6::Widgets)
