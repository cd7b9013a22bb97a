# The log window "Protokoll" and the registration through which the desk and
# the main window reach it. Included from shell/CMakeLists.txt.

# The registration and the log's fixed action words: Qt Core only, for the desk
# and the main window, which never include the window's header.
kolvu_library(kolvu_logwindow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LogWindowHooks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogWords.cpp
  DEPS Qt6::Core)
target_compile_definitions(kolvu_logwindow PRIVATE QT_NO_CAST_FROM_ASCII)

# The window and its statement.
kolvu_library(kolvu_logview
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LogQuery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmProtokoll.cpp
  DEPS kolvu_logwindow kolvu_data kolvu_dbui kolvu_ui kolvu_lcf kolvu_common kolvu_db kolvu_core Qt6::Widgets)
target_compile_definitions(kolvu_logview PRIVATE QT_NO_CAST_FROM_ASCII)
