// The PNG file writer: a picture encoded in memory, then written to the file checking every
// write, so a full disk is reported instead of leaving a short PNG.
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/render/render_internal.h"

namespace eng {

namespace {

// SDL_RWops that appends everything written to a byte vector (the PNG encoder's output).
size_t SDLCALL AppendToBytes(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1);
    const auto* p = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), p, p + size * count);
    return count;
}
Sint64 SDLCALL BytesSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1)->size());
}
Sint64 SDLCALL BytesSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only "where am I" is answered: the encoder writes straight through.
    return offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END) ? BytesSize(rw) : -1;
}
size_t SDLCALL NoRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int SDLCALL NoClose(SDL_RWops*) { return 0; }

}  // namespace

// Encodes in memory, then writes the file checking every write and the close, so a full disk
// (or /dev/full) is an error instead of a short PNG. A regular file left partly written is removed.
bool SavePng(SDL_Surface* surface, const std::string& path, std::string& error) {
    std::vector<unsigned char> png;
    SDL_RWops rw{};
    rw.size = BytesSize;
    rw.seek = BytesSeek;
    rw.read = NoRead;
    rw.write = AppendToBytes;
    rw.close = NoClose;
    rw.type = SDL_RWOPS_UNKNOWN;
    rw.hidden.unknown.data1 = &png;
    if (IMG_SavePNG_RW(surface, &rw, 0) != 0 || png.empty()) {
        error = std::string("cannot encode the PNG: ") + IMG_GetError();
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the PNG (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    const bool wrote = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (wrote && closed) return true;
    error = "writing the PNG failed (" + std::string(std::strerror(wrote ? errno : writeErrno)) + ")";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    return false;
}

}  // namespace eng
