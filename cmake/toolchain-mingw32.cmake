# Cross build for 32-bit Windows with Debian's mingw-w64 (win32 thread model,
# so that nothing depends on winpthread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SKYVETTE_MINGW_PREFIX i686-w64-mingw32)
find_program(SKYVETTE_MINGW_CXX NAMES ${SKYVETTE_MINGW_PREFIX}-g++-win32 ${SKYVETTE_MINGW_PREFIX}-g++ REQUIRED)
find_program(SKYVETTE_MINGW_CC NAMES ${SKYVETTE_MINGW_PREFIX}-gcc-win32 ${SKYVETTE_MINGW_PREFIX}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${SKYVETTE_MINGW_CC})
set(CMAKE_CXX_COMPILER ${SKYVETTE_MINGW_CXX})
set(CMAKE_RC_COMPILER ${SKYVETTE_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SKYVETTE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Code called from the game and the hook (built with another compiler) may
# only count on a 4-byte aligned stack.
set(CMAKE_C_FLAGS_INIT "-mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-mstackrealign")
# Everything links statically: the plug-in imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
find_program(SKYVETTE_WINE NAMES wine)
if(SKYVETTE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SKYVETTE_WINE})
endif()
