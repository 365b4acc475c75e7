#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_shm;

namespace ledgerix::wayland {

// A frame's pixels: 32 bits each, XRGB8888 (the byte order of Qt's RGB32 on little-endian),
// rows `stride` bytes apart.
struct Pixels {
    std::uint8_t* data = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
};

// A few shared-memory buffers that frames are drawn into and reused: a buffer the compositor
// has released is drawn into again, so a slide of many frames needs two or three of them.
// Each holds its memory (a memfd, mapped once) for as long as it lives and grows it only for
// a larger frame; only its wl_buffer, which names a size, is made again when the size changes.
class ShmBuffers {
  public:
    explicit ShmBuffers(wl_shm* shm) : shm_(shm) {}
    ~ShmBuffers();
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // A buffer the compositor does not hold, of this size; none when memory is refused.
    // It is the compositor's from Attached until its release.
    struct Buffer;
    Buffer* Take(std::int32_t width, std::int32_t height);
    static Pixels PixelsOf(const Buffer& buffer);
    static wl_buffer* Handle(const Buffer& buffer);
    static void Attached(Buffer& buffer);

    // How many buffers were ever made (their memory included), for the tests.
    std::size_t Made() const { return buffers_.size(); }

    struct Buffer {
        int fd = -1;
        void* memory = nullptr;
        std::size_t capacity = 0;
        wl_buffer* buffer = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool busy = false;
    };

  private:
    bool Fit(Buffer& buffer, std::int32_t width, std::int32_t height);
    static void Free(Buffer& buffer);

    wl_shm* shm_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

}  // namespace ledgerix::wayland
