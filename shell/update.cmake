# The update check, the download form and the title-list download.

# The addresses are values of the build; empty leaves the update commands saying
# that no server is set, and the silent check doing nothing. The key that signs
# the release packages is a setting of the user (data/UserSettingNames.h), never built in.
set(KOLVU_UPDATE_ADDRESS "" CACHE STRING
    "Base address of the maker's download server (the version text and the release package below it)")
set(KOLVU_ANTOLIN_ADDRESS "" CACHE STRING "Base address of the server of the Antolin title list")

kolvu_library(kolvu_update
  SOURCES
    DownloadProgress.cpp
    TfrmUpdate.cpp
    UpdateCheck.cpp
    UpdateCommands.cpp
    UpdateInfo.cpp
  DEPS kolvu_commands kolvu_net kolvu_data kolvu_ui kolvu_lcf kolvu_common kolvu_sys Qt6::Widgets)
target_compile_definitions(kolvu_update PRIVATE
  KOLVU_UPDATE_ADDRESS="${KOLVU_UPDATE_ADDRESS}"
  KOLVU_ANTOLIN_ADDRESS="${KOLVU_ANTOLIN_ADDRESS}")
