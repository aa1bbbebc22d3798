# Download throughput against curl and peak memory; run through bench/ftp/run.sh.
add_executable(bench_ftp_download ${CMAKE_CURRENT_LIST_DIR}/BenchFtpDownload.cpp)
target_link_libraries(bench_ftp_download PRIVATE quenby_ftp)
add_dependencies(bench_all bench_ftp_download)
