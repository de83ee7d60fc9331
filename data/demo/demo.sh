#!/usr/bin/env bash
# The demo (make demo): lays out the demo installation under the build folder and runs the road
# of one job.
#
#   data/demo/demo.sh [BUILD]        BUILD: the build folder (build)
#   QZLB27_RELEASE=7.0 data/demo/demo.sh [BUILD]   the same with the 7.0 plug-in (make demo
#                                    RELEASE=7.0): lib/release70/QZLB27C.so
#
# With a display the module window opens (job server in process, the daemon at 127.0.0.2 running
# the queued jobs, the portal for the recipients dialog); the demo ends when the window is closed.
# Without one (or with QZLB27_DEMO_HEADLESS=1) it prints the road: the return document before,
# its direct processing (run mode 5, job server in process), the document after, its stock
# movements and the notification tasks written; then a job queued with the daemon at 127.0.0.2
# and its run. Every process it starts is stopped before it ends. Exit status 0 when every job
# did its work. Release 7.0 writes no task after direct processing (the demo checks that none
# was written), and its queued job asks for a message to its user by the switch chkAlarm
# instead of the completion notice.
set -uo pipefail

BUILD=$(cd "${1:-build}" && pwd) || exit 2
DEMO="$BUILD/demo"
HOST="$BUILD/bin/qzlb27-host"
# A headless host that has not ended after this long is stopped.
HOST_LIMIT=(timeout -k 5 45)
JOBSERVER="$BUILD/bin/qzlb27-jobserver"
PORTAL="$BUILD/bin/qzlb27-portal"
DIRECT_DOC="3501-20261210001"
RELEASE=${QZLB27_RELEASE:-9.0}
case "$RELEASE" in
  9.0) PLUGIN=() NOTIFY=chkNotify ;;
  7.0) PLUGIN=(--plugin "$BUILD/lib/release70/QZLB27C.so") NOTIFY=chkAlarm ;;
  *) echo "No release $RELEASE: 9.0 or 7.0." >&2; exit 2 ;;
esac
QUEUED_DOC="3501-20261211001"

started=()
stop_all() {
  for pid in "${started[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${started[@]}"; do
    wait "$pid" 2>/dev/null
  done
  started=()
}
trap stop_all EXIT
trap 'exit 130' INT TERM

title() { printf '\n== %s\n' "$1"; }
erp() { sqlite3 -box "$DEMO/QRNSYS.db" "$1"; }
store() { sqlite3 -box "$DEMO/JobServer.db" "$1"; }
indent() { sed 's/^/   /'; }

