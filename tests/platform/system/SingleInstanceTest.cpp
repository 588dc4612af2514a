// The single-instance socket's name: one per user and display, under the user's runtime folder.
#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

// Each case traces the key into a name: the screen suffix is dropped (":0.1" gives "x:0"), a
// trailing slash on the folder is not doubled, and a true last field switches to the wayland form,
// which uses "wayland-0" when its display is empty.
TEST(SingleInstance, SocketIsKeyedByUserAndDisplayUnderTheRuntimeFolder) {
    struct Case {
        sys::InstanceKey key;
        std::string name;
    };
    // An empty user name falls back to this process's numeric uid, so the expected name is built
    // at run time.
    const std::string uid = std::to_string(::getuid());
    // Slashes and spaces become underscores, so "a/b" and a socket path cannot add folders to the
    // name.
    const Case cases[] = {
        {{"ann", ":0", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:0"},
        {{"ann", ":0.1", "", "/run/user/1000/", false}, "/run/user/1000/veltora-ann-x:0"},
        {{"ann", ":1", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:1"},
        {{"bob", ":0", "", "/run/user/1001", false}, "/run/user/1001/veltora-bob-x:0"},
        {{"ann", "host.example:10.0", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-xhost.example:10"},
        {{"ann", ":0", "wayland-1", "/run/user/1000", true}, "/run/user/1000/veltora-ann-wayland-wayland-1"},
        {{"ann", ":0", "", "/run/user/1000", true}, "/run/user/1000/veltora-ann-wayland-wayland-0"},
        {{"ann", "", "/tmp/compositor/wl 0", "/run/user/1000", true}, "/run/user/1000/veltora-ann-wayland-_tmp_compositor_wl_0"},
        // Without a usable runtime folder a plain name, which the toolkit places itself.
        {{"ann", ":0", "", "", false}, "veltora-ann-x:0"},
        {{"ann", ":0", "", "relative", false}, "veltora-ann-x:0"},
        {{"", ":0", "", "/run/user/1000", false}, "/run/user/1000/veltora-" + uid + "-x:0"},
        {{"a/b", "", "", "/", false}, "/veltora-a_b-x"},
    };
    // The expected name is streamed so a failing case is identified.
    for (const Case& c : cases) EXPECT_EQ(sys::singleInstanceSocketName("veltora", c.key), c.name) << c.name;
}

}  // namespace
