/*
 * Hands out shared-memory buffers for frames and learns from the compositor when each may be used
 * again. A caller goes through Take, PixelsOf to draw, Handle to attach and Attached, which marks
 * the buffer busy; OnRelease clears the mark, and until then Take passes it over. Fit, called by
 * Take, matches memory and wl_buffer to the size asked for.
 */
#include "platform/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/wayland/protocols.h"

namespace ledgerix::wayland {

namespace {

void OnRelease(void* data, wl_buffer*) {
    static_cast<ShmBuffers::Buffer*>(data)->busy = false;
}
constexpr wl_buffer_listener kBufferListener = {OnRelease};

}  // namespace

ShmBuffers::~ShmBuffers() {
    for (const auto& buffer : buffers_) Free(*buffer);
}

// Works on a half-built buffer too, since each part is tested, and the reset at the end makes a
// second call harmless.
void ShmBuffers::Free(Buffer& buffer) {
    if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
    if (buffer.memory != nullptr) munmap(buffer.memory, buffer.capacity);
    if (buffer.fd >= 0) close(buffer.fd);
    buffer = {};
}

ShmBuffers::Buffer* ShmBuffers::Take(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    Buffer* free = nullptr;
    for (const auto& buffer : buffers_) {
        if (buffer->busy) continue;
        // One of this very size first, then any.
        if (buffer->width == width && buffer->height == height) {
            free = buffer.get();
            break;
        }
        if (free == nullptr) free = buffer.get();
    }
    if (free == nullptr) {
        // Held by pointer because the listener keeps the Buffer's address, which must not move
        // when the vector grows.
        buffers_.push_back(std::make_unique<Buffer>());
        free = buffers_.back().get();
    }
    // An entry that Fit could not fill stays in the list, empty and not busy, and a later Take
    // tries it again.
    return Fit(*free, width, height) ? free : nullptr;
}

bool ShmBuffers::Fit(Buffer& buffer, std::int32_t width, std::int32_t height) {
    if (buffer.buffer != nullptr && buffer.width == width && buffer.height == height) return true;
    const std::int32_t stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (buffer.buffer != nullptr) {
        wl_buffer_destroy(buffer.buffer);
        buffer.buffer = nullptr;
    }
    // With 1920 x 48 mapped (368640 bytes), 1280 x 60 needs 307200 and keeps the memory; only the
    // wl_buffer is new.
    if (size > buffer.capacity) {
        const int fd = buffer.fd;
        // Hiding the descriptor from Free lets the old mapping go while the memfd stays open, to
        // be lengthened and mapped again.
        buffer.fd = -1;
        Free(buffer);
        buffer.fd = fd >= 0 ? fd : memfd_create("ledgerix-band", MFD_CLOEXEC);
        if (buffer.fd < 0 || ftruncate(buffer.fd, static_cast<off_t>(size)) != 0) {
            Free(buffer);
            return false;
        }
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, buffer.fd, 0);
        if (memory == MAP_FAILED) {
            Free(buffer);
            return false;
        }
        buffer.memory = memory;
        buffer.capacity = size;
    }
    wl_shm_pool* pool =
        wl_shm_create_pool(shm_, buffer.fd, static_cast<std::int32_t>(buffer.capacity));
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory alive on the compositor's side, so the pool is not
    // needed further.
    wl_shm_pool_destroy(pool);
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    buffer.width = width;
    buffer.height = height;
    return true;
}

Pixels ShmBuffers::PixelsOf(const Buffer& buffer) {
    return {static_cast<std::uint8_t*>(buffer.memory), buffer.width, buffer.height,
            buffer.width * 4};
}

wl_buffer* ShmBuffers::Handle(const Buffer& buffer) {
    return buffer.buffer;
}

void ShmBuffers::Attached(Buffer& buffer) {
    buffer.busy = true;
}

}  // namespace ledgerix::wayland
