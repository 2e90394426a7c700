// Machinery shared by the erase and mixing, noise and weather operations: the
// store from the unit intensity scale, their call-time checks and element
// walk, and the seeded generator of the random effects.
#ifndef VEXO_OPS_MIXING_NOISE_WEATHER_HPP
#define VEXO_OPS_MIXING_NOISE_WEATHER_HPP

#include "elementwise.hpp"
#include "internal.hpp"
#include "units.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vexo_impl {

// Unit value back to stored units, clamped to [0, 1] first; the store rounds
// the 8-bit types.
inline double unit_to_stored(double x, VexotDataType t) {
    x = clamp_unit(x);
    if (t == VexotDataType::U8) return x * 255.0;
    if (t == VexotDataType::I8) return x * 255.0 - 128.0;
    return x;
}

inline void store_unit(void* base, VexotDataType t, size_t index, double x) {
    store_round_sat(base, t, index, unit_to_stored(x, t));
}

// Call-time checks of a one-source region effect on the four element types.
inline VexoStatus check_effect(vexoHandle_t handle, VexoBackend backend, const void* const* srcs,
                               int nsrc, const VexotDesc* sd, const void* dst, const VexotDesc* dd,
                               const VexotROI* rois, VexotRoiType type, Handle** out, Uses& uses) {
    VexoStatus s = check_elementwise(handle, backend, srcs, nsrc, sd, dst, dd, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    if (!image_type(sd->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    return VEXO_SUCCESS;
}

// True when ok(p[n]) holds for each of the n per-image parameters: the
// call-time range check of a parameter array.
template <class T, class Ok>
bool each_image(const T* p, size_t n, Ok ok) {
    for (size_t i = 0; i < n; ++i)
        if (!ok(p[i])) return false;
    return true;
}

inline bool finite_in(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// A float parameter array of n entries: host-readable, and every value finite
// and within [lo, hi] (else VEXO_ERROR_INVALID_ARGUMENTS).
inline VexoStatus check_float_params(const Handle& h, const float* p, size_t n, float lo, float hi, Uses& uses) {
    const VexoStatus s = check_array(h, p, n, uses);
    if (s != VEXO_SUCCESS) return s;
    return each_image(p, n, [&](float v) { return finite_in(v, lo, hi); }) ? VEXO_SUCCESS
                                                                           : VEXO_ERROR_INVALID_ARGUMENTS;
}

// The element walk of an effect: for every valid image region, make(n, rect)
// is called once when the work runs and returns k(c, j, i, srcIndex, dstIndex),
// called for every channel c and region row j and column i (absolute position
// rect.x + i, rect.y + j), with the source element at its place in the image
// and the destination element at (i, j) from the destination's corner.
template <class Make>
void for_each_effect_element(const char* call, const VexotROI* rois, VexotRoiType type, const VexotDesc& sd,
                             const VexotDesc& dd, Make make) {
    for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& r) {
        auto k = make(n, r);
        for (size_t c = 0; c < sd.c; ++c)
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i)
                    k(c, j, i, img_index(sd, n, c, static_cast<size_t>(r.y + j), static_cast<size_t>(r.x + i)),
                      img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)));
    });
}

// ---- the seeded generator ----

inline std::uint64_t mix64(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A stream of numbers that depends only on the seed and the key (image,
// channel, row, column of the element, as the operation chooses).
class Rng {
public:
    Rng(std::uint32_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
        : state_(mix64(mix64(mix64(mix64(mix64(seed) ^ a) ^ b) ^ c) ^ d)) {}
    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        return mix64(state_);
    }
    // Uniform in (0, 1].
    double uniform() { return (static_cast<double>(next() >> 11) + 1.0) * 0x1.0p-53; }
    // Standard normal (Box-Muller); always finite.
    double normal() {
        const double u1 = uniform(), u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    // Uniform integer in [lo, hi].
    long long between(long long lo, long long hi) {
        return lo + static_cast<long long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

private:
    std::uint64_t state_;
};

}  // namespace vexo_impl

#endif
