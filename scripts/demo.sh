#!/usr/bin/env bash
# KestSync's main job, unattended, on a fresh sample DM installation: changes are made in the
# source library LONDON with plain statements and its queue triggers queue them, KestSync runs
# one pass as a scheduler would start it, and the changed rows of both targets are shown before
# and after, with the queue left over. Ends non-zero unless every change reached both targets and the
# queue is empty. KESTSYNC_JOBS limits the parallel build jobs (default: one per core).
# KESTSYNC_DEMO_BUILD names a folder where kestsync and kestsync-dm are built already (nothing is
# installed or built then), KESTSYNC_DEMO_DIR the folder the demo works in (build/demo): the
# tests run the demo so, to hold the README's excerpt to what it prints.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ -n ${KESTSYNC_DEMO_BUILD:-} ]]; then
  build=$KESTSYNC_DEMO_BUILD
else
  "$root/scripts/install-deps.sh"
  build="$root/build/release"
  echo "Building KestSync (release) in $build; the first build takes several minutes ..."
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTSYNC_TESTS=OFF \
    -DKESTSYNC_BENCH=OFF >/dev/null
  # The build's progress as a count, every tenth; its whole output only when it fails.
  build_log="$build/demo-build.log"
  if ! cmake --build "$build" -j "${KESTSYNC_JOBS:-$(nproc)}" | tee "$build_log" |
    awk '/^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), n, "/"); tenth = int(10 * n[1] / n[2])
           if (tenth > shown) { shown = tenth; printf "  %d%% (%d of %d steps)\n", 10 * tenth, n[1], n[2]; fflush() } }'
  then
    cat "$build_log" >&2
    exit 1
  fi
fi
dm="$build/kestsync-dm"

# Everything the demo makes lives here: the DM installation, KestSync's settings and its log.
demo=${KESTSYNC_DEMO_DIR:-$root/build/demo}
rm -rf "$demo"
export DM_HOME="$demo/dm"
export XDG_CONFIG_HOME="$demo/config"
mkdir -p "$demo/logs" "$XDG_CONFIG_HOME/KestSync"
# The operator's settings: the log in the demo folder, with Verbose Logging from the start.
# (The settings file is Qt's: its section "General" is written "%General".)
cat >"$XDG_CONFIG_HOME/KestSync/KestSync for OpenText eDOCS.ini" <<EOF
[%General]
LogFile=$demo/logs/KestSync.LOG
LogMethod=1
EOF

# A query's rows as a table; "(none)" when it finds nothing.
show() {
  local out
  out=$("$dm" sql "$DM_HOME" "$1" "$2") || {
    echo "$out" >&2
    return 1
  }
  out=$(printf '%s\n' "$out" | sed '$d')
  if [[ $(printf '%s\n' "$out" | wc -l) -le 1 ]]; then
    echo "    (none)"
    return
  fi
  # Widths count characters, not bytes: UTF-8 continuation bytes take no column.
  printf '%s\n' "$out" | LC_ALL=C awk -F'\t' '
    function width(s) { gsub(/[\200-\277]/, "", s); return length(s) }
    { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (width($i) > w[i]) w[i] = width($i) }
      if (NF > cols) cols = NF }
    END { for (r = 1; r <= NR; r++) { line = "   "
            for (i = 1; i <= cols; i++) {
              pad = ""; for (k = width(cell[r, i]); k < w[i]; k++) pad = pad " "
              line = line " " cell[r, i] pad }
            sub(/ +$/, "", line); print line } }'
}

