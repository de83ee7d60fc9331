# Lays out a demo installation of the client platform (cmake -P), everything the road of one job
# needs on one computer:
#
#   registry.ini      the registry store: "Software\QRN\Varnel" (ClientPath and ServerPath: this
#                     folder), the update switch "Software\VTRM\Tandrel" GoAhead=1, the system
#                     code page 936, and the classes created by name (the work-center manager and
#                     the job server)
#   VarnelC.ini       the client: job server at 127.0.0.1 (in process), the manager's file server
#                     and help pages
#   VarnelS.ini       the server: the ERP database QRNSYS.db, the job server's store JobServer.db,
#                     its address 127.0.0.2 and port, the job libraries in C_PKG
#   QRNSYS.db         a fresh demo ERP database (system database QRNSYS)
#   JobServer.db      the job server's store, with every user's rights on every program
#   C_PKG/QZLB27S.so  the job library, older than the file server's
#   FileServer/       the file server: qzlb27s.so.zip (the newer job library) and its description,
#                     signed with a key pair made for this installation
#   UpdatePublicKey.pem  the public half of that key, which the updater checks descriptions with
#   JobServer.key     the installation key (mode 0600) every connection to the job-server daemon
#                     proves it holds: the daemon's and each workstation's copy (VarnelS.ini
#                     [Job Server] KeyFile, VarnelC.ini [Server Information] KeyFile)
#   MultiLanguage/    the language packs, Help/ the help pages, Log/ the alert logs
#   remote/           a second workstation of the same installation whose job server is the
#                     daemon at 127.0.0.2 (its own registry.ini and VarnelC.ini)
#
# The portal settings of the ERP database (QRNINTMA "Portal WS") name the portal web service at
# PORTAL_ADDRESS; "StartupPortal" is Y when one is given.
#
#   cmake -DDEST=<folder> -DSOURCE=<source tree> -DFILESERVER=<built file server folder>
#         -DJOBLIB=<QZLB27S.so> -DMANAGER=<OstrelWorkCenter.so> -DJOBSERVER=<ReportCounterS.so>
#         -DJOBSERVER_EXE=<qzlb27-jobserver> -DERPDB=<qzlb27-erpdb> [-DDAEMON_PORT=<port>]
#         [-DPORTAL_ADDRESS=<http://host:port/portal>] -P DemoInstallation.cmake
#
# (the build writes build/DemoInstallation.cmake, which sets the built pieces and includes this
# file). An existing folder of that name is replaced; DAEMON_PORT defaults to 21127.
foreach(var DEST SOURCE FILESERVER JOBLIB MANAGER JOBSERVER JOBSERVER_EXE ERPDB)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "DemoInstallation: ${var} is not given")
  endif()
endforeach()
if(NOT DEFINED DAEMON_PORT OR "${DAEMON_PORT}" STREQUAL "")
  set(DAEMON_PORT 21127)
endif()

get_filename_component(DEST "${DEST}" ABSOLUTE)
set(root "${DEST}/")
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}" "${DEST}/C_PKG" "${DEST}/FileServer" "${DEST}/Log" "${DEST}/remote")

# ---- Registry store
set(classes
  "[HKEY_CLASSES_ROOT\\OstrelWorkCenter.Manager]\nLibrary=${MANAGER}\nFactory=CreateWorkCenterManager\n"
  "[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\nLibrary=${JOBSERVER}\nFactory=CreateReportCounter\n")
string(JOIN "" classes ${classes})
set(system
  "[HKEY_LOCAL_MACHINE\\Software\\VTRM\\Tandrel]\nGoAhead=1\n"
  "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\nACP=936\n")
string(JOIN "" system ${system})
file(WRITE "${DEST}/registry.ini"
  "; The registry store of the demo installation.\n"
  "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nClientPath=${root}\nServerPath=${root}\nProfileType=0\n"
  "${system}${classes}")
file(WRITE "${DEST}/remote/registry.ini"
  "; The registry store of the demo's second workstation: its own client folder, the same server.\n"
  "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nClientPath=${root}remote/\nServerPath=${root}\nProfileType=0\n"
  "${system}${classes}")

# ---- Client and server configuration
function(write_client folder computer)
  file(WRITE "${folder}/VarnelC.ini"
    "[Client Components]\nLangType=CHS\n"
    "[ProductVersion]\nVersion=9.0\n"
    "[CodePage]\nUICodePage=936\nDBCodePage=936\n"
    "[Server Information]\nComputerName=${computer}\nServerPort=${DAEMON_PORT}\nSupportCallBack=0\n"
    "KeyFile=JobServer.key\n"
    "[TaskMessageCenter Setting]\nAutoCheckNewMsg=1\nCheckInterval=1\nPopupMsg=1\nLoginCheck=0\n"
    "[Work Center]\nFileServer=${root}FileServer\nHelpPath=${root}Help\nProductID=3\n")
