/*
 * Splits one fuzz input into several files and gives each input a private scratch folder to write
 * them into. The scratch folder is made once per process under TMPDIR, or under /tmp when TMPDIR
 * is unset or empty, and it is removed by an exit handler. Scratch::begin must come first for each
 * input: it unlinks every path that write or track recorded for the previous input, so one input's
 * files never leak into the next. The null device is built on first use and shared by every input.
 */
#include "fuzz/support/FuzzInput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz {

// Pieces are views into `data`, so they are valid only while the input buffer lives. A trailing
// separator adds no empty last piece, because the loop stops once `rest` is empty. For example,
// "a" + separator + "b" gives {"a", "b"}, and "a" + separator gives {"a"}. An empty input gives no
// pieces.
std::vector<std::string_view> splitFiles(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> files;
    while (!rest.empty()) {
        const std::size_t end = rest.find(kFileSeparator);
        files.push_back(rest.substr(0, end));
        // With no separator left, substr(0, npos) has already taken the whole remainder as the
        // last file.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + kFileSeparator.size());
    }
    return files;
}

namespace {

struct State {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> written;
};

// Never destroyed, so that the exit handler still finds it.
State& state() {
    // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own writable
    // buffer.
    static State* const s = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/veltora-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz: cannot make a scratch folder");
            std::abort();
        }
        auto* made = new State{pattern, {}};
        // The handler looks the state up again instead of capturing it, because a captureless
        // lambda is needed to convert to the plain function pointer that atexit takes.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(state().folder, ec);
        });
        return made;
    }();
    return *s;
}

}  // namespace

const std::filesystem::path& Scratch::begin() {
    State& s = state();
    // Only files are unlinked; folders made by write stay in place for later inputs.
    for (const auto& path : s.written) ::unlink(path.c_str());
    s.written.clear();
    return s.folder;
}

bool Scratch::write(const std::filesystem::path& relative, std::string_view bytes) {
    const std::filesystem::path path = state().folder / relative;
    // Opening fails when a parent folder is missing. In that case the folders are made and the
    // open is tried once more. If it still fails, the stream stays failed and the flush below
    // returns false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        out.open(path, std::ios::binary | std::ios::trunc);
    }
    // The path is recorded before writing, so the next begin removes it even when this write fails
    // part way.
    track(path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

void Scratch::track(const std::filesystem::path& path) { state().written.push_back(path); }

mtl::Device& nullDevice() {
    // Made on the first call and then kept for the whole run.
    static const std::shared_ptr<mtl::Device> device = mtl::createNullDevice();
    return *device;
}

}  // namespace fuzz
