// Element types: sizes, channel counts, translations to the library's
// enumerations, the storage type of each element type and the per-type
// dispatch of a generic case body.
//
// DType, Layout and their names live with the case records in
// framework/config_param.hpp, which this header includes.
#ifndef VEXOTEST_FRAMEWORK_DTYPE_HPP
#define VEXOTEST_FRAMEWORK_DTYPE_HPP

#include <cstddef>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/status_param.hpp"

namespace vexotest {

// Translation by name: the suite numbers F16 = 1, F32 = 2, the library the
// other way round. Any other value gives U8.
inline VexotDataType to_vexo_dtype(DType d) {
    switch (d) {
        case DType::U8: return VexotDataType::U8;
        case DType::F16: return VexotDataType::F16;
        case DType::F32: return VexotDataType::F32;
        case DType::I8: return VexotDataType::I8;
        case DType::I16: return VexotDataType::I16;
    }
    return VexotDataType::U8;
}

// Bytes per element; 1 for any other value.
inline std::size_t dtype_size(DType d) {
    switch (d) {
        case DType::F16:
        case DType::I16: return 2;
        case DType::F32: return 4;
        default: return 1;
    }
}

// 1 for PLN1, 3 for every other value.
inline int channels_of(Layout l) { return l == Layout::PLN1 ? 1 : 3; }

// NHWC for PKD3, NCHW for everything else.
inline VexotLayout to_vexo_layout(Layout l) {
    return l == Layout::PKD3 ? VexotLayout::NHWC : VexotLayout::NCHW;
}

// Tag naming the storage type of an element type: StorageType<D>::type.
template <DType D>
struct StorageType;

template <>
struct StorageType<DType::U8> {
    using type = unsigned char;
};
template <>
struct StorageType<DType::F16> {
    using type = half_float::half;
};
template <>
struct StorageType<DType::F32> {
    using type = float;
};
template <>
struct StorageType<DType::I8> {
    using type = signed char;
};
template <>
struct StorageType<DType::I16> {
    using type = short;
};

namespace dtype_detail {

template <DType D, class Fn>
bool dispatch_one(DType dtype, Fn& fn) {
    if (dtype != D) return false;
    fn(StorageType<D>{});
    return true;
}

}  // namespace dtype_detail

// Calls fn(StorageType<D>{}) once for the first listed D equal to `dtype`.
// A type that is not listed is a non-fatal failure of the running case and
// nothing is called. Every listed instantiation of fn is compiled.
//
//   dispatch_dtype<DType::U8, DType::F32>(cfg.dtype, [&](auto tag) {
//       using T = typename decltype(tag)::type;
//       ...
//   });
template <DType... Ds, class Fn>
void dispatch_dtype(DType dtype, Fn&& fn) {
    const bool matched = (dtype_detail::dispatch_one<Ds>(dtype, fn) || ...);
    if (!matched) ADD_FAILURE() << "dtype " << dtype_name(dtype) << " not handled by this test";
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_DTYPE_HPP
