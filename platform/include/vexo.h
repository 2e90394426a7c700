// Vexo image and tensor library: public types, handle calls and entry points.
#ifndef VEXO_H
#define VEXO_H

#include <stddef.h>
#include <stdint.h>

#include "tavu_runtime.h"

typedef unsigned char Vexo8u;
typedef signed char Vexo8s;
typedef unsigned short Vexo16u;
typedef short Vexo16s;
typedef unsigned int Vexo32u;
typedef int Vexo32s;
typedef unsigned long long Vexo64u;
typedef long long Vexo64s;
typedef float Vexo32f;
typedef double Vexo64f;
typedef size_t VexoSize_t;
typedef void* VexoPtr_t;

/* Status and backend enumerations hold any int: callers may pass or receive
 * values outside the named ones. */
#ifdef __cplusplus
#define VEXO_INT_ENUM : int
#else
#define VEXO_INT_ENUM
#endif

/* ---- statuses ---------------------------------------------------------- */

typedef enum VexoStatus VEXO_INT_ENUM {
    VEXO_SUCCESS = 0,
    VEXO_ERROR = -1,
    VEXO_ERROR_INVALID_ARGUMENTS = -2,
    VEXO_ERROR_LOW_OFFSET = -3,
    VEXO_ERROR_ZERO_DIVISION = -4,
    VEXO_ERROR_HIGH_SRC_DIMENSION = -5,
    VEXO_ERROR_NOT_IMPLEMENTED = -6,
    VEXO_ERROR_INVALID_SRC_CHANNELS = -7,
    VEXO_ERROR_INVALID_DST_CHANNELS = -8,
    VEXO_ERROR_INVALID_SRC_LAYOUT = -9,
    VEXO_ERROR_INVALID_DST_LAYOUT = -10,
    VEXO_ERROR_INVALID_SRC_DATATYPE = -11,
    VEXO_ERROR_INVALID_DST_DATATYPE = -12,
    VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE = -13,
    VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH = -14,
    VEXO_ERROR_INVALID_PARAMETER_DATATYPE = -15,
    VEXO_ERROR_NOT_ENOUGH_MEMORY = -16,
    VEXO_ERROR_OUT_OF_BOUND_SRC_ROI = -17,
    VEXO_ERROR_LAYOUT_MISMATCH = -18,
    VEXO_ERROR_INVALID_CHANNELS = -19,
    VEXO_ERROR_INVALID_OUTPUT_TILE_LENGTH = -20,
    VEXO_ERROR_OUT_OF_BOUND_SHARED_MEMORY_SIZE = -21,
    VEXO_ERROR_OUT_OF_BOUND_SCRATCH_MEMORY_SIZE = -22,
    VEXO_ERROR_INVALID_SRC_DIMS = -23,
    VEXO_ERROR_INVALID_DST_DIMS = -24,
    VEXO_ERROR_INVALID_DIM_LENGTHS = -25,
    VEXO_ERROR_INVALID_AXIS = -26,
    VEXO_ERROR_INCOMPATIBLE_BACKEND = -27,
    VEXO_ERROR_TAVU_LAUNCH = -28,
    VEXO_ERROR_TAVU_RUNTIME = -29
} VexoStatus;

typedef enum vexoStatus_t VEXO_INT_ENUM {
    vexoStatusSuccess = 0,
    vexoStatusBadParm = -1,
    vexoStatusUnknownError = -2,
    vexoStatusNotInitialized = -3,
    vexoStatusInvalidValue = -4,
    vexoStatusAllocFailed = -5,
    vexoStatusInternalError = -6,
    vexoStatusNotImplemented = -7,
    vexoStatusUnsupportedOp = -8
} vexoStatus_t;

typedef enum VexoBackend VEXO_INT_ENUM {
    VEXO_HOST_BACKEND = 0,
    VEXO_TAVU_BACKEND = 1
} VexoBackend;

/* ---- handle ------------------------------------------------------------ */

typedef struct vexoHandle* vexoHandle_t;
typedef tavuStream_t vexoAcceleratorQueue_t;

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the library's text for an operation status. */
const char* vexoGetStatusString(VexoStatus status);

/* Creates a handle for batches of batchSize images. numThreads (0: the
 * library chooses) and stream (null: the library creates one) configure the
 * backend; the host backend ignores the stream. */
vexoStatus_t vexoCreate(vexoHandle_t* handle, size_t batchSize, Vexo32u numThreads,
                        void* stream, VexoBackend backend);
vexoStatus_t vexoDestroy(vexoHandle_t handle, VexoBackend backend);
vexoStatus_t vexoSetBatchSize(vexoHandle_t handle, size_t batchSize);
vexoStatus_t vexoGetBatchSize(vexoHandle_t handle, size_t* batchSize);
vexoStatus_t vexoGetStream(vexoHandle_t handle, vexoAcceleratorQueue_t* stream);

#ifdef __cplusplus
}
#endif

/* ---- tensor descriptors ------------------------------------------------ */

#ifdef __cplusplus

enum class VexotDataType : unsigned int {
    U8 = 0,
    F32 = 1,
    F16 = 2,
    I8 = 3,
    I16 = 4,
    U16 = 5,
    I32 = 6,
    U32 = 7
};

