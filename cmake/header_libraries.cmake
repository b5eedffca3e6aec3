# The header-only libraries acehost and its tests use: CLI11 (command line)
# and nlohmann-json (JSON), from the Debian packages libcli11-dev and
# nlohmann-json3-dev. The cross build must not see the build machine's whole
# /usr/include, so both builds take them from a directory of the build tree
# that holds links to these two libraries only.
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(ACE_HEADER_LIBRARIES_DIR ${CMAKE_BINARY_DIR}/header-libraries)
file(MAKE_DIRECTORY ${ACE_HEADER_LIBRARIES_DIR})
file(CREATE_LINK ${CLI11_INCLUDE_DIR}/CLI ${ACE_HEADER_LIBRARIES_DIR}/CLI SYMBOLIC)
file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${ACE_HEADER_LIBRARIES_DIR}/nlohmann SYMBOLIC)

add_library(ace_header_libraries INTERFACE)
target_include_directories(ace_header_libraries SYSTEM INTERFACE ${ACE_HEADER_LIBRARIES_DIR})
