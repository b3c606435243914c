# Sourced by the Windows tests' scripts.
# wait_for SECONDS COMMAND...: waits up to SECONDS for COMMAND to succeed, trying every second (a try is
# often a curl and a python3, or a scan of the processes: twice a second cost the test run more processor
# time than the half second it could gain); its status is the last try's.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq 1 "$seconds"); do
    "$@" && return 0
    sleep 1
  done
  "$@"
}
