#pragma once
// Builds archive bytes by hand, as the original program's framework lays them out, so tests can
// check what we write and feed in what the original wrote without going through our CArchive.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace shell_test {

class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        return u16(u & 0xFFFF).u16(u >> 16);
    }
    Bytes& f64(double v) {
        std::uint8_t raw[8];
        std::memcpy(raw, &v, 8);
        b_.insert(b_.end(), raw, raw + 8);
        return *this;
    }
    /// A wide string: FF FE FF, the length in UTF-16 units (one byte below 0xFF), the units.
    Bytes& str(const std::u16string& s) {
        u8(0xFF).u16(0xFFFE);
        u8(static_cast<std::uint8_t>(s.size()));
        for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
        return *this;
    }
    /// A collection count below 0xFFFF.
    Bytes& count(std::uint16_t n) { return u16(n); }
    /// The first object of a class: FFFF, schema, name length, ASCII name.
    Bytes& new_class(const std::string& name, std::uint16_t schema = 1) {
        u16(0xFFFF).u16(schema).u16(static_cast<std::uint16_t>(name.size()));
        b_.insert(b_.end(), name.begin(), name.end());
        return *this;
    }
    /// A later object of the class read at index `class_index`.
    Bytes& old_class(std::uint16_t class_index) { return u16(0x8000 | class_index); }
    Bytes& append(const Bytes& other) {
        b_.insert(b_.end(), other.b_.begin(), other.b_.end());
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return b_; }
    size_t size() const { return b_.size(); }

private:
    std::vector<std::uint8_t> b_;
};

}  // namespace shell_test
