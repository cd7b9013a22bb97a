# The CSV import of copies and readers.

# The steps' state, the runs with their protocol and the readers' card codes, without widgets.
kolvu_library(kolvu_import
  SOURCES
    ImportModel.cpp
    ImportProtocol.cpp
    ImportRun.cpp
    ImportTargets.cpp
    ImportTexts.cpp
    ReaderCards.cpp
  DEPS kolvu_readers_logic kolvu_data kolvu_common kolvu_db kolvu_core kolvu_sys Qt6::Core)

# The import window.
kolvu_library(kolvu_import_form
  SOURCES TfrmImport.cpp
  DEPS kolvu_import kolvu_ui kolvu_sys Qt6::Widgets)
