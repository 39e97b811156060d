# Sourced by check scripts that run named steps and close with the plain summary line that
# scripts/test.sh counts ("N passed, N failed").
passed=0
failed=0

# step NAME COMMAND...: runs COMMAND as the step NAME and counts how it went; later steps still run.
step() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
    echo "== $name: passed"
  else
    failed=$((failed + 1))
    echo "== $name: FAILED"
  fi
}

# finish_steps: prints the summary and fails when a step did.
finish_steps() {
  echo "$passed passed, $failed failed"
  [ $failed = 0 ]
}
