// The PNG file writer: a picture encoded in memory, then written beside its file checking every
// write and renamed over it when whole, so a full disk is reported and never costs the picture
// that was there.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/render/image_library.h"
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

// Writes `bytes` to `path` (created or truncated), checking every write and the close.
bool WriteAll(const std::vector<unsigned char>& bytes, const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the PNG (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (wrote && closed) return true;
    error = "writing the PNG failed (" + std::string(std::strerror(wrote ? errno : writeErrno)) + ")";
    return false;
}

// A name beside `path` for the picture while it is written; a leading dot keeps it out of
// listings, the process id apart from another game shooting into the same folder.
std::filesystem::path PartName(const std::filesystem::path& path) {
    static unsigned serial = 0;
    std::string name(1, '.');
    name += path.filename().string();
    name += '.';
    name += std::to_string(getpid());
    name += '-';
    name += std::to_string(++serial);
    name += ".part";
    return path.parent_path() / name;
}

}  // namespace

// Encodes in memory, then writes, so a full disk (or /dev/full) is an error instead of a short
// PNG. A regular file (or a new one) is written beside its path and renamed over it once whole:
// a failed shot leaves whatever picture was there before. Anything else (a device, a pipe) is
// written in place.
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
    const detail::ImageLibrary* image = detail::LoadImageLibrary(error);
    if (!image) {
        error = "cannot encode the PNG: " + error;
        return false;
    }
    if (image->IMG_SavePNG_RW(surface, &rw, 0) != 0 || png.empty()) {
        error = std::string("cannot encode the PNG: ") + SDL_GetError();
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) return WriteAll(png, path, error);
    const fs::path part = PartName(path);
    if (!WriteAll(png, part.string(), error)) {
        fs::remove(part, ec);
        return false;
    }
    fs::rename(part, path, ec);
    if (!ec) return true;
    error = "cannot put the PNG in place (" + ec.message() + ")";
    fs::remove(part, ec);
    return false;
}

}  // namespace eng
