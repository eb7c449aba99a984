# Sourced first by the shell end-to-end tests, which run the real programs:
#     . "$(dirname "$0")/../support/e2e_prologue.sh"
# It gives each test a scratch folder, $work, with a private runtime folder
# ($XDG_RUNTIME_DIR, where the instance lock lies) and the copy of the program
# under test in $work/app; on any exit the processes it left in $pid and $pids
# are killed and the folder removed.
#
# A test that needs a virtual display or a session bus of its own sets, before
# it sources this, e2e_wrapper to the command that provides them and e2e_tools
# to what that takes: it is then run again, once, inside the wrapper with the
# same arguments, or skipped (status 77) where one of the tools is missing.

if [ -n "${e2e_wrapper:-}" ] && [ -z "${ORVALLE_E2E_WITHIN:-}" ]; then
    for e2e_tool in ${e2e_tools:-}; do
        if ! command -v "$e2e_tool" >/dev/null 2>&1; then
            echo "skipped: $e2e_tool is not installed"
            exit 77
        fi
    done
    ORVALLE_E2E_WITHIN=1 exec $e2e_wrapper sh "$0" "$@"
fi

fail() {
    echo "FAIL: $*"
    exit 1
}

# e2e_copy_program <program>: the program as $work/app/orvalle, in a folder of
# its own, so that what it writes beside itself is the test's to see.
e2e_copy_program() {
    mkdir -p "$work/app"
    cp "$1" "$work/app/orvalle"
}

work=$(mktemp -d)
pid=""
pids=""
e2e_cleanup() {
    for e2e_pid in $pid $pids; do
        kill -9 "$e2e_pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap e2e_cleanup EXIT

mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
