#!/usr/bin/env python3
"""Makes the fuzz targets' seed corpora (fuzz/corpus/<target>) from the project's own output: the
bundle the generators write (meshes, ASTC, WebP, raw half-float images), the shader library, and
settings files written by the store's JSON writer. Files are small on purpose: seeds are where
mutation starts, not a copy of the bundle.

usage: fuzz/make-corpus.py [bundle folder]   (default: build/dev/resources, made by
       `cmake --build --preset dev --target bundle further_bundle`)
"""
import hashlib
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SEPARATOR = b"\n--next file--\n"  # as fuzz/support/FuzzInput.h
SOURCE = Path(__file__).resolve().parent.parent
CORPUS = SOURCE / "fuzz" / "corpus"
MAX_SEED = 32 * 1024


def pack(parts):
    return SEPARATOR.join(parts)


def smallest(paths, count):
    return sorted(paths, key=lambda p: (p.stat().st_size, str(p)))[:count]


def write_seeds(target, seeds):
    folder = CORPUS / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for data in seeds:
        if len(data) > MAX_SEED:
            continue
        (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)
    print(f"{target}: {len(list(folder.iterdir()))} seeds")


def mesh_seeds(bundle):
    pairs = []
    for indices in bundle.glob("**/models/*-indices.bin"):
        strides = indices.with_name(indices.name.replace("-indices.bin", "-strides.bin"))
        if strides.exists() and indices.stat().st_size > 0:
            pairs.append((strides.stat().st_size + indices.stat().st_size, str(indices), strides, indices))
    pairs.sort()
    return [pack([s.read_bytes(), i.read_bytes()]) for _, _, s, i in pairs[:6]]


def astc_single_seeds(bundle):
    files = [p for p in bundle.glob("**/*.astc") if p.stat().st_size <= 4200]
    by_size = {}
    for p in sorted(files):
        by_size.setdefault(p.stat().st_size, p)
    return [p.read_bytes() for p in list(by_size.values())[:8]]


def astc_mip_seeds(bundle):
    chains = {}
    for p in bundle.glob("**/*_[0-9]*.astc"):
        m = re.fullmatch(r"(.*)_(\d+)\.astc", p.name)
        if m:
            chains.setdefault(p.parent / m.group(1), {})[int(m.group(2))] = p
    seeds = []
    for base, levels in chains.items():
        count = 0
        while count in levels:
            count += 1
        if count == 0:
            continue
        parts = [levels[n].read_bytes() for n in range(count)]
        seeds.append((sum(map(len, parts)), str(base), pack(parts)))
    seeds.sort()
    return [data for _, _, data in seeds[:4]]


def astc_cube_seeds(bundle):
    suffixes = ["-posx", "-negx", "-posy", "-negy", "-posz", "-negz"]  # slice order
    seeds = []
    for first in bundle.glob("**/*-posx.astc"):
        base = str(first)[: -len("-posx.astc")]
        faces = [Path(base + s + ".astc") for s in suffixes]
        if all(f.exists() for f in faces):
            seeds.append(pack([f.read_bytes() for f in faces]))
    return seeds


def raw_seeds(bundle):
    # Sizes as the scenes describe these images; the input starts with width and height.
    sizes = {"example/textures/Alpaca/Eating/animal.rgba.fp16": (362, 19)}
    seeds = []
    for name, (width, height) in sizes.items():
        data = (bundle / name).read_bytes()
        header = width.to_bytes(4, "little") + height.to_bytes(4, "little")
        seeds.append(header + data)
        # The first rows alone, as a smaller start.
        seeds.append(width.to_bytes(4, "little") + (2).to_bytes(4, "little") + data[: width * 8 * 2])
    return seeds


def webp_seeds(bundle):
    return [p.read_bytes() for p in smallest(list(bundle.glob("**/*.webp")), 6)]


def shader_seeds():
    library = SOURCE / "resources" / "shaders"
    include = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
    seeds = []
    for shader in sorted(library.glob("*.glsl")):
        order, pending = [], [shader.name]
        while pending:
            name = pending.pop(0)
            if name in order or not (library / name).exists():
                continue
            order.append(name)
            pending += [m.decode() for m in include.findall((library / name).read_bytes())]
        if len(order) > 1 or b"Shader" in shader.read_bytes():
            seeds.append(pack([n.encode() + b"\n" + (library / n).read_bytes() for n in order]))
    return seeds


WRITER = r"""
#include <cstdio>
#include "platform/defaults/live/Json.h"
using defaults::Value;
int main() {
    const defaults::Entries files[] = {
        {},
        {{"fps", Value(std::int64_t{30})}, {"hideMenuBarIcon", Value(false)}, {"clockFont", Value(std::string("Baloo"))}},
        {{"clockOpacity", Value(0.7)}, {"clockSize", Value(220.0)}, {"sceneSpeed", Value(1.5)},
         {"clockFormat", Value(std::string("h:mm \"a\"\n\u00e9"))}, {"clockEnabled", Value(true)}},
        {{"display", Value(std::string("{\"name\":\"HDMI-1\"}"))}, {"fps", Value(std::int64_t{-9223372036854775807 - 1})},
         {"clockOpacity", Value(1e-300)}, {"NSApplicationCrashOnExceptions", Value(true)}},
    };
    for (const auto& entries : files) {
        const std::string text = defaults::json::write(entries);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\0', stdout);
    }
}
"""


def settings_seeds():
    with tempfile.TemporaryDirectory() as tmp:
        source = Path(tmp) / "writer.cpp"
        source.write_text(WRITER)
        binary = Path(tmp) / "writer"
        subprocess.run(["g++", "-std=c++20", "-I", str(SOURCE), str(source),
                        str(SOURCE / "platform/defaults/live/Json.cpp"), str(SOURCE / "platform/defaults/Value.cpp"),
                        "-o", str(binary)], check=True)
        out = subprocess.run([str(binary)], check=True, capture_output=True).stdout
    return [text for text in out.split(b"\0") if text]


def main():
    bundle = Path(sys.argv[1]) if len(sys.argv) > 1 else SOURCE / "build" / "dev" / "resources"
    if not (bundle / "example").exists() or not (bundle / "veltora").exists():
        sys.exit(f"make-corpus: {bundle} holds no bundle; build the dev preset's bundle and further_bundle first")
    write_seeds("mesh_files", mesh_seeds(bundle))
    write_seeds("astc_single", astc_single_seeds(bundle))
    write_seeds("astc_cpu_decode", astc_single_seeds(bundle))
    write_seeds("astc_mip_chain", astc_mip_seeds(bundle))
    write_seeds("astc_cube", astc_cube_seeds(bundle))
    write_seeds("raw_rgba16f", raw_seeds(bundle))
    write_seeds("webp", webp_seeds(bundle))
    write_seeds("shader_includes", shader_seeds())
    settings = settings_seeds()
    write_seeds("settings_json", settings)
    write_seeds("file_domain", settings)


if __name__ == "__main__":
    main()
