# Sourced by run.sh and run-sim.sh: from here on the shell's standard error
# (and so the station's, started after it) is appended to
# SkyholdMessages.txt in the working folder, behind a line with the start
# time, and still shown on the terminal, so that an operator can send the
# station's messages with a report.
keep_station_messages() {
  local file="$1/SkyholdMessages.txt"
  printf '=== station started %s ===\n' "$(date -u '+%Y-%m-%d %H:%M:%S UTC')" >>"$file"
  exec 2> >(tee -a "$file" >&2)
}
