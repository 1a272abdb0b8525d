#pragma once
// Proxy entity graphics: what a custom entity draws, saved beside its own data so that programs
// without its class can show it. Little-endian binary, filed in DXF as a byte count (group 92, or
// 160 from R2013) followed by group 310 chunks of hex, in the entity's AcDbEntity subclass data.
//
//   offset  size  meaning
//   0       4     size of the whole graphics in bytes
//   4       4     number of records
//   8       ...   records: 4 bytes record size (with these 8 bytes), 4 bytes type, the type's data
//
//   type                data (RL 32-bit integer, RD double, 3RD three doubles)
//   1  extents          3RD lowest corner, 3RD highest corner
//   2  circle           3RD centre, RD radius, 3RD normal
//   4  circular arc     3RD centre, RD radius, 3RD normal, 3RD start direction, RD sweep (radians,
//                       counter-clockwise about the normal), RL arc type (0 simple)
//   6  polyline         RL n, n x 3RD
//   7  polygon          RL n, n x 3RD (closed; filled when the fill attribute is on)
//   9  shell            RL vertex count, vertices 3RD, RL face list size, face list RL (a count, then
//                       that many vertex indexes; a negative count is a hole of the face before),
//                       RL edge, face and vertex trait flags (0: none follow)
//   14 colour           RL ACI index (0 ByBlock, 256 ByLayer)
//   16 layer            RL index of the layer in the LAYER table as written
//   18 line type        RL index of the line type in the LTYPE table as written
//   20 fill             RL 1 on, 0 off
//   22 true colour      RL 0xC2RRGGBB
//   36 unicode text     3RD start of the baseline, 3RD normal, 3RD direction, RD height, RD width
//                       factor, RD obliquing angle (radians), text in UTF-16LE ended by a 0 unit and
//                       padded with zeros to a multiple of 4 bytes
#include "platform/host/dbfiler.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace platform::host {

struct GiPrimitive;

/// Where layers and line types stand in their tables as written (graphics name them by index).
/// Keys are upper case.
struct ProxyGraphicsTables {
    std::map<std::wstring, std::int32_t> layers, linetypes;
};

/// The graphics of `prims` (world coordinates, as a GiRecorder gives them). Colour, layer and line
/// type are set before each primitive whose traits differ from the one before; filled polygons are
/// bracketed by fill on and off. Names missing from `tables` leave the reader's current one.
std::vector<std::uint8_t> encode_proxy_graphics(const std::vector<GiPrimitive>& prims,
                                                const ProxyGraphicsTables& tables);

/// True when `bytes` is a graphics record list this format describes: the header's size is the
/// length and every record lies inside it with a size of at least 8 bytes.
bool proxy_graphics_well_formed(std::span<const std::uint8_t> bytes);

/// Appends group `count_code` with the byte count and the bytes as group 310 hex chunks of at most
/// 127 bytes, the line length readers accept. Nothing for empty graphics.
void append_proxy_graphics_tags(std::vector<DxfTag>& out, std::span<const std::uint8_t> bytes, int count_code);

/// Appends the bytes of one group 310 hex value to `out`; false (and `out` unchanged) when the
/// value is not an even number of hex digits.
bool append_hex_chunk(std::vector<std::uint8_t>& out, const std::string& hex);

}  // namespace platform::host
