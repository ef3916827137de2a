cmake_minimum_required(VERSION 3.22)

# Installs the build into a scratch prefix and checks the installed layout:
# the program, its desktop entry starting it in the user's data folder, the
# icon the entry names, the help document where the program looks, and the
# telephone server's service unit and administrator's guide.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
set(expected bin/tavrel bin/tavrel-phoned bin/tavrel-phone share/applications/tavrel.desktop share/tavrel/help/index.html
    share/icons/hicolor/scalable/apps/tavrel.svg lib/systemd/system/tavrel-phoned.service
    share/doc/Tavrel/telephone-systems.md share/doc/Tavrel/telephone-protocol.md)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/tavrel.png)
endforeach()
foreach(file ${expected})
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/tavrel.desktop" entry)
foreach(line "Exec=tavrel --data-folder" "Icon=tavrel")
    if(NOT line IN_LIST entry)
        message(FATAL_ERROR "the desktop entry lacks \"${line}\"")
    endif()
endforeach()
# The unit starts the program at the prefix the build was configured for.
file(READ "${PREFIX}/lib/systemd/system/tavrel-phoned.service" unit)
if(NOT unit MATCHES "\nExecStart=/[^\n]*/bin/tavrel-phoned --control ")
    message(FATAL_ERROR "the service unit does not start tavrel-phoned")
endif()
file(REMOVE_RECURSE "${PREFIX}")
