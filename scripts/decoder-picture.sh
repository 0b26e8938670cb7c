#!/usr/bin/env bash
# Makes docs/images/decoder-bring-up.png and docs/images/decoder-read.png:
# `vynhw read` of the demo's first barcode on the simulated terminal with a
# line trace, two stretches of it (the speed change of the bring-up, and the
# read's decode packet with its acknowledgement) decoded by the project's
# protocol decoders in PulseView on a virtual display (xvfb).
# Needs pulseview, xvfb and imagemagick (apt-get install pulseview xvfb
# imagemagick). Run by hand when the decoders change; the pictures are
# committed.
set -euo pipefail
cd "$(dirname "$0")/.."

for program in pulseview xvfb-run import xwininfo; do
  command -v "$program" >/dev/null ||
    { echo "decoder-picture: $program is missing: apt-get install pulseview xvfb imagemagick" >&2; exit 2; }
done
scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vynhw=build/release/tools/vynhw/vynhw
"$vynhw" read --count 1 --trace "$work/run.vcd" >/dev/null
"$vynhw" trace "$work/run.vcd" >"$work/timeline.txt"

# The time of the first timeline line after one matching $1 that matches $2, in ms.
at() { awk -v after="$1" -v line="$2" '$0 ~ after {f = 1} f && $0 ~ line {print $1; exit}' "$work/timeline.txt"; }

width=1600 height=900
# The trace cut to FROM..TO ms, starting with the lines' levels at FROM,
# with the lines the decoders read only.
crop() {
  python3 - "$work/run.vcd" "$1" "$2" "$3" <<'PY'
import sys
source, target, first, last = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
first, last = round(first * 1e4), round(last * 1e4)  # ms to the trace's 100 ns units
shown = ('rts', 'cts', 'txd_9600', 'rxd_9600', 'txd_115200', 'rxd_115200')
levels, started, dropped = {}, False, set()
with open(source) as trace, open(target, 'w') as out:
    for line in trace:
        words = line.split()
        if words[0] == '$var' and words[4] not in shown:
            dropped.add(words[3])
            continue
        out.write(line)
        if line.startswith('$enddefinitions'):
            break
    for line in trace:
        if line[0] in '01' and line[1:-1] in dropped:
            continue
        if line[0] == '#':
            now = int(line[1:])
            if now > last:
                break
            if now >= first and not started:
                out.write('#%d\n' % first)
                out.writelines(levels.values())
                started = True
            if now > first:
                out.write(line)
        elif started:
            out.write(line)
        elif line[0] in '01':
            levels[line[1:]] = line
    out.write('#%d\n' % last)
PY
}

# An integer option as PulseView's setup file holds it: the bytes of a
# 64-bit GVariant, least significant first, in a QSettings byte array.
int64_option() {
  local i bytes=''
  for i in 0 1 2 3 4 5 6 7; do bytes+=$(printf '\\x%02x' $((($1 >> (8 * i)) & 255))); done
  printf '@ByteArray(%s)' "$bytes"
}

# speed_stack INDEX BAUD: a UART decoder (hidden) on the copies of the
# lines for BAUD, with vynhw stacked on it.
speed_stack() {
  cat <<PVS

[decode_signal$1]
name=$2 bit/s
decoders=2
decoder0\\id=uart
decoder0\\visible=false
decoder0\\options=1
decoder0\\option0\\name=baudrate
decoder0\\option0\\type=x
decoder0\\option0\\value=$(int64_option "$2")
decoder1\\id=vynhw
channels=2
channel0\\assigned_signal_name=rxd_$2
channel1\\assigned_signal_name=txd_$2
PVS
}

# A PulseView setup: a stack for each speed, the handshake decoder on RTS
# and CTS, and the view's scale in seconds a pixel.
setup() {
  printf '[General]\ndecode_signals=3\nviews=1\n\n[view0]\nscale=%s\n' "$1"
  speed_stack 0 9600
  speed_stack 1 115200
  cat <<PVS

[decode_signal2]
name=Handshake
decoders=1
decoder0\\id=vynhw_handshake
decoder0\\options=0
channels=2
channel0\\assigned_signal_name=rts
channel1\\assigned_signal_name=cts
PVS
}

# picture NAME FROM TO: the stretch FROM..TO ms as docs/images/NAME.png.
picture() {
  local name=$1 from=$2 to=$3
  crop "$work/$name.vcd" "$from" "$to"
  setup "$(awk -v a="$from" -v b="$to" -v w="$width" 'BEGIN {print (b - a) / 1000 / (w - 130)}')" \
    >"$work/$name.pvs"
  rm -rf "$work/home"
  mkdir -p "$work/home/.config/sigrok"
  printf '[General]\nView_ShowSamplingPoints=false\nView_ZoomToFitAfterAcq=false\n' \
    >"$work/home/.config/sigrok/PulseView.conf"
  cat >"$work/show.sh" <<SH
#!/usr/bin/env bash
pulseview -c -geometry ${width}x$height+0+0 -I vcd -i "$work/$name.vcd" -s "$work/$name.pvs" \
  >"$work/pulseview.log" 2>&1 &
pulseview=\$!
for _ in \$(seq 100); do
  xwininfo -root -tree | grep -q '"$name.vcd - PulseView"' && break
  sleep 0.1
done
sleep 4  # the decoders run in the background
import -window root "$PWD/docs/images/$name.png"
kill \$pulseview
SH
  chmod +x "$work/show.sh"
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    SIGROKDECODE_DIR=$PWD/build/release/tools/sigrok/decoders \
    xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$work/show.sh"
  echo "wrote docs/images/$name.png"
}

speed_command=$(at . 'TXD 9600 +parameter send')
revision=$(at . 'RXD 115200 revision ')
decode=$(at . 'RXD 115200 decode data')
acknowledged=$(at 'RXD 115200 decode data' 'rts falls')
picture decoder-bring-up "$(awk -v t="$speed_command" 'BEGIN {print t - 1.5}')" \
  "$(awk -v t="$revision" 'BEGIN {print t + 2.5}')"
picture decoder-read "$(awk -v t="$decode" 'BEGIN {print t - 0.2}')" \
  "$(awk -v t="$acknowledged" 'BEGIN {print t + 0.3}')"
