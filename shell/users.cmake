# The login form and the user-groups form (included by shell/CMakeLists.txt).
kolvu_library(kolvu_shell_users
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TfrmLogin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmBenutzergruppen.cpp
  DEPS kolvu_data kolvu_dbui kolvu_ui kolvu_db kolvu_core Qt6::Widgets)
