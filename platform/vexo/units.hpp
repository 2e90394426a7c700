// The four element types of the image operations and their unit intensity
// scale, shared by the operation families.
#ifndef VEXO_UNITS_HPP
#define VEXO_UNITS_HPP

#include "internal.hpp"

#include <cstring>

namespace vexo_impl {

// U8, I8, F16 and F32.
inline bool image_type(VexotDataType t) {
    return t == VexotDataType::U8 || t == VexotDataType::I8 || t == VexotDataType::F16 ||
           t == VexotDataType::F32;
}

inline bool is_float_type(VexotDataType t) { return t == VexotDataType::F16 || t == VexotDataType::F32; }

inline double clamp_to(double v, double lo, double hi) { return v < lo ? lo : (hi < v ? hi : v); }

inline double clamp_unit(double v) { return clamp_to(v, 0.0, 1.0); }

// Stored value to the unit scale: U8 v/255, I8 (v+128)/255, floats as stored.
inline double unit_of(double v, VexotDataType t) {
    if (t == VexotDataType::U8) return v / 255.0;
    if (t == VexotDataType::I8) return (v + 128.0) / 255.0;
    return v;
}

// The stored value of black: -128 for I8, 0 otherwise.
inline double black_of(VexotDataType t) { return t == VexotDataType::I8 ? -128.0 : 0.0; }

// Stores a computed stored-unit value: floats clamped to [0, 1], integers
// rounded and saturated.
inline void store_clamped(void* base, VexotDataType t, size_t index, double v) {
    if (is_float_type(t)) v = clamp_unit(v);
    store_round_sat(base, t, index, v);
}

// A stored element of `bytes` bytes copied as it is (the element types' own
// sizes as fixed-size copies, which compile to a plain load and store).
inline void copy_element(unsigned char* dst, size_t di, const unsigned char* src, size_t si, size_t bytes) {
    unsigned char* to = dst + di * bytes;
    const unsigned char* from = src + si * bytes;
    switch (bytes) {
    case 1: *to = *from; return;
    case 2: std::memcpy(to, from, 2); return;
    case 4: std::memcpy(to, from, 4); return;
    default: std::memcpy(to, from, bytes); return;
    }
}

}  // namespace vexo_impl

#endif