endfunction()
write_client("${DEST}" "127.0.0.1")
write_client("${DEST}/remote" "127.0.0.2")

file(WRITE "${DEST}/VarnelS.ini"
  "[ProductVersion]\nVersion=9.0\n"
  "[CodePage]\nUICodePage=936\nDBCodePage=936\n"
  "[DBE Setting]\nMainAlias=Ostrel\nMainUserName=sa\n"
  "XXXXXX=aa93ebd44bc9be44b1134e461b49c47034d78956d321d86831d00d677b11c8413a1acd16\n"
  "MainDBType=SQLITE\nMainDBName=QRNSYS.db\nMainServerName=\n"
  "[DBPasswordCtrl]\nComputerName=127.0.0.2\nServerPort=${DAEMON_PORT}\n"
  "[Job Server]\nStore=JobServer.db\nErpDatabase=Driver=SQLite;Database=${root}QRNSYS.db\n"
  "Workers=2\nTimeLimit=120\nPoll=1\nStopWait=5\nKeyFile=JobServer.key\n"
  "[WorkDLLPath]\nQZL=C_PKG\n")

# ---- Language packs, help pages, the second workstation's folders
file(COPY "${SOURCE}/data/MultiLanguage" DESTINATION "${DEST}")
file(COPY "${SOURCE}/data/help/" DESTINATION "${DEST}/Help")
file(CREATE_LINK "${DEST}/MultiLanguage" "${DEST}/remote/MultiLanguage" SYMBOLIC)
file(MAKE_DIRECTORY "${DEST}/remote/Log")

# ---- The job library, older than the file server's, and the file server
file(COPY "${JOBLIB}" DESTINATION "${DEST}/C_PKG")
execute_process(COMMAND touch -d "2004-01-02 10:30:00" "${DEST}/C_PKG/QZLB27S.so")
file(COPY "${FILESERVER}/qzlb27s.so.zip" DESTINATION "${DEST}/FileServer")
file(READ "${FILESERVER}/qzlb27s.so.xml" description)
string(REGEX REPLACE "<Path>[^<]*</Path>" "<Path>${root}FileServer/qzlb27s.so</Path>"
       description "${description}")
file(WRITE "${DEST}/FileServer/qzlb27s.so.xml" "${description}")
# The installation's own administrators' key: the description signed with a key pair made now,
# the public half in each workstation's platform folder (UpdatePublicKey.pem), the private half
# gone once it has signed.
include("${SOURCE}/data/fileserver/SignUpdate.cmake")
string(RANDOM LENGTH 12 keytag)
set(signingKey "${DEST}.signing-${keytag}.pem")
qzlb27_update_key("${signingKey}" "${DEST}/UpdatePublicKey.pem")
qzlb27_sign_description("${signingKey}" "qzlb27s.so" "${DEST}/FileServer/qzlb27s.so.zip"
                        "${DEST}/FileServer/qzlb27s.so.xml")
file(REMOVE "${signingKey}")
file(COPY "${DEST}/UpdatePublicKey.pem" DESTINATION "${DEST}/remote")

# ---- The ERP database and the job server's store
execute_process(COMMAND "${ERPDB}" "${DEST}/QRNSYS.db" RESULT_VARIABLE result OUTPUT_QUIET
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "DemoInstallation: the ERP database was not made: ${error}")
endif()
if(DEFINED PORTAL_ADDRESS AND NOT "${PORTAL_ADDRESS}" STREQUAL "")
  execute_process(COMMAND sqlite3 "${DEST}/QRNSYS.db"
    "UPDATE QRNINTMA SET MA003 = '${PORTAL_ADDRESS}' WHERE MA001 = 'Portal WS'; UPDATE QRNINTMA SET MA003 = 'Y' WHERE MA001 = 'StartupPortal';"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "DemoInstallation: the portal settings were not written")
  endif()
endif()
# The installation key, made by the daemon itself (random, mode 0600); the second workstation
# gets its copy, as an administrator copies it to each workstation.
execute_process(COMMAND "${JOBSERVER_EXE}" --make-key "${DEST}/JobServer.key"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "DemoInstallation: the installation key was not made: ${error}")
endif()
file(COPY "${DEST}/JobServer.key" DESTINATION "${DEST}/remote")
set(ENV{QRN_REGISTRY} "${DEST}/registry.ini")
execute_process(COMMAND "${JOBSERVER_EXE}" --grant "*,*,YYYYYYYY"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "DemoInstallation: the job server's store was not made: ${error}")
endif()
message(STATUS "Demo installation laid out in ${DEST}")
