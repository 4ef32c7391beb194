# Header-only libraries are the same for every architecture, so the host's serve a cross build.
# Their packages name the host's /usr/include, whose C library headers would then be taken for
# the target's: only each library's own folder goes on the include path.
find_path(ORVALIN_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
file(CREATE_LINK ${ORVALIN_HOST_JSON_INCLUDE}/nlohmann ${host_headers}/nlohmann SYMBOLIC)
# Defined before find_package(nlohmann_json), whose package then keeps it.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})