changed_rows() {
  local lib=$1
  echo "  PEOPLE"
  show "$lib" "SELECT P.SYSTEM_ID, P.USER_ID, P.FULL_NAME, P.PRIMARY_GROUP, G.GROUP_ID AS GROUP_KEY
    FROM DOCSADM.PEOPLE P LEFT OUTER JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = P.PRIMARY_GROUP
    WHERE P.USER_ID = 'ANGUYEN'"
  echo "  GROUPS"
  show "$lib" "SELECT SYSTEM_ID, GROUP_ID, GROUP_NAME FROM DOCSADM.GROUPS
    WHERE GROUP_ID IN ('LITIGATION', 'DISPUTES') ORDER BY GROUP_ID"
  echo "  DOCUMENTTYPES"
  show "$lib" "SELECT SYSTEM_ID, TYPE_ID, DESCRIPTION, RETENTION_DAYS FROM DOCSADM.DOCUMENTTYPES
    WHERE TYPE_ID IN ('MEMO', 'BRIEF') ORDER BY TYPE_ID"
  echo "  CLIENT"
  show "$lib" "SELECT SYSTEM_ID, CLIENT_ID, CLIENT_NAME FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C004'"
  echo "  MATTER"
  show "$lib" "SELECT M.SYSTEM_ID, M.MATTER_ID, M.MATTER_NAME, M.CLIENT_ID, C.CLIENT_ID AS CLIENT_KEY
    FROM DOCSADM.MATTER M, DOCSADM.CLIENT C WHERE C.SYSTEM_ID = M.CLIENT_ID AND C.CLIENT_ID = 'C004'"
}

queue() {
  show LONDON "SELECT TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY,
    RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING ORDER BY TARGET_LIBRARY, TABLE_NAME, SID"
}

echo
"$dm" create-sample "$DM_HOME" --with-queue
echo
"$dm" sample-changes "$DM_HOME"
echo
echo "== LONDON (the source) after the changes"
changed_rows LONDON
for target in NEWYORK SYDNEY; do
  echo
  echo "== $target before the run"
  changed_rows "$target"
done
echo
echo "== The queue LONDON's triggers wrote, before the run"
queue

echo
echo "== kestsync /S=LONDON /T=NEWYORK /T=SYDNEY /G /X /V"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
set +e
(cd "$demo" && "$build/kestsync" /S=LONDON /T=NEWYORK /T=SYDNEY /G /X /V 2>"$demo/kestsync.err")
status=$?
set -e
echo "kestsync ended with status $status; from its log ($demo/logs):"
cat "$demo"/logs/KestSync_*.LOG | tr -d '\r' |
  grep -E 'initiating startup|^Table .* processed from|^Results: [0-9]+ row|^(Error|Warning):|Ended on' |
  sed 's/^/    /'

for target in NEWYORK SYDNEY; do
  echo
  echo "== $target after the run"
  changed_rows "$target"
done
echo
echo "== The queue in LONDON after the run"
queue

# The demo succeeds only when every change is visible in both targets and nothing is queued.
value() { "$dm" sql "$DM_HOME" "$1" "$2" | sed -n 2p; }
missing=()
for target in NEWYORK SYDNEY; do
  while IFS='|' read -r what sql; do
    [[ $(value "$target" "$sql") == 1 ]] || missing+=("$target: $what")
  done <<'EOF'
new person ANGUYEN|SELECT COUNT(*) FROM DOCSADM.PEOPLE P, DOCSADM.GROUPS G WHERE P.USER_ID = 'ANGUYEN' AND G.SYSTEM_ID = P.PRIMARY_GROUP AND G.GROUP_ID = 'DOCS_USERS'
group DISPUTES|SELECT COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_ID = 'DISPUTES' AND GROUP_NAME = 'Disputes & Litigation'
no group LITIGATION|SELECT 1 - COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_ID = 'LITIGATION'
changed MEMO|SELECT COUNT(*) FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'MEMO' AND DESCRIPTION = 'Internal memorandum' AND RETENTION_DAYS = 1095
new BRIEF|SELECT COUNT(*) FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'BRIEF'
new client C004|SELECT COUNT(*) FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C004'
new matter of C004|SELECT COUNT(*) FROM DOCSADM.MATTER M, DOCSADM.CLIENT C WHERE C.SYSTEM_ID = M.CLIENT_ID AND C.CLIENT_ID = 'C004' AND M.MATTER_ID = 'M001'
EOF
done
left=$(value LONDON "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING")
echo
if [[ $status -ne 0 || ${#missing[@]} -gt 0 || $left != 0 ]]; then
  echo "Demo FAILED: kestsync status $status, $left queue row(s) left${missing[*]:+, missing: ${missing[*]}}"
  [[ -s "$demo/kestsync.err" ]] && cat "$demo/kestsync.err"
  exit 1
fi
echo "Demo finished: every change is in NEWYORK and SYDNEY, and the queue is empty."
