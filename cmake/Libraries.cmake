# Third-party libraries as lib::NAME targets. toml++, nlohmann/json and Boost are headers only.

function(qvn_import name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;DEFINE")
    add_library(lib::${name} INTERFACE IMPORTED)
    target_link_libraries(lib::${name} INTERFACE ${arg_LINK})
    target_compile_definitions(lib::${name} INTERFACE ${arg_DEFINE})
endfunction()

# Asio's own code is compiled once, in core/src/async.
set(asio_settings BOOST_ASIO_SEPARATE_COMPILATION BOOST_ASIO_NO_DEPRECATED)

if(WIN32)
    if(NOT EXISTS ${QVN_WINDOWS_LIBRARIES}/recipe)
        message(FATAL_ERROR "The Windows libraries are missing; run scripts/setup")
    endif()
    include_directories(SYSTEM ${QVN_WINDOWS_LIBRARIES}/include)
    link_directories(${QVN_WINDOWS_LIBRARIES}/lib)

    qvn_import(asio LINK ws2_32 mswsock bcrypt DEFINE ${asio_settings})
    qvn_import(brotli LINK brotlidec brotlicommon)
    qvn_import(curl LINK curl ws2_32 crypt32 bcrypt normaliz DEFINE CURL_STATICLIB)
    qvn_import(fmt DEFINE FMT_HEADER_ONLY)
    qvn_import(sodium LINK sodium DEFINE SODIUM_STATIC)
else()
    qvn_import(asio DEFINE ${asio_settings})
    qvn_import(brotli LINK brotlidec)
    qvn_import(curl LINK curl)
    qvn_import(fmt LINK fmt)
    qvn_import(sodium LINK sodium)
    qvn_import(x11 LINK X11 Xext)
    qvn_import(xcb LINK xcb)
endif()
qvn_import(zlib LINK z)
