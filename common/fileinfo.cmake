# Version resources and TDFFileInfo, Qt Core only: the program, its tests and
# the build's generator verresgen use them. Included from common/CMakeLists.txt.
kolvu_library(kolvu_fileinfo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/VersionResource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DFFileInfo.cpp
  HEADERS ${CMAKE_CURRENT_LIST_DIR}/ByteReader.h
  DEPS Qt6::Core)
