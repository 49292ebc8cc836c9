# Copies the zip's texts into STAGE as .txt files with Windows line ends,
cmake_minimum_required(VERSION 3.20)
# the version filled in.
foreach(text ${TEXTS})
  get_filename_component(name ${text} NAME_WE)
  file(READ ${text} content)
  string(REPLACE "@VERSION@" "${VERSION}" content "${content}")
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${STAGE}/${name}.txt "${content}")
endforeach()
