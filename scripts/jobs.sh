# Sourced by the scripts that build or test: how many jobs run side by side. DAVA_JOBS, when set
# to a whole number of at least 1, chooses it (on a shared or small machine, say); otherwise
# every core counts (nproc).
if [ -n "${DAVA_JOBS:-}" ]; then
  if ! [[ $DAVA_JOBS =~ ^[1-9][0-9]*$ ]]; then
    echo "$(basename "$0"): DAVA_JOBS must be a whole number of at least 1, not '$DAVA_JOBS'" >&2
    exit 2
  fi
  jobs=$DAVA_JOBS
else
  jobs=$(nproc)
fi
