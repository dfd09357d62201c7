# A private CUPS scheduler for the tests: its own folders, loopback only, no
# authentication, job history kept (tests read job titles back) and no job
# files kept. Tests make their own queues on it with lpadmin; the system's
# scheduler and queues are never touched.

cups_server_start() {
  CUPS_TEST_PORT="${VELLUMAR_CUPS_PORT:-63101}"
  CUPS_TEST_DIR="$(mktemp -d /tmp/vellumar-cups.XXXXXX)"
  chmod 755 "$CUPS_TEST_DIR"
  mkdir -p "$CUPS_TEST_DIR"/{spool/tmp,cache,state,log,ppd}
  if [ "$(id -u)" -eq 0 ]; then
    chown -R lp:lp "$CUPS_TEST_DIR"/{spool,cache,state,log}
  fi
  cat > "$CUPS_TEST_DIR/cupsd.conf" <<CONF
Listen 127.0.0.1:$CUPS_TEST_PORT
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  {
    echo "ServerRoot $CUPS_TEST_DIR"
    echo "RequestRoot $CUPS_TEST_DIR/spool"
    echo "TempDir $CUPS_TEST_DIR/spool/tmp"
    echo "CacheDir $CUPS_TEST_DIR/cache"
    echo "StateDir $CUPS_TEST_DIR/state"
    echo "AccessLog $CUPS_TEST_DIR/log/access_log"
    echo "ErrorLog $CUPS_TEST_DIR/log/error_log"
    echo "PageLog $CUPS_TEST_DIR/log/page_log"
    if [ "$(id -u)" -eq 0 ]; then
      echo "User lp"
      echo "Group lp"
      echo "SystemGroup root"
    fi
  } > "$CUPS_TEST_DIR/cups-files.conf"
  /usr/sbin/cupsd -f -c "$CUPS_TEST_DIR/cupsd.conf" -s "$CUPS_TEST_DIR/cups-files.conf" &
  CUPS_TEST_PID=$!
  local i
  for i in $(seq 1 50); do
    if lpstat -h "127.0.0.1:$CUPS_TEST_PORT" -r 2>/dev/null | grep -q "is running"; then
      VELLUMAR_TEST_CUPS="127.0.0.1:$CUPS_TEST_PORT"
      echo "CUPS test scheduler on $VELLUMAR_TEST_CUPS"
      return 0
    fi
    sleep 0.2
  done
  cat "$CUPS_TEST_DIR/log/error_log" 2>/dev/null || true
  return 1
}

cups_server_stop() {
  [ -n "${CUPS_TEST_PID:-}" ] || return 0
  kill "$CUPS_TEST_PID" 2>/dev/null || true
  wait "$CUPS_TEST_PID" 2>/dev/null || true
  rm -rf "$CUPS_TEST_DIR"
}
