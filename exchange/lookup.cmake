# The online lookup, the picture cache and ordering.

# The service's requests and answers, the cover, the cache, the fallback and the transfer, without widgets.
kolvu_library(kolvu_lookup
  SOURCES
    AntolinFallback.cpp
    BookTransfer.cpp
    CoverPicture.cpp
    OrderList.cpp
    PictureCache.cpp
    ProductService.cpp
    ServiceAnswer.cpp
    ServiceSettings.cpp
  DEPS kolvu_net kolvu_data kolvu_common kolvu_core Qt6::Gui)

# The lookup form and the ordering form.
kolvu_library(kolvu_lookup_forms
  SOURCES
    TfrmBestellen.cpp
    TfrmBuchAbfrage.cpp
  DEPS kolvu_lookup kolvu_dbui kolvu_dialogs kolvu_ui kolvu_sys Qt6::Widgets)
