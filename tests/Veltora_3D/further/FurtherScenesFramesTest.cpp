// Frames of the arctic and brutalism scenes from the generated bundle on the headless GL device.
#include <gtest/gtest.h>
