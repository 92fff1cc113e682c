# The desktop program and the command-line plotter, both on wxWidgets.
include(${wxWidgets_USE_FILE})

# The per-user store, shared by both programs; wxBase only.
file(GLOB VELLUM_STORE_SOURCES CONFIGURE_DEPENDS src/store/*.cpp)
add_library(vellum_store STATIC ${VELLUM_STORE_SOURCES})
target_include_directories(vellum_store PUBLIC src)
target_link_libraries(vellum_store PUBLIC vellum_core)
target_include_directories(vellum_store SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
vellum_warnings(vellum_store)

file(GLOB_RECURSE VELLUM_UI_SOURCES CONFIGURE_DEPENDS src/app/*.cpp src/ui/*.cpp)
list(FILTER VELLUM_UI_SOURCES EXCLUDE REGEX ".*/src/app/main\\.cpp$")
if(VELLUM_UI_SOURCES)
  add_library(vellum_ui STATIC ${VELLUM_UI_SOURCES})
  target_include_directories(vellum_ui PUBLIC src)
  target_link_libraries(vellum_ui PUBLIC vellum_store vellum_core ${wxWidgets_LIBRARIES} OpenGL::GL OpenGL::GLU)
  vellum_warnings(vellum_ui)
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
    add_executable(vellum src/app/main.cpp)
    target_link_libraries(vellum PRIVATE vellum_ui)
    vellum_warnings(vellum)
  endif()
endif()

# vellum-plot links the core and, for the user's stored settings, wxBase only.
file(GLOB VELLUM_CLI_SOURCES CONFIGURE_DEPENDS src/cli/*.cpp)
if(VELLUM_CLI_SOURCES)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
  add_executable(vellum-plot ${VELLUM_CLI_SOURCES})
  target_link_libraries(vellum-plot PRIVATE vellum_store vellum_core ${wxWidgets_LIBRARIES})
  vellum_warnings(vellum-plot)
endif()

# Message catalogs: data/po/<lang>/Plotter.po -> bin/Language/<lang>/Plotter.mo
find_program(MSGFMT msgfmt)
file(GLOB VELLUM_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/po/*/Plotter.po)
set(VELLUM_MO_FILES)
foreach(po ${VELLUM_PO_FILES})
  get_filename_component(langdir ${po} DIRECTORY)
  get_filename_component(lang ${langdir} NAME)
  set(mo ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Language/${lang}/Plotter.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Language/${lang}
    COMMAND ${MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND VELLUM_MO_FILES ${mo})
endforeach()
if(VELLUM_MO_FILES)
  add_custom_target(vellum_catalogs ALL DEPENDS ${VELLUM_MO_FILES})
  # The program is not whole without its texts: building it builds them.
  if(TARGET vellum)
    add_dependencies(vellum vellum_catalogs)
  endif()
endif()