# Waits (at most $2 seconds) for the line "Listening on <address>" in the file $1 and prints the
# port.
listening_port() {
  local log=$1 seconds=$2 line
  for _ in $(seq $((seconds * 10))); do
    line=$(grep -m1 -o 'Listening on [^ ;]*' "$log" 2>/dev/null)
    if [ -n "$line" ]; then
      line=${line%/portal}
      echo "${line##*:}"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Starts the daemon at 127.0.0.2 on a free port (DAEMON_PORT) and points the second workstation
# at it. Runs in this shell, so that the daemon is among the processes stopped at the end.
DAEMON_PORT=
start_daemon() {
  QRN_REGISTRY="$DEMO/registry.ini" "$JOBSERVER" --address 127.0.0.2 --port 0 \
    >/dev/null 2>"$DEMO/Log/jobserver.log" </dev/null &
  started+=($!)
  if ! DAEMON_PORT=$(listening_port "$DEMO/Log/jobserver.log" 10); then
    echo "The job server daemon did not start:" >&2
    cat "$DEMO/Log/jobserver.log" >&2
    return 1
  fi
  sed -i "s/^ServerPort=.*/ServerPort=$DAEMON_PORT/" "$DEMO/remote/VarnelC.ini"
}

document() {
  local type=${1%%-*} number=${1#*-}
  erp "SELECT TI001 AS type, TI002 AS number, TI003 AS date, TI004 AS supplier,
              TI007 AS quantity, TI009 AS confirmed, TI010 AS confirm_date, TI011 AS job
       FROM PURTI WHERE TI001 = '$type' AND TI002 = '$number'"
  erp "SELECT TJ003 AS line, TJ004 AS item, TJ005 AS warehouse, TJ006 AS returned,
              MC003 AS on_hand, TJ011 AS confirmed
       FROM PURTJ LEFT JOIN INVMC ON MC001 = TJ004 AND MC002 = TJ005
       WHERE TJ001 = '$type' AND TJ002 = '$number' ORDER BY TJ003"
}

movements() {
  local type=${1%%-*} number=${1#*-}
  erp "SELECT LA001 AS item, LA002 AS warehouse, LA003 AS date, LA006 AS line,
              LA007 AS quantity, LA008 AS job
       FROM INVLA WHERE LA004 = '$type' AND LA005 = '$number' ORDER BY LA006"
}

tasks_of() {
  erp "SELECT TC001 AS task, TC002 AS user_, TC006 AS title, TC007 AS program, TC008 AS text
       FROM ADMTC WHERE TC001 > '$1' ORDER BY TC001"
}

confirmed() {
  local type=${1%%-*} number=${1#*-}
  [ "$(sqlite3 "$DEMO/QRNSYS.db" "SELECT TI009 FROM PURTI WHERE TI001 = '$type' AND TI002 = '$number'")" = Y ]
}

cmake -P "$BUILD/DemoInstallation.cmake" >/dev/null || { echo "The demo installation could not be laid out." >&2; exit 1; }
echo "Demo installation: $DEMO (release $RELEASE)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QZLB27_DEMO_HEADLESS:-}" ]; then
  title "The module window (job server in process; queued jobs run by the daemon at 127.0.0.2)"
  start_daemon || exit 1
  if [ -x "$PORTAL" ]; then
    "$PORTAL" --database "$DEMO/QRNSYS.db" --listen 127.0.0.1:0 >"$DEMO/Log/portal.log" 2>&1 </dev/null &
    started+=($!)
    if port=$(listening_port "$DEMO/Log/portal.log" 10); then
      sqlite3 "$DEMO/QRNSYS.db" "UPDATE QRNINTMA SET MA003 = 'http://127.0.0.1:$port/portal'
        WHERE MA001 = 'Portal WS'; UPDATE QRNINTMA SET MA003 = 'Y' WHERE MA001 = 'StartupPortal'"
      echo "Portal web service: http://127.0.0.1:$port/portal"
    fi
  fi
  echo "Documents waiting for confirmation: F2 in the document field lists them (for example $DIRECT_DOC)."
  "$HOST" "${PLUGIN[@]}" --install "$DEMO" | indent
  status=${PIPESTATUS[0]}
  stop_all
  exit $(( status <= 1 ? 0 : status ))
fi

failed=0
before=$(date +%Y%m%d)000000

title "1. The return document $DIRECT_DOC before"
document "$DIRECT_DOC"

title "2. Direct processing: qzlb27-host --push me01=$DIRECT_DOC --mode 5 (job server in process at 127.0.0.1)"
"${HOST_LIMIT[@]}" "$HOST" "${PLUGIN[@]}" --install "$DEMO" --push "me01=$DIRECT_DOC" --mode 5 | indent
[ "${PIPESTATUS[0]}" = 0 ] || failed=1

title "3. The document after"
document "$DIRECT_DOC"
confirmed "$DIRECT_DOC" || { echo "   The document was not confirmed."; failed=1; }
title "4. Its stock movements"
movements "$DIRECT_DOC"
title "5. Notification tasks written (ADMTC)"
tasks_of "$before"
if [ "$RELEASE" = 7.0 ] &&
   [ "$(sqlite3 "$DEMO/QRNSYS.db" "SELECT COUNT(*) FROM ADMTC WHERE TC001 > '$before'")" != 0 ]; then
  echo "   Release 7.0 writes no tasks after direct processing, but some were written."
  failed=1
fi
title "6. The job library after the run (brought up to date from the file server)"
ls -l --time-style=+%Y-%m-%d\ %H:%M:%S "$DEMO/C_PKG/QZLB27S.so" | indent

title "7. A queued job through the daemon, its user told when it has run: qzlb27-host --install demo/remote --click $NOTIFY --push me01=$QUEUED_DOC --mode 1"
if start_daemon; then
  echo "   qzlb27-jobserver listening on 127.0.0.2:$DAEMON_PORT"
  tasks_before=$(sqlite3 "$DEMO/QRNSYS.db" "SELECT MAX(TC001) FROM ADMTC")
  result=$("${HOST_LIMIT[@]}" "$HOST" "${PLUGIN[@]}" --install "$DEMO/remote" --click "$NOTIFY" --push "me01=$QUEUED_DOC" --mode 1)
  host_status=$?
  echo "$result" | indent
  job=$(echo "$result" | sed -n 's/^ResultText=//p')
  if [ "$host_status" != 0 ] || [ -z "$job" ]; then
    echo "   No job was queued."
    failed=1
  else
    title "8. The job's run by the daemon"
    for _ in $(seq 200); do
      state=$(sqlite3 "$DEMO/JobServer.db" "SELECT STATE || RESULT FROM JSJOB WHERE JOBNO = '$job'")
      [ "${state:0:1}" = F ] && break
      sleep 0.1
    done
    store "SELECT JOBNO AS job, KIND AS kind, STATE AS state, PROGRAMCODE AS program,
                  USERCODE AS user_, NOTIFYMODE AS notify, RUNS AS runs, RESULT AS result,
                  LASTMESSAGE AS message
           FROM JSJOB WHERE JOBNO = '$job'"
    store "SELECT JOBNO AS job, RUNNO AS run, STARTED AS started, ENDED AS ended,
                  STATUS AS status, OWNER AS server FROM JSRUN WHERE JOBNO = '$job'"
    title "9. The queued document after its run"
    document "$QUEUED_DOC"
    movements "$QUEUED_DOC"
    confirmed "$QUEUED_DOC" || { echo "   The queued document was not confirmed."; failed=1; }
    # Its user asked to be told ($NOTIFY): the job server writes the task just after the run.
    told=0
    for _ in $(seq 50); do
      [ "$(sqlite3 "$DEMO/QRNSYS.db" "SELECT COUNT(*) FROM ADMTC WHERE TC002 = 'DS' AND TC006 = 'QZLB27 $job'")" = 1 ] && { told=1; break; }
      sleep 0.1
    done
    title "10. Notification tasks of the queued job"
    tasks_of "${tasks_before:-0}"
    [ "$told" = 1 ] || { echo "   The queued job's user was not told of its run."; failed=1; }
  fi
else
  failed=1
fi
stop_all

echo
if [ "$failed" = 0 ] && [ "$RELEASE" = 7.0 ]; then
  echo "The demo ran: both documents are confirmed, and the direct processing wrote no tasks."
elif [ "$failed" = 0 ]; then
  echo "The demo ran: both documents are confirmed and their tasks written."
else
  echo "The demo did not complete (see above)."
fi
exit "$failed"
