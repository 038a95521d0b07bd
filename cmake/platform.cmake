# The system the build is for: its platform layer and the flags it needs.
if(EMSCRIPTEN)
  # The browser build: files in memory, and the end of a run unwinds as an
  # exception, which WebAssembly's own exceptions make cheap.
  set(KESP_PLATFORM_SOURCE src/platform/platform_web.cpp)
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
  # The SSE2 paths, as WebAssembly SIMD (every browser the page runs in has it).
  add_compile_options(-msimd128 -msse2)
  # A copy of a length known only as it runs as one instruction, not a call
  # to a byte loop: every browser with WebAssembly SIMD has it.
  add_compile_options(-mbulk-memory)
elseif(WIN32)
  set(KESP_PLATFORM_SOURCE src/platform/platform_win32.cpp)
  # C99 printf everywhere, and no runtime DLLs beyond the system's own.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
  add_link_options(-static)
else()
  set(KESP_PLATFORM_SOURCE src/platform/platform_posix.cpp)
endif()
