#!/usr/bin/env bash
# Surface sunlight as a user runs it: cadhost's TSunSurface in building-surface mode (Beijing,
# 冬至 09:00 to 15:00 at ten minutes, triangles of at most 4 m, grid and numbers drawn) on one body
# alone: a 12 x 12 m square slab 30 m high, a CIRCLE slab of radius 6 m 30 m high and a CIRCLE
# tower of radius 12 m 80 m high. Prints each run's seconds and the round slab's over the square's.
#   bench/insolar_round_surface.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work" <<'PY'
import sys, ezdxf
for name, add in (("square", lambda m: m.add_lwpolyline([(0, 0), (12000, 0), (12000, 12000), (0, 12000)], close=True,
                                                       dxfattribs={"layer": "SUN_BUILD", "thickness": 30000})),
                  ("round", lambda m: m.add_circle((0, 0), 6000, dxfattribs={"layer": "SUN_BUILD", "thickness": 30000})),
                  ("tower", lambda m: m.add_circle((0, 0), 12000, dxfattribs={"layer": "SUN_BUILD", "thickness": 80000}))):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4
    doc.layers.add("SUN_BUILD")
    add(doc.modelspace())
    doc.saveas("%s/%s.dxf" % (sys.argv[1], name))
PY
cat > "$work/run.scr" <<'SCR'
TSunSurface
@日照标准=国家标准
@当前地点=北京
@节气=冬至
@开始=0900
@结束=1500
@计算精度=10
@1016=1,2,3
@小时
@网格大小=4000
@显示网格=1
@显示数字=1
@手动指定网格输出位置=0
@建筑表面分析=1
@OK
ALL

ALL

SCR
declare -A took
for name in square round tower; do
    start=$(date +%s.%N)
    (cd "$work" && XDG_CONFIG_HOME="$work/config" CADHOST_SUPPORT_DIR="$top/support" "$build/bin/cadhost" --load insolar \
        "$name.dxf" --script run.scr --out "$name-out.dxf" >/dev/null)
    took[$name]=$(echo "$(date +%s.%N) - $start" | bc)
    printf '%-7s %8.2f s\n' "$name" "${took[$name]}"
done
printf 'round slab / square slab: %.1f\n' "$(echo "${took[round]} / ${took[square]}" | bc -l)"
