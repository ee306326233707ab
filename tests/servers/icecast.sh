#!/usr/bin/env bash
# A real Icecast2 on 127.0.0.1, fed by the ffmpeg command line, for the integration tests and the
# benchmark.
#   tests/servers/icecast.sh start RUNDIR [FIXTURES_DIR]
#   tests/servers/icecast.sh stop RUNDIR
# start: picks a free port, feeds /live.mp3 (the 128 kbit/s music fixture, looped in real time),
# changes its StreamTitle every 2 s through the admin metadata URL, then prints
#   URL http://127.0.0.1:<port>/live.mp3
# and records the PIDs it started in RUNDIR/pids; stop ends exactly those. Without FIXTURES_DIR
# (or QV_FIXTURES_DIR) the fixtures are made into RUNDIR/fixtures first.
# Exits with 77 (the test runners' "skipped") when icecast2 or ffmpeg is not installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_password=qv-source
admin_password=qv-admin
title_changes=1800 # 2 s apart: the updater ends by itself after an hour

usage() {
  echo "usage: $0 start RUNDIR [FIXTURES_DIR] | stop RUNDIR" >&2
  exit 2
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# background NAME COMMAND...: starts it with its output in RUNDIR/NAME.log and records its PID.
background() {
  local name=$1
  shift
  "$@" </dev/null >"$run/$name.log" 2>&1 &
  echo "$! $name" >>"$run/pids"
}

wait_for_mount() { # bounded: 10 s, or until Icecast has exited
  local port=$1 pid
  pid=$(awk '$2 == "icecast" { print $1 }' "$run/pids")
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 1
    if curl -s -m 1 "http://127.0.0.1:$port/status-json.xsl" 2>/dev/null | grep -q '"listenurl":"[^"]*/live.mp3"'; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

write_config() { # write_config PORT
  # Icecast refuses to run as root; as root it drops to nobody right after binding its port, so
  # nothing it opens later may depend on root's rights: it logs to stderr, which we redirect.
  local security="<chroot>0</chroot>"
  if [ "$(id -u)" -eq 0 ]; then
    security="$security<changeowner><user>nobody</user><group>$(id -gn nobody)</group></changeowner>"
  fi
  cat >"$run/icecast.xml" <<XML
<icecast>
  <location>loopback</location><admin>tests@localhost</admin>
  <limits><clients>20</clients><sources>2</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout><source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>65535</burst-size></limits>
  <authentication><source-password>$source_password</source-password><relay-password>$source_password</relay-password>
    <admin-user>admin</admin-user><admin-password>$admin_password</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$1</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>/tmp</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>-</accesslog><errorlog>-</errorlog><loglevel>2</loglevel></logging>
  <security>$security</security>
</icecast>
XML
}

start() {
  for tool in icecast2 ffmpeg curl python3; do
    if ! command -v "$tool" >/dev/null; then
      echo "icecast.sh: skipped: $tool is not installed (scripts/install-deps.sh installs it)" >&2
      exit 77
    fi
  done
  mkdir -p "$run"
  if [ -s "$run/pids" ]; then
    echo "icecast.sh: $run/pids exists: stop that Icecast first" >&2
    exit 1
  fi
  local fixtures=${1:-${QV_FIXTURES_DIR:-}}
  [ -z "$fixtures" ] || fixtures=$(realpath -m "$fixtures")
  if [ -z "$fixtures" ]; then
    fixtures=$run/fixtures
    [ -s "$fixtures/music.mp3" ] || "$here/../fixtures/make-fixtures.sh" "$fixtures" >&2
  fi
  [ -s "$fixtures/music.mp3" ] || { echo "icecast.sh: no music.mp3 in $fixtures" >&2; exit 1; }
  : >"$run/pids"

  # Another program may take the port between the look-up and Icecast's bind, and now and then
  # Icecast 2.4 dies of a segmentation fault while it starts: try a few times, each with a new
  # port, until it answers and the ffmpeg source has its mount.
  local port= attempt
  for attempt in 1 2 3; do
    port=$(free_port)
    write_config "$port"
    background icecast icecast2 -c "$run/icecast.xml"
    if wait_for_port "$port"; then
      background source ffmpeg -nostdin -v error -re -stream_loop -1 -i "$fixtures/music.mp3" -c copy -f mp3 \
        -content_type audio/mpeg -ice_name "Icecast Test Radio" -ice_genre "Test" \
        -ice_description "Local Icecast test stream" -ice_url "http://127.0.0.1/" -ice_public 0 \
        "icecast://source:$source_password@127.0.0.1:$port/live.mp3"
      if wait_for_mount "$port"; then
        break
      fi
      echo "icecast.sh: attempt $attempt: the ffmpeg source did not connect; its log:" >&2
      cat "$run/source.log" >&2
    else
      echo "icecast.sh: attempt $attempt: Icecast did not start; its log:" >&2
      cat "$run/icecast.log" >&2
    fi
    stop_recorded
    : >"$run/pids"
    port=
  done
  if [ -z "$port" ]; then
    echo "icecast.sh: no Icecast with its source after three attempts" >&2
    exit 1
  fi

  # The first title is set before the URL is announced, so a listener always finds one.
  local admin="http://127.0.0.1:$port/admin/metadata?mount=/live.mp3&mode=updinfo&song="
  curl -s -m 3 -o /dev/null -u "admin:$admin_password" "${admin}Icecast+Artist+-+Track+0"
  background titles bash -c 'trap "kill \$pause 2>/dev/null; exit 0" TERM
    for i in $(seq 1 '"$title_changes"'); do
      sleep 2 & pause=$!; wait $pause
      curl -s -m 3 -o /dev/null -u "admin:'"$admin_password"'" "'"$admin"'Icecast+Artist+-+Track+$i"
    done'

  echo "http://127.0.0.1:$port/live.mp3" >"$run/url"
  echo "URL http://127.0.0.1:$port/live.mp3"
}

wait_for_port() { # bounded: 10 s, or until Icecast has exited
  local port=$1 pid
  pid=$(awk '$2 == "icecast" { print $1 }' "$run/pids")
  for _ in $(seq 1 50); do
    curl -s -m 1 -o /dev/null "http://127.0.0.1:$port/status-json.xsl" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Ends exactly the processes this script recorded, newest first.
stop_recorded() {
  [ -s "$run/pids" ] || return 0
  local pid name
  while read -r pid name; do
    kill "$pid" 2>/dev/null || true
  done < <(tac "$run/pids")
  for _ in $(seq 1 30); do
    local alive=0
    while read -r pid name; do
      kill -0 "$pid" 2>/dev/null && alive=1
    done <"$run/pids"
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  while read -r pid name; do
    kill -9 "$pid" 2>/dev/null || true
  done <"$run/pids"
  rm -f "$run/pids"
}

[ $# -ge 2 ] || usage
command=$1
run=$(realpath -m "$2")
shift 2
case "$command" in
  start) start "$@" ;;
  stop) stop_recorded ;;
  *) usage ;;
esac
