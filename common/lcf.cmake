# The translation engine and the language-file writer. Included from common/CMakeLists.txt.

# Reader of "vudadov.lcf" and the form translator; it installs the string table's override.
kolvu_library(kolvu_lcf
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PeResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Lcf.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LcfTargets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Translate.cpp
  HEADERS ${CMAKE_CURRENT_LIST_DIR}/ByteReader.h
  DEPS kolvu_common Qt6::Widgets)

# Writer of the same layout, Qt Core only: the build's generator and the tests use it.
kolvu_library(kolvu_lcfwriter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LcfWriter.cpp
  DEPS Qt6::Core)
