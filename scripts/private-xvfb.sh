# Sourced by the run scripts: starts an Xvfb of the script's own and points DISPLAY
# (and TELLUVANE_XVFB_DIR, for the test binaries) at it. The server is stopped by
# stop_private_xvfb, which the EXIT trap set here calls; a script with more to clean
# up sets its own trap and calls it from there. llvmpipe offers OpenGL 4.5; the
# override makes it offer the 4.6 core context the viewer asks for.
xvfb_script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/xvfb.sh

stop_private_xvfb() {
    if [[ -n ${xvfb_dir:-} ]]; then
        "$xvfb_script" stop "$xvfb_dir"
        rm -rf "$xvfb_dir"
        xvfb_dir=
    fi
}

start_private_xvfb() {
    xvfb_dir=$(mktemp -d)
    trap stop_private_xvfb EXIT
    "$xvfb_script" start "$xvfb_dir"
    DISPLAY=$(cat "$xvfb_dir/display")
    export DISPLAY TELLUVANE_XVFB_DIR=$xvfb_dir
    export MESA_GL_VERSION_OVERRIDE=4.6 MESA_GLSL_VERSION_OVERRIDE=460
    # A desktop session's own runtime directory is kept; without one, xvfb.sh's.
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$xvfb_dir/runtime}
}
