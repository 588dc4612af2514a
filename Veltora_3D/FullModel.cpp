/*
 * Loads one mesh's vertex and index files from the resource bundle into device buffers and turns
 * every load failure into a fatal stop. It then scans the index bytes for the largest index, so
 * that later draws can check it against the vertex count.
 */
#include "Veltora_3D/FullModel.h"

#include <new>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/BundleLoaders.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ResourceFormats.h"

namespace app {

// splitModelPath divides the relative name into a folder and a bare file name, which load joins
// back together with "/".
FullModel::FullModel(std::string_view relative, std::string root) : resourcesRoot(std::move(root)) {
    ModelPath p = splitModelPath(relative);
    filename = std::move(p.filename);
    path = std::move(p.path);
}

void FullModel::load(mtl::Device& device) {
    // Buffers from an earlier load are dropped first, but only when both of them exist.
    if (vertexBuffer && indexBuffer) {
        vertexBuffer.reset();
        indexBuffer.reset();
    }
    const std::string base = path + "/" + filename;
    try {
        vertexBuffer = loadBufferFromBundle(base + "-strides.bin", resourcesRoot, device, VERTEX_FILE_LIMIT);
        const std::string indexName = base + "-indices.bin";
        indexBuffer = loadBufferFromBundle(indexName, resourcesRoot, device);
        // A null index buffer is turned into an InvalidResourceError, so the first handler reports
        // it together with the file's path.
        if (!indexBuffer)
            throw InvalidResourceError{{"Invalid resource " + BundleResources::relativePath(indexName, "", resourcesRoot) +
                                        ": the index file is empty"}};
    } catch (const InvalidResourceError& e) {
        fatalStop("Cannot create model buffers: " + filename + " (" + e.description + ")");
    } catch (const RuntimeError&) {
        fatalStop("Cannot create model buffers: " + filename);
    } catch (const std::bad_alloc&) {
        fatalStop("Cannot create model buffers: " + filename + " (" + OUT_OF_MEMORY + ")");
    }
    maxIndex = 0;
    const auto* indices = static_cast<const std::uint8_t*>(indexBuffer->contents());
    // Indices are read as little-endian 16-bit pairs: the bytes 0x34, 0x12 give 0x1234 = 4660. An
    // odd trailing byte is never read.
    for (std::size_t i = 0; i + 1 < indexBuffer->length(); i += 2) {
        const std::uint32_t index = static_cast<std::uint32_t>(indices[i]) | static_cast<std::uint32_t>(indices[i + 1]) << 8;
        if (index > maxIndex) maxIndex = index;
    }
    // The vertex buffer may be null, so it is labelled only when present.
    if (vertexBuffer) vertexBuffer->setLabel(filename + "-strides");
    indexBuffer->setLabel(filename + "-indices");
}

}  // namespace app
