// Small builders shared by the self-tests.
#ifndef VEXOTEST_SELFTEST_SUPPORT_HPP
#define VEXOTEST_SELFTEST_SUPPORT_HPP

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <half.hpp>
#include <vexo.h>

#include "framework/status_param.hpp"

namespace selftest {

// One region in the XYWH view.
inline VexotROI xywh(int x, int y, int w, int h) {
    VexotROI r{};
    r.xywhROI.xy = {x, y};
    r.xywhROI.roiWidth = w;
    r.xywhROI.roiHeight = h;
    return r;
}

// One region in the LTRB view, the bottom-right corner inclusive.
inline VexotROI ltrb(int lx, int ly, int rx, int ry) {
    VexotROI r{};
    r.ltrbROI.lt = {lx, ly};
    r.ltrbROI.rb = {rx, ry};
    return r;
}

// The binary16 pattern of a half, read through its storage.
inline std::uint16_t bits_of(half_float::half h) {
    std::uint16_t b;
    std::memcpy(&b, &h, sizeof b);
    return b;
}

// Runs `fn` and returns the message of the `Error` it throws ("<no exception>" when it
// throws none, "<other exception>" for another kind).
template <class Error, class Fn>
std::string exception_text(Fn fn) {
    try {
        fn();
    } catch (const Error& e) {
        return e.what();
    } catch (...) {
        return "<other exception>";
    }
    return "<no exception>";
}

template <class Fn>
std::string runtime_error_of(Fn fn) {
    return exception_text<std::runtime_error>(fn);
}

}  // namespace selftest

#endif
