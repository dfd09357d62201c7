#!/usr/bin/env bash
# Starts Vellumar on the demo clinic kept under the user's data folder. The
# first run prepares it: a configuration whose databases and folders all lie
# in that folder, the two databases, and the clinic with its users, exams,
# images and interface pictures. The passwords generated for the demo's users
# are printed then, once. Later runs only start the program.
set -euo pipefail

BIN_DIR="${1:?usage: scripts/run-demo.sh BIN_DIR}"
ADMIN="$BIN_DIR/vellumar-admin"
DEMO_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/Vellumar/demo"
CONFIG="$DEMO_DIR/vellumar.ini"
READY="$DEMO_DIR/.demo-pronta"

if [ ! -e "$READY" ]; then
  echo "Preparing the demo clinic in $DEMO_DIR"
  "$ADMIN" demo-config "$DEMO_DIR"
  "$ADMIN" init-db --config "$CONFIG"
  status=0
  "$ADMIN" seed-demo --config "$CONFIG" || status=$?
  if [ "$status" -eq 3 ]; then
    # Seeded by an earlier run that stopped before it could note it; its
    # passwords were printed then.
    echo "The demo clinic was already there."
  elif [ "$status" -ne 0 ]; then
    exit "$status"
  fi
  touch "$READY"
  echo
fi

exec "$BIN_DIR/vellumar" --config "$CONFIG"