enum class VexotLayout : unsigned int {
    NCHW = 0,
    NHWC = 1,
    NCDHW = 2,
    NDHWC = 3,
    NHW = 4,
    NFT = 5,
    NTF = 6
};

enum class VexotRoiType : unsigned int {
    LTRB = 0,
    XYWH = 1
};

enum class VexotRoi3DType : unsigned int {
    LTFRBB = 0,
    XYZWHD = 1
};

enum class VexotInterpolationType : unsigned int {
    NEAREST_NEIGHBOR = 0,
    BILINEAR = 1,
    BICUBIC = 2,
    LANCZOS = 3,
    GAUSSIAN = 4,
    TRIANGULAR = 5
};

typedef enum VexotBroadcastMode {
    VEXO_BROADCAST_ENABLE = 0,
    VEXO_BROADCAST_DISABLE = 1
} VexotBroadcastMode;

typedef struct VexotStrides {
    Vexo32u nStride;
    Vexo32u cStride;
    Vexo32u hStride;
    Vexo32u wStride;
} VexotStrides;

/* Image batch: element (n, c, y, x) sits at n*nStride + c*cStride +
 * y*hStride + x*wStride elements from the buffer start. */
typedef struct VexotDesc {
    VexoSize_t numDims;
    Vexo32u offsetInBytes;
    VexotDataType dataType;
    Vexo32u n, c, h, w;
    VexotStrides strides;
    VexotLayout layout;
} VexotDesc, *VexotDescPtr;

/* Generic tensor of up to five axes, outermost first. */
typedef struct VexotGenericDesc {
    VexoSize_t numDims;
    Vexo32u offsetInBytes;
    VexotDataType dataType;
    Vexo32u dims[5];
    Vexo32u strides[5];
    VexotLayout layout;
} VexotGenericDesc, *VexotGenericDescPtr;

static_assert(sizeof(VexotGenericDesc) == 64, "VexotGenericDesc is 64 bytes");

typedef struct VexotPoint2D {
    int x;
    int y;
} VexotPoint2D;

typedef struct VexotPoint3D {
    int x;
    int y;
    int z;
} VexotPoint3D;

typedef struct VexotRoiLtrb {
    VexotPoint2D lt;
    VexotPoint2D rb;  /* inclusive */
} VexotRoiLtrb;

typedef struct VexotRoiXywh {
    VexotPoint2D xy;
    int roiWidth;
    int roiHeight;
} VexotRoiXywh;

typedef union VexotROI {
    VexotRoiLtrb ltrbROI;
    VexotRoiXywh xywhROI;
} VexotROI, *VexotROIPtr;

static_assert(sizeof(VexotROI) == 16, "VexotROI holds four ints");

typedef struct VexotRoiLtfrbb {
    VexotPoint3D ltf;
    VexotPoint3D rbb;  /* inclusive */
} VexotRoiLtfrbb;

typedef struct VexotRoiXyzwhd {
    VexotPoint3D xyz;
    int roiWidth;
    int roiHeight;
    int roiDepth;
} VexotRoiXyzwhd;

typedef union VexotROI3D {
    VexotRoiLtfrbb ltfrbbROI;
    VexotRoiXyzwhd xyzwhdROI;
} VexotROI3D, *VexotROI3DPtr;

static_assert(sizeof(VexotROI3D) == 24, "VexotROI3D holds six ints");

/* ---- small parameter records ------------------------------------------- */

typedef struct VexotRGB {
    Vexo8u R;
    Vexo8u G;
    Vexo8u B;
} VexotRGB;

static_assert(sizeof(VexotRGB) == 3, "VexotRGB records lie back to back");

typedef struct VexotImagePatch {
    Vexo32u width;
    Vexo32u height;
} VexotImagePatch, *VexotImagePatchPtr;

typedef struct VexotChannelOffsets {
    VexotPoint2D r;
    VexotPoint2D g;
    VexotPoint2D b;
} VexotChannelOffsets;

/* Border rule of the operations that read outside an image or region; shared
 * by several operation families. */
/* How a window operation treats the window beyond the region's edge. */
enum class VexotImageBorderType : unsigned int {
    REPLICATE = 0,       /* the edge pixels repeated */
    CONSTANT = 1,        /* a constant value */
    REFLECT_NO_EDGE = 2  /* mirrored without repeating the edge */
};

/* ---- operation entry points -------------------------------------------- */

#include "vexot_tensor_arithmetic_operations.h"
#include "vexot_tensor_logical_operations.h"
#include "vexot_tensor_color_augmentations.h"
#include "vexot_tensor_color_table_augmentations.h"
#include "vexot_tensor_data_exchange_operations.h"
#include "vexot_tensor_dropout_augmentations.h"
#include "vexot_tensor_tone_effects_augmentations.h"
#include "vexot_tensor_filter_augmentations.h"
#include "vexot_tensor_morphological_operations.h"
#include "vexot_tensor_geometric_augmentations.h"
#include "vexot_tensor_distortion_augmentations.h"
#include "vexot_tensor_statistical_operations.h"
#include "vexot_tensor_nd_arithmetic_operations.h"
#include "vexot_tensor_nd_logical_operations.h"
#include "vexot_tensor_nd_layout_operations.h"
#include "vexot_tensor_voxel_operations.h"
#include "vexot_tensor_mixing_noise_weather_augmentations.h"

#endif /* __cplusplus */

#endif
