# Sourced by the Windows tests' scripts.
# wait_for SECONDS COMMAND...: waits up to SECONDS for COMMAND to succeed, trying every half second; its
# status is the last try's.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq 1 "$((seconds * 2))"); do
    "$@" && return 0
    sleep 0.5
  done
  "$@"
}
