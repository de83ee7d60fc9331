# Lays out the demo file server at build time (cmake -P): the newer job library zipped as
# <FOLDER>/qzlb27s.so.zip (one entry, "QZLB27S.so") and its description <FOLDER>/qzlb27s.so.xml,
# the text the manager's GetFileList answers for "qzlb27s.so": the stamp is the library's
# modification time in UTC ("YYYYMMDDhhmmss"), the path the folder itself, and the archive's
# SHA-256 and signature under the build's own signing key (made at the first build in
# <build>/update-key beside the file server folder; its public half UpdatePublicKey.pem is what
# the tests' installations trust).
#   -DLIBRARY=<the newer QZLB27S.so>  -DFOLDER=<file server folder>  -DTEMPLATE=<description.in>
get_filename_component(staging "${LIBRARY}" DIRECTORY)
get_filename_component(name "${LIBRARY}" NAME)
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${FOLDER}/qzlb27s.so.zip.part" --format=zip "${name}"
  WORKING_DIRECTORY "${staging}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot zip ${LIBRARY}: ${result}")
endif()
file(RENAME "${FOLDER}/qzlb27s.so.zip.part" "${FOLDER}/qzlb27s.so.zip")
file(TIMESTAMP "${LIBRARY}" QZLB27S_STAMP "%Y%m%d%H%M%S" UTC)
get_filename_component(templates "${TEMPLATE}" DIRECTORY)
include("${templates}/SignUpdate.cmake")
get_filename_component(keys "${FOLDER}" DIRECTORY)
qzlb27_update_key("${keys}/update-key/UpdateSigningKey.pem" "${keys}/update-key/UpdatePublicKey.pem")
qzlb27_sign_update("${keys}/update-key/UpdateSigningKey.pem" "${name}" "${QZLB27S_STAMP}"
                   "${FOLDER}/qzlb27s.so.zip" QZLB27S_SHA256 QZLB27S_SIGNATURE)
set(QZLB27_FILESERVER_DIR "${FOLDER}")
configure_file("${TEMPLATE}" "${FOLDER}/qzlb27s.so.xml" @ONLY NEWLINE_STYLE UNIX)
