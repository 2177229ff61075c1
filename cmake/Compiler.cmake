# GCC 12 destroys a capturing lambda or an aggregate made inside a co_await expression twice.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    message(FATAL_ERROR "quillvane needs Clang 19 or later; configure with one of the presets")
endif()

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -gline-tables-only -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")

add_compile_options(-ffunction-sections -fdata-sections -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
add_link_options(-fuse-ld=lld -pthread LINKER:--gc-sections)

if(QVN_SANITIZE)
    add_compile_options(-fsanitize=${QVN_SANITIZE} -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QVN_SANITIZE})
endif()

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
endif()

set(QVN_WARNINGS
    -Werror -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
    -Wimplicit-fallthrough -Wno-missing-field-initializers)

find_program(CCACHE ccache)
if(CCACHE)
    # ccache keys on the locale too, and scripts/lib/with-wine.sh sets one of its own.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env -u LC_ALL CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()
