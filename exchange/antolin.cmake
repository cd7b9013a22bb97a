# The match with the Antolin title list.

# The list and the match, without widgets (the benchmark runs them too).
kolvu_library(kolvu_antolin
  SOURCES
    AntolinList.cpp
    AntolinMatch.cpp
  DEPS kolvu_data kolvu_schema kolvu_common kolvu_core Qt6::Core)

# The wizard.
kolvu_library(kolvu_antolin_form
  SOURCES TfrmAntolin.cpp
  DEPS kolvu_antolin kolvu_ui kolvu_sys Qt6::Widgets)
