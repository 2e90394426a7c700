// The box rule shared by the box dropout references: a box (VexotRoiLtrb) in
// absolute image coordinates, both corners inclusive, covers the pixel
// (x, y) when lt.x <= x <= rb.x and lt.y <= y <= rb.y.
#pragma once

#include <vexo.h>

namespace vexotest {

// Index of the first of `count` boxes that covers (x, y), or -1 when none
// does (the scan stops at the first covering box).
inline int first_covering_box(const VexotRoiLtrb* boxes, Vexo32u count, int x, int y) {
    for (Vexo32u k = 0; k < count; ++k) {
        const VexotRoiLtrb& b = boxes[k];
        if (x >= b.lt.x && x <= b.rb.x && y >= b.lt.y && y <= b.rb.y) return static_cast<int>(k);
    }
    return -1;
}

}  // namespace vexotest
