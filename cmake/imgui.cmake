# Dear ImGui 1.86 from Debian's source package, fetched by scripts/setup into build/_deps/imgui.
set(IMGUI_DIR ${CMAKE_SOURCE_DIR}/build/_deps/imgui)
if(NOT EXISTS ${IMGUI_DIR}/imgui.h)
  message(FATAL_ERROR "ImGui sources missing in ${IMGUI_DIR}: run scripts/setup")
endif()

add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends)
target_compile_options(imgui PRIVATE -w)  # not our code: its warnings are not ours to fix
# Characters as 32-bit code points: with 16-bit ones the library turns every letter beyond
# U+FFFF (emoji, rarer CJK), typed as a surrogate pair, into U+FFFD.
target_compile_definitions(imgui PUBLIC IMGUI_USE_WCHAR32)

if(WIN32)
  target_sources(imgui PRIVATE
    ${IMGUI_DIR}/backends/imgui_impl_win32.cpp
    ${IMGUI_DIR}/backends/imgui_impl_opengl2.cpp)
  target_link_libraries(imgui PUBLIC opengl32 gdi32 dwmapi)
endif()
