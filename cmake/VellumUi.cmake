# The desktop program and the command-line plotter, both on wxWidgets.
include(${wxWidgets_USE_FILE})

# The per-user store, shared by both programs; wxBase only.
add_library(vellum_store STATIC
  src/store/user_store.cpp
)
target_include_directories(vellum_store PUBLIC src)
target_link_libraries(vellum_store PUBLIC vellum_core)
target_include_directories(vellum_store SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
vellum_warnings(vellum_store)

# The station: the record of what the store keeps for plotting, and the plot session built from
# it, shared by the window, vellum-plot and the plot service; wxBase only.
add_library(vellum_station STATIC
  src/station/job_history.cpp
  src/station/json_text.cpp
  src/station/plot_history.cpp
  src/station/plot_journal.cpp
  src/station/plot_reasons.cpp
  src/station/plot_session.cpp
  src/station/station_record.cpp
)
target_include_directories(vellum_station PUBLIC src)
# The history's content hash is OpenSSL's SHA-256.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(vellum_station PUBLIC vellum_store vellum_core OpenSSL::Crypto)
vellum_warnings(vellum_station)

# The plot service: arrivals in a folder, the claims of the stations sharing it, its queue.
add_library(vellum_service STATIC
  src/service/arrival_watch.cpp
  src/service/station_claims.cpp
  src/service/watch_service.cpp
)
target_include_directories(vellum_service PUBLIC src)
find_package(Threads REQUIRED)
target_link_libraries(vellum_service PUBLIC vellum_station Threads::Threads)
vellum_warnings(vellum_service)

# The windows and the application object; the program itself is only its main.cpp, so that the
# tests link the same windows.
add_library(vellum_ui STATIC
  src/app/app_context.cpp
  src/app/language.cpp
  src/app/plotterapp.cpp
  src/ui/aboutdlg.cpp
  src/ui/blocksetdlg.cpp
  src/ui/button_images.cpp
  src/ui/calcudlg.cpp
  src/ui/calibration_run.cpp
  src/ui/file_name_text.cpp
  src/ui/file_prompt.cpp
  src/ui/help_tip.cpp
  src/ui/identify_message.cpp
  src/ui/interface_font.cpp
  src/ui/lenient_number.cpp
  src/ui/listing_texts.cpp
  src/ui/mainframe.cpp
  src/ui/mainframe_plot_job.cpp
  src/ui/mainframe_resume.cpp
  src/ui/picture_buttons.cpp
  src/ui/plot_file_browser.cpp
  src/ui/plot_folder_drawing.cpp
  src/ui/plot_job_messages.cpp
  src/ui/plot_list_view.cpp
  src/ui/plotprogressdlg.cpp
  src/ui/plotsetdlg.cpp
  src/ui/plotterview.cpp
  src/ui/polyline_draw.cpp
  src/ui/readable_width.cpp
  src/ui/row_estimate.cpp
  src/ui/settings_message.cpp
  src/ui/size_refusal_text.cpp
)
target_include_directories(vellum_ui PUBLIC src)
target_link_libraries(vellum_ui PUBLIC vellum_station vellum_store vellum_core ${wxWidgets_LIBRARIES} OpenGL::GL OpenGL::GLU)
vellum_warnings(vellum_ui)
add_executable(vellum src/app/main.cpp)
target_link_libraries(vellum PRIVATE vellum_ui)
vellum_warnings(vellum)

# vellum-plot links the core and, for the user's stored settings, wxBase only.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
add_executable(vellum-plot
  src/cli/cli_common.cpp
  src/cli/cmd_calibrate.cpp
  src/cli/cmd_dump.cpp
  src/cli/cmd_history.cpp
  src/cli/cmd_identify.cpp
  src/cli/cmd_info.cpp
  src/cli/cmd_plot.cpp
  src/cli/cmd_watch.cpp
  src/cli/flow_option.cpp
  src/cli/main.cpp
  src/cli/plot_options.cpp
  src/cli/settings_options.cpp
  src/cli/terminal_progress.cpp
)
target_link_libraries(vellum-plot PRIVATE vellum_service vellum_station vellum_store vellum_core ${wxWidgets_LIBRARIES})
vellum_warnings(vellum-plot)

# Message catalogs: data/po/<lang>/Plotter.po -> bin/Language/<lang>/Plotter.mo
find_program(MSGFMT msgfmt)
set(VELLUM_MO_FILES)
foreach(lang en_GB zh_CN zh_TW)
  set(po ${CMAKE_SOURCE_DIR}/data/po/${lang}/Plotter.po)
  set(mo ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Language/${lang}/Plotter.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Language/${lang}
    COMMAND ${MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND VELLUM_MO_FILES ${mo})
endforeach()
add_custom_target(vellum_catalogs ALL DEPENDS ${VELLUM_MO_FILES})
# The program is not whole without its texts: building it builds them.
add_dependencies(vellum vellum_catalogs)
