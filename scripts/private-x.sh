# Sourced: start_private_x SIZE [XVFB_OPTION...] starts an Xvfb of SIZE (1024x768) on a display
# that the server picks itself, so that two runs at once never meet, and waits until it answers
# there. It sets and exports DISPLAY, and sets xvfb to the server's process id.
start_private_x() {
    private_x_size=$1
    shift
    private_x_number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${private_x_size}x24" -nolisten tcp "$@" \
        3>"$private_x_number" >/dev/null 2>&1 &
    xvfb=$!
    # Up to half a minute: on a machine busy with builds, the server is slow to come up.
    for _ in $(seq 300); do
        grep -q '^[0-9][0-9]*$' "$private_x_number" && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$private_x_number")"
    rm -f "$private_x_number"
    export DISPLAY
    private_x_info=$(xdpyinfo -display "$DISPLAY" 2>/dev/null) || private_x_info=""
    case $private_x_info in
    *"dimensions:"*" $private_x_size pixels"*) ;;
    *)
        echo "Xvfb did not start, or does not answer on ${DISPLAY}" >&2
        return 1
        ;;
    esac
}
