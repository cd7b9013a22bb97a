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
