# Signing of the file server's descriptions with the administrators' Ed25519 key, through the
# openssl command (cmake -P scripts include this file). A description carries the SHA-256 of
# its archive and the signature of the update statement: the file's name in lower case, the
# stamp and the SHA-256, each followed by a line feed, signed with the private key and written
# in base64. The installation checks it with the public key before anything is unpacked.
#
#   qzlb27_update_key(<private key> <public key>)
#       makes the private key when it does not exist yet and writes its public half
#   qzlb27_sign_update(<private key> <name> <stamp> <archive> <sha256 var> <signature var>)
#       the archive's SHA-256 and the signature of the statement
#   qzlb27_sign_description(<private key> <name> <archive> <description file>)
#       writes both into the description file, between "<Sha256>" and "</Sha256>" and between
#       "<Signature>" and "</Signature>" (added before "</File>" when missing); the stamp is the
#       description's "<Modify>"

find_program(QZLB27_OPENSSL openssl)
if(NOT QZLB27_OPENSSL)
  message(FATAL_ERROR "The file server's descriptions are signed with the openssl command: "
                      "install the Debian package openssl")
endif()

function(qzlb27_update_key private public)
  get_filename_component(folder "${private}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  if(NOT EXISTS "${private}")
    execute_process(COMMAND "${QZLB27_OPENSSL}" genpkey -algorithm ed25519 -out "${private}"
                    RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "No signing key was made: ${error}")
    endif()
    file(CHMOD "${private}" PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  execute_process(COMMAND "${QZLB27_OPENSSL}" pkey -in "${private}" -pubout -out "${public}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The public key of ${private} was not written: ${error}")
  endif()
endfunction()

function(qzlb27_sign_update private name stamp archive sha_var signature_var)
  file(SHA256 "${archive}" sha)
  string(TOLOWER "${name}" name)
  string(RANDOM LENGTH 12 tag)
  set(statement "${archive}.statement-${tag}")
  file(WRITE "${statement}" "${name}\n${stamp}\n${sha}\n")
  execute_process(COMMAND "${QZLB27_OPENSSL}" pkeyutl -sign -rawin -inkey "${private}"
                          -in "${statement}" -out "${statement}.sig"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(result EQUAL 0)
    execute_process(COMMAND "${QZLB27_OPENSSL}" base64 -A -in "${statement}.sig"
                    OUTPUT_VARIABLE signature RESULT_VARIABLE result ERROR_VARIABLE error
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  file(REMOVE "${statement}" "${statement}.sig")
  if(NOT result EQUAL 0 OR signature STREQUAL "")
    message(FATAL_ERROR "${archive} was not signed: ${error}")
  endif()
  set(${sha_var} "${sha}" PARENT_SCOPE)
  set(${signature_var} "${signature}" PARENT_SCOPE)
endfunction()

function(qzlb27_sign_description private name archive description_file)
  file(READ "${description_file}" description)
  if(NOT description MATCHES "<Modify>([^<]*)</Modify>")
    message(FATAL_ERROR "${description_file} names no <Modify> stamp")
  endif()
  qzlb27_sign_update("${private}" "${name}" "${CMAKE_MATCH_1}" "${archive}" sha signature)
  foreach(field Sha256 Signature)
    if(field STREQUAL "Sha256")
      set(value "${sha}")
    else()
      set(value "${signature}")
    endif()
    if(description MATCHES "<${field}>[^<]*</${field}>")
      string(REGEX REPLACE "<${field}>[^<]*</${field}>" "<${field}>${value}</${field}>"
             description "${description}")
    else()
      string(REPLACE "</File>" "<${field}>${value}</${field}></File>" description "${description}")
    endif()
  endforeach()
  file(WRITE "${description_file}" "${description}")
endfunction()
