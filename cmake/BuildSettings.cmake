# Build-time settings of the program. The defaults are harmless values for
# tests and the loopback demo; a build for the maker's real services sets them
# on the cmake command line (-DTBF_REST_HOST=...). They end up in one
# generated header, build_settings.h (target tbf_build_settings).

set(TBF_WEB_SERVER_URL "https://localhost:8443/" CACHE STRING
    "Base URL of the maker's web server (https, ending in /)")
set(TBF_REST_HOST "localhost" CACHE STRING "Host of the REST support service")
set(TBF_REST_PORT "8443" CACHE STRING "Port of the REST support service (443 in production)")
set(TBF_SERVICE_DOMAIN "localhost" CACHE STRING
    "Domain whose certificates must come from the pinned issuers")
set(TBF_PINNED_ISSUER_1 "Tripbook Test Issuing CA 1" CACHE STRING
    "Common name of the first accepted issuing authority")
set(TBF_PINNED_ISSUER_2 "Tripbook Test Issuing CA 2" CACHE STRING
    "Common name of the second accepted issuing authority")
set(TBF_EXTRA_TRUST_FILE "" CACHE FILEPATH
    "PEM file of extra trusted roots besides the system store (tests, demo)")
set(TBF_KML_ICON_URL "https://maps.example.invalid/mapfiles/kml/shapes/track.png" CACHE STRING
    "Address of the arrow icon used in KML exports")

# Vault key material: two 8-byte constants, 16 hex digits each.
set(TBF_VAULT_KEY_1 "0123456789ABCDEF" CACHE STRING "Vault key material, first half (hex)")
set(TBF_VAULT_KEY_2 "FEDCBA9876543210" CACHE STRING "Vault key material, second half (hex)")
# Stored (obfuscated) secrets, hex; make new ones with tools/vault-encode.
set(TBF_SECRET_API_USER "98421E" CACHE STRING "Stored sidApiUser (hex)")
set(TBF_SECRET_API_PASSWORD "DEAB79CB4986E48A" CACHE STRING "Stored sidApiPassword (hex)")
set(TBF_SECRET_FTP_HOST "02BEBCF7917B9A76B6" CACHE STRING "Stored sidFtpHost (hex)")
set(TBF_SECRET_SIVREK_USER "3DFBC282EB450921" CACHE STRING "Stored sidSivrekUser (hex)")
set(TBF_SECRET_SIVREK_PASSWORD "914C4BB8EF756830" CACHE STRING "Stored sidSivrekPassword (hex)")
set(TBF_SECRET_QUILLON_USER "976FE023870876" CACHE STRING "Stored sidQuillonUser (hex)")
set(TBF_SECRET_QUILLON_PASSWORD "BEFD6B951726FEE42E2A" CACHE STRING "Stored sidQuillonPassword (hex)")
set(TBF_SECRET_MAP_KEY "" CACHE STRING "Stored sidMapKey (hex)")

# "0A1B" -> "0x0A, 0x1B"
function(tbf_hex_to_initializer hex out)
  string(LENGTH "${hex}" len)
  math(EXPR odd "${len} % 2")
  if(odd OR NOT hex MATCHES "^[0-9A-Fa-f]*$")
    message(FATAL_ERROR "Not a hex byte string: '${hex}'")
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1, " list "${hex}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

foreach(name VAULT_KEY_1 VAULT_KEY_2 SECRET_API_USER SECRET_API_PASSWORD SECRET_FTP_HOST
             SECRET_SIVREK_USER SECRET_SIVREK_PASSWORD SECRET_QUILLON_USER
             SECRET_QUILLON_PASSWORD SECRET_MAP_KEY)
  tbf_hex_to_initializer("${TBF_${name}}" TBF_${name}_BYTES)
endforeach()
foreach(name VAULT_KEY_1 VAULT_KEY_2)
  string(LENGTH "${TBF_${name}}" len)
  if(NOT len EQUAL 16)
    message(FATAL_ERROR "TBF_${name} must be 16 hex digits")
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(tbf_build_settings INTERFACE)
target_include_directories(tbf_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
