# Checks what a Linux program linked with its own C++ runtime and ncursesw
# needs of the system it runs on, and fails when it needs more:
#   cmake -DOBJDUMP=objdump -DPROGRAM=tamberlyx -DGLIBC_FLOOR=2.34
#         [-DONLY_LIBRARIES=libc.so.6,...] -P cmake/LinuxLibraries.cmake
# GLIBC_FLOOR is the newest C library symbol version allowed (objdump -T);
# ONLY_LIBRARIES, when given, the shared libraries it may name (objdump -p NEEDED).
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -T -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()

string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+(\\.[0-9]+)?\\)[ \t]+[A-Za-z_0-9]+" uses "${dump}")
set(too_new)
set(newest 0)
foreach(use ${uses})
  string(REGEX REPLACE "GLIBC_([0-9.]+)\\).*" "\\1" version "${use}")
  string(REGEX REPLACE ".*[ \t]" "" symbol "${use}")
  if(version VERSION_GREATER newest)
    set(newest ${version})
  endif()
  if(version VERSION_GREATER GLIBC_FLOOR)
    list(APPEND too_new "${symbol} (GLIBC_${version})")
  endif()
endforeach()
if(too_new)
  list(JOIN too_new ", " too_new)
  message(FATAL_ERROR "${PROGRAM} needs a C library newer than glibc ${GLIBC_FLOOR}, "
    "the oldest it is said to run on: ${too_new}")
endif()

if(DEFINED ONLY_LIBRARIES)
  string(REPLACE "," ";" ONLY_LIBRARIES "${ONLY_LIBRARIES}")
  string(REGEX MATCHALL "NEEDED[ \t]+[^ \t\n]+" needed "${dump}")
  foreach(entry ${needed})
    string(REGEX REPLACE "NEEDED[ \t]+" "" library "${entry}")
    if(NOT library IN_LIST ONLY_LIBRARIES)
      list(JOIN ONLY_LIBRARIES ", " allowed)
      message(FATAL_ERROR "${PROGRAM} needs ${library} from the system; it may need only ${allowed}")
    endif()
  endforeach()
endif()
