# Sourced by run.sh and run-sim.sh: from here on the shell's standard error
# (and so the station's, started after it) is appended to
# SkyholdMessages.txt in the working folder, behind a line with the start
# time, and still shown on the terminal, so that an operator can send the
# station's messages with a report.
#
# The file stays small enough to send: when it has grown beyond
# SKYHOLD_MESSAGES_MAX_BYTES (default 2 MiB) at a start, only its newest
# half is kept, from the first whole line, behind a line that says so. The
# station itself bounds what one session writes.
keep_station_messages() {
  local file="$1/SkyholdMessages.txt"
  local max="${SKYHOLD_MESSAGES_MAX_BYTES:-2097152}"
  local size
  size="$(stat -c %s "$file" 2>/dev/null || echo 0)"
  if [ "$size" -gt "$max" ]; then
    local kept="$file.kept.$$"
    {
      printf '=== older messages removed %s ===\n' "$(date -u '+%Y-%m-%d %H:%M:%S UTC')"
      tail -c "$((max / 2))" "$file" | tail -n +2
    } >"$kept" && mv -f "$kept" "$file" || rm -f "$kept"
  fi
  printf '=== station started %s ===\n' "$(date -u '+%Y-%m-%d %H:%M:%S UTC')" >>"$file"
  exec 2> >(tee -a "$file" >&2)
}
