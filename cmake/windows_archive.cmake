# libarchive for the 32-bit Windows scanner: the static libraries that
# scripts/windows-archive builds from Debian's source packages (libarchive,
# liblzma, libbz2, libzstd) over Debian's zlib for the target, imported as
# the one target vorn_libarchive. Without them (no sources could be had)
# VORN_WINDOWS_ARCHIVE_FOUND is false and the scanner is built without it.
if(DEFINED ENV{VORN_THIRD_PARTY_DIR})
    set(vorn_third_party $ENV{VORN_THIRD_PARTY_DIR})
else()
    set(vorn_third_party ${PROJECT_SOURCE_DIR}/build/third-party)
endif()
set(VORN_WINDOWS_ARCHIVE_DIR ${vorn_third_party}/i686-w64-mingw32
    CACHE PATH "Where scripts/windows-archive put libarchive and its libraries for the target")

set(VORN_WINDOWS_ARCHIVE_FOUND FALSE)
set(vorn_archive_parts archive lzma bz2 zstd)
if(EXISTS ${VORN_WINDOWS_ARCHIVE_DIR}/built)
    set(VORN_WINDOWS_ARCHIVE_FOUND TRUE)
    foreach(part ${vorn_archive_parts})
        if(NOT EXISTS ${VORN_WINDOWS_ARCHIVE_DIR}/lib/lib${part}.a)
            set(VORN_WINDOWS_ARCHIVE_FOUND FALSE)
        endif()
    endforeach()
endif()
# The static zlib by its full name: a plain -lz would take the DLL's import
# library beside it.
find_file(VORN_WINDOWS_ZLIB libz.a PATHS /usr/${VORN_MINGW_PREFIX}/lib
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

if(VORN_WINDOWS_ARCHIVE_FOUND AND VORN_WINDOWS_ZLIB)
    file(READ ${VORN_WINDOWS_ARCHIVE_DIR}/built vorn_archive_built)
    string(REPLACE "\n" " " vorn_archive_built "${vorn_archive_built}")
    message(STATUS "libarchive for the Windows scanner: ${vorn_archive_built}")
    foreach(part ${vorn_archive_parts})
        add_library(vorn_windows_${part} STATIC IMPORTED)
        set_target_properties(vorn_windows_${part} PROPERTIES
            IMPORTED_LOCATION ${VORN_WINDOWS_ARCHIVE_DIR}/lib/lib${part}.a)
    endforeach()
    add_library(vorn_libarchive INTERFACE)
    target_include_directories(vorn_libarchive SYSTEM INTERFACE ${VORN_WINDOWS_ARCHIVE_DIR}/include)
    # archive.h declares its functions as a DLL's imports unless told.
    target_compile_definitions(vorn_libarchive INTERFACE LIBARCHIVE_STATIC)
    # libarchive's own calls of the system beyond kernel32: advapi32 (its
    # random bytes and hashes).
    target_link_libraries(vorn_libarchive INTERFACE vorn_windows_archive vorn_windows_lzma
                          vorn_windows_bz2 vorn_windows_zstd ${VORN_WINDOWS_ZLIB} advapi32)
else()
    set(VORN_WINDOWS_ARCHIVE_FOUND FALSE)
    message(STATUS "libarchive for the Windows scanner: not built (scripts/windows-archive builds it); "
                   "the Windows scanner reports containers as not opened")
endif()
