#include <gtest/gtest.h>

#include "platform/mtl/Mtl.h"

namespace {

TEST(NullDevice, CommitsAnEmptyCommandBuffer) {
    auto device = mtl::createNullDevice();
    ASSERT_TRUE(device);
    auto queue = device->newCommandQueue();
    auto buffer = queue->commandBuffer();
    buffer->commit();
    EXPECT_EQ(buffer->status(), mtl::CommandBufferStatus::Completed);
    EXPECT_EQ(queue->lastCommittedCommandBuffer(), buffer);
}

}  // namespace
