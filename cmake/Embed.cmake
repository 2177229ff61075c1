# qvn_embed(TARGET NAME ns::kFiles FOLDER dir FILES a b/c... [TEXT])
#
# Builds files into TARGET as `const qvn::EmbeddedFiles ns::kFiles` (see base/embedded.h), in the
# order given. With TEXT, their @QVN_...@ placeholders become the deployment values. Editing a file
# rebuilds the target.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    function(qvn_embed target)
        cmake_parse_arguments(PARSE_ARGV 1 arg "TEXT" "NAME;FOLDER" "FILES")
        string(MAKE_C_IDENTIFIER ${arg_NAME} stem)
        set(source ${CMAKE_CURRENT_BINARY_DIR}/${stem}.cpp)

        if(arg_TEXT)
            set(configured ${CMAKE_CURRENT_BINARY_DIR}/${stem})
            foreach(file IN LISTS arg_FILES)
                configure_file(${arg_FOLDER}/${file} ${configured}/${file} @ONLY)
            endforeach()
            set(arg_FOLDER ${configured})
        endif()

        list(TRANSFORM arg_FILES PREPEND ${arg_FOLDER}/ OUTPUT_VARIABLE inputs)
        add_custom_command(OUTPUT ${source} VERBATIM
            COMMAND ${CMAKE_COMMAND} -DNAME=${arg_NAME} -DFOLDER=${arg_FOLDER}
                "-DFILES=${arg_FILES}" -DOUTPUT=${source} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
            DEPENDS ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
        target_sources(${target} PRIVATE ${source})
    endfunction()
    return()
endif()

# Run as a script by the rule above.
string(REGEX MATCH "^(.+)::([^:]+)$" _ ${NAME})
set(namespace ${CMAKE_MATCH_1})
set(variable ${CMAKE_MATCH_2})

foreach(file IN LISTS FILES)
    file(READ ${FOLDER}/${file} bytes HEX)
    file(SIZE ${FOLDER}/${file} size)
    string(REGEX REPLACE ".." "\\\\x\\0" bytes "${bytes}")
    string(APPEND entries "    {\"${file}\", {\"${bytes}\", ${size}}},\n")
endforeach()

file(WRITE ${OUTPUT} "#include \"base/embedded.h\"

static constexpr qvn::EmbeddedFile kEntries[] = {
${entries}};

namespace ${namespace} {
extern constinit const qvn::EmbeddedFiles ${variable} = kEntries;
}
")
