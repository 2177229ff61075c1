# The values that a deployment sets, each written once. They reach the program through
# base/deployment.h, its resources and the installer through their @QVN_...@ placeholders and
# definitions, and the page and the addon through their placeholders.
# Change a default here, or override it for one build folder with -DNAME=value.

macro(qvn_default name value)
    if(NOT DEFINED ${name})
        set(${name} "${value}")
    endif()
endmacro()

qvn_default(QVN_VERSION "0.1.10")
# Names the program to Windows: its single instance, its notices and its shortcut.
qvn_default(QVN_IDENTIFIER "quillvane.app")
qvn_default(QVN_SERVICE_ORIGIN "https://live.qvn.example")
qvn_default(QVN_DEV_ORIGIN "https://dev.qvn.example")
# The second line of a minisign public key file. This key's secret half was thrown away.
qvn_default(QVN_UPDATE_PUBLIC_KEY "RWRzvZVr2psrL3qPLQVG6Y+alt022bkIBRl8ypaHs/sot43x/08BvkQG")

string(REGEX REPLACE "^[a-z]+://" "" QVN_SERVICE_HOST "${QVN_SERVICE_ORIGIN}")
string(REGEX REPLACE "^[a-z]+://" "" QVN_DEV_HOST "${QVN_DEV_ORIGIN}")
