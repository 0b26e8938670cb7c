#!/usr/bin/env bash
# Makes docs/images/trace-bring-up.png: `vynhw info` on the simulated
# terminal with a line trace, shown by GTKWave on a virtual display (xvfb).
# Run by hand when the trace changes; the picture is committed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'sim.trace = %s/bring-up.vcd\n' "$work" >"$work/settings.ini"
VYNHW_SETTINGS="$work/settings.ini" build/release/tools/vynhw/vynhw info >/dev/null

printf 'hide_sst 1\nsplash_disable 1\ninitial_window_x 1400\ninitial_window_y 560\n' >"$work/gtkwaverc"
cat >"$work/picture.tcl" <<TCL
gtkwave::addSignalsFromList [list terminal.engine_power terminal.engine_line_a \
  terminal.engine_line_b terminal.trigger terminal.rts terminal.cts terminal.txd terminal.rxd \
  terminal.engine_mode terminal.register_write]
gtkwave::/Time/Zoom/Zoom_Full
gtkwave::/File/Grab_To_File $PWD/docs/images/trace-bring-up.png
gtkwave::/File/Quit
TCL
xvfb-run -a -s "-screen 0 1400x600x24" \
  gtkwave -r "$work/gtkwaverc" -S "$work/picture.tcl" "$work/bring-up.vcd" >/dev/null 2>&1
echo "wrote docs/images/trace-bring-up.png"
