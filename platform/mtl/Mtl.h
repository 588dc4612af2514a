#pragma once
// The Metal-shaped GPU layer in one include: device, objects, descriptors, command recording.

#include "platform/mtl/CommandBuffer.h"
#include "platform/mtl/Descriptors.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Types.h"
