# The fuzz build: the library and one libFuzzer executable per tests/fuzz/*Fuzz.cpp, all under
# address and undefined-behaviour sanitizers. Included from the top CMakeLists.txt instead of the
# normal build when ZEMO_FUZZ is on.
#
# libFuzzer comes with clang, and clang only knows UTF-8 as the execution character set, so it
# cannot turn the UTF-8 sources' literals into Windows-1252 the way g++ does with -fexec-charset.
# The sources are therefore copied, converted to Windows-1252, into the build folder and compiled
# from there: clang keeps the bytes of a literal as they stand in the file, so a literal ends up
# with the same bytes as in the normal build.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZEMO_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-14")
endif()
find_program(ZEMO_ICONV iconv REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(XMLSEC REQUIRED IMPORTED_TARGET xmlsec1-openssl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libcrypto libssl)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(P11KIT REQUIRED p11-kit-1)

set(ZEMO_FUZZ_SANITIZERS address,undefined)
set(ZEMO_CP1252_ROOT ${CMAKE_BINARY_DIR}/cp1252)

file(GLOB ZEMO_FUZZ_ORIGINALS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/foundation/*.cpp ${CMAKE_SOURCE_DIR}/foundation/*.h
  ${CMAKE_SOURCE_DIR}/cte/*.cpp ${CMAKE_SOURCE_DIR}/cte/*.h
  ${CMAKE_SOURCE_DIR}/nfe/*.cpp ${CMAKE_SOURCE_DIR}/nfe/*.h
  ${CMAKE_SOURCE_DIR}/services/*.cpp ${CMAKE_SOURCE_DIR}/services/*.h
  ${CMAKE_SOURCE_DIR}/converter/*.cpp ${CMAKE_SOURCE_DIR}/converter/*.h
  ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/*.h)

set(ZEMO_FUZZ_CONVERTED)
set(ZEMO_FUZZ_LIBRARY_SOURCES)
set(ZEMO_FUZZ_TARGET_SOURCES)
foreach(original IN LISTS ZEMO_FUZZ_ORIGINALS)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${original})
  set(converted ${ZEMO_CP1252_ROOT}/${relative})
  get_filename_component(folder ${converted} DIRECTORY)
  # Characters the code page lacks can only stand in comments (g++ refuses them in literals), so
  # transliterating them changes nothing that is compiled.
  add_custom_command(OUTPUT ${converted}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${ZEMO_ICONV} -f UTF-8 -t CP1252//TRANSLIT -o ${converted} ${original}
    DEPENDS ${original}
    COMMENT "Windows-1252 copy of ${relative}"
    VERBATIM)
  list(APPEND ZEMO_FUZZ_CONVERTED ${converted})
  if(relative MATCHES "^tests/fuzz/.*Fuzz\\.cpp$")
    list(APPEND ZEMO_FUZZ_TARGET_SOURCES ${converted})
  elseif(relative MATCHES "\\.cpp$" AND NOT relative MATCHES "^converter/main\\.cpp$"
         AND NOT relative MATCHES "^tests/")
    list(APPEND ZEMO_FUZZ_LIBRARY_SOURCES ${converted})
  endif()
endforeach()
# Every header must be converted before anything is compiled, whatever includes it.
add_custom_target(zemo_cp1252 DEPENDS ${ZEMO_FUZZ_CONVERTED})

set(ZEMO_FUZZ_FLAGS -fsanitize=${ZEMO_FUZZ_SANITIZERS} -fno-sanitize-recover=all
  -fno-omit-frame-pointer -Wno-invalid-source-encoding)

add_library(zemo_fuzz STATIC ${ZEMO_FUZZ_LIBRARY_SOURCES})
add_dependencies(zemo_fuzz zemo_cp1252)
target_include_directories(zemo_fuzz PUBLIC ${ZEMO_CP1252_ROOT})
target_include_directories(zemo_fuzz PRIVATE ${P11KIT_INCLUDE_DIRS})
target_link_libraries(zemo_fuzz PUBLIC PkgConfig::LIBXML2 PkgConfig::XMLSEC PkgConfig::OPENSSL PkgConfig::CURL ${CMAKE_DL_LIBS})
target_compile_options(zemo_fuzz PUBLIC ${ZEMO_FUZZ_FLAGS} PRIVATE -fsanitize=fuzzer-no-link -Wall -Wextra)

foreach(target_source IN LISTS ZEMO_FUZZ_TARGET_SOURCES)
  get_filename_component(name ${target_source} NAME_WE)
  string(REGEX REPLACE "Fuzz$" "" name ${name})
  string(TOLOWER ${name} name)
  add_executable(fuzz_${name} ${target_source})
  add_dependencies(fuzz_${name} zemo_cp1252)
  # libxml2 judges whether what a page target would save is well-formed XML.
  target_link_libraries(fuzz_${name} PRIVATE zemo_fuzz PkgConfig::LIBXML2)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer -Wall -Wextra)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,${ZEMO_FUZZ_SANITIZERS})
endforeach()
