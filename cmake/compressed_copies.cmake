# For the web page's build scripts: a gzip -9 copy (FILE.gz, without a name or time in it) and a
# brotli copy (FILE.br) beside a file, for servers that serve either as it stands.
find_program(BROTLI brotli)
if(NOT BROTLI)
  message(FATAL_ERROR "brotli is missing (scripts/install-deps.sh --web installs it)")
endif()

function(write_compressed_copies file)
  execute_process(COMMAND gzip -9 -n -c ${file} OUTPUT_FILE ${file}.gz RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
  execute_process(COMMAND ${BROTLI} -q 11 -c ${file} OUTPUT_FILE ${file}.br RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "brotli could not compress ${file}")
  endif()
endfunction()
