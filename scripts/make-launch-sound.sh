#!/bin/sh
# Makes resources/launch.m4a, the launch film's sound: a soft swell while the
# mark draws, a bell note as each tile reaches it (2.4, 2.7, 3.0 and 3.3 s) and
# a closing chord under the word, all from decaying sine partials.
set -eu
out="${1:-$(dirname "$0")/../resources/launch.m4a}"
bell() { # start frequency level
  echo "gt(t,$1)*$3*(sin(2*PI*$2*(t-$1))+0.35*sin(2*PI*$2*2.76*(t-$1))*exp(-6*(t-$1)))*exp(-3.2*(t-$1))"
}
swell="0.06*sin(2*PI*130.81*t)*sin(PI*min(t/1.6,1))*exp(-0.9*max(t-1.6,0))"
chord="gt(t,3.5)*0.09*(sin(2*PI*261.63*(t-3.5))+sin(2*PI*392*(t-3.5))+0.7*sin(2*PI*523.25*(t-3.5)))*(1-exp(-12*(t-3.5)))*exp(-1.6*(t-3.5))"
left="$swell+$(bell 2.4 523.25 0.16)+$(bell 2.7 659.25 0.14)+$(bell 3.0 783.99 0.13)+$(bell 3.3 1046.5 0.12)+$chord"
right="$swell+$(bell 2.41 523.25 0.15)+$(bell 2.71 659.25 0.15)+$(bell 3.01 783.99 0.12)+$(bell 3.31 1046.5 0.13)+$chord"
# Commas inside a filter argument are escaped.
left=$(printf '%s' "$left" | sed 's/,/\\,/g')
right=$(printf '%s' "$right" | sed 's/,/\\,/g')
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=exprs=$left|$right:s=48000:d=5.2" \
  -af "afade=t=out:st=4.7:d=0.5" -c:a aac -b:a 128k -ar 48000 -ac 2 "$out"
