# The update check, the download form and the title-list download.

# The addresses and the key are values of the build; empty leaves the update
# commands saying that no server is set, and the silent check doing nothing.
set(KOLVU_UPDATE_ADDRESS "" CACHE STRING
    "Base address of the maker's download server (the version text and the release package below it)")
set(KOLVU_ANTOLIN_ADDRESS "" CACHE STRING "Base address of the server of the Antolin title list")
set(KOLVU_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Base64 of the Ed25519 public key that signs the release packages (32 bytes)")

kolvu_library(kolvu_update
  SOURCES
    DownloadProgress.cpp
    TfrmUpdate.cpp
    UpdateCheck.cpp
    UpdateCommands.cpp
    UpdateInfo.cpp
  DEPS kolvu_commands kolvu_net kolvu_data kolvu_ui kolvu_common kolvu_sys Qt6::Widgets)
target_compile_definitions(kolvu_update PRIVATE
  QT_NO_CAST_FROM_ASCII
  KOLVU_UPDATE_ADDRESS="${KOLVU_UPDATE_ADDRESS}"
  KOLVU_ANTOLIN_ADDRESS="${KOLVU_ANTOLIN_ADDRESS}"
  KOLVU_UPDATE_PUBLIC_KEY="${KOLVU_UPDATE_PUBLIC_KEY}")
