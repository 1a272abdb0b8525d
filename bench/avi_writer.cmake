# AVI recording: 640 x 480 frames a second through CAVIFile (MJPEG and uncompressed), against
# ffmpeg encoding the same raw frames to MJPEG.
add_executable(bench_avi_writer ${CMAKE_CURRENT_LIST_DIR}/avi_writer.cpp)
target_link_libraries(bench_avi_writer PRIVATE insolar_simulation platform_mfc platform_win)
