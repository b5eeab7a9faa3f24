#include "engine/render/svg.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "engine/render/image_library.h"

namespace eng::svg {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The [begin, end) range of the root <svg ...> start tag's attributes, or false.
bool FindRootTag(const std::string& s, size_t& attrsBegin, size_t& tagEnd) {
    size_t pos = 0;
    while ((pos = s.find("<svg", pos)) != std::string::npos) {
        const size_t after = pos + 4;
        if (after < s.size() && (IsSpace(s[after]) || s[after] == '>' || s[after] == '/')) {
            // Attribute values may hold '>' only inside quotes.
            char quote = 0;
            for (size_t i = after; i < s.size(); ++i) {
                const char c = s[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    attrsBegin = after;
                    tagEnd = (i > after && s[i - 1] == '/') ? i - 1 : i;
                    return true;
                }
            }
            return false;
        }
        pos = after;
    }
    return false;
}

}  // namespace

namespace {

// The root tag rebuilt without width, height, preserveAspectRatio (and viewBox when `dropViewBox`),
// `added` put first; `viewBox` receives the root's own. Empty when the root has no viewBox.
std::string RootRewritten(const std::string& source, const std::string& added, bool dropViewBox, std::string& viewBox) {
    size_t begin = 0, end = 0;
    if (!FindRootTag(source, begin, end)) return {};
    const std::string_view attrs(source.data() + begin, end - begin);
    std::string kept;
    bool hasViewBox = false;
    size_t i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() && IsSpace(attrs[i])) ++i;
        const size_t nameBegin = i;
        while (i < attrs.size() && !IsSpace(attrs[i]) && attrs[i] != '=') ++i;
        const std::string_view name = attrs.substr(nameBegin, i - nameBegin);
        while (i < attrs.size() && IsSpace(attrs[i])) ++i;
        size_t valueEnd = i;
        std::string_view value;
        if (i < attrs.size() && attrs[i] == '=') {
            ++i;
            while (i < attrs.size() && IsSpace(attrs[i])) ++i;
            if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
                const char q = attrs[i];
                const size_t close = attrs.find(q, i + 1);
                if (close == std::string_view::npos) return {};  // broken tag: leave it to the parser
                value = attrs.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const size_t valueBegin = i;
                while (i < attrs.size() && !IsSpace(attrs[i])) ++i;
                value = attrs.substr(valueBegin, i - valueBegin);
            }
            valueEnd = i;
        }
        if (name.empty()) {
            if (i == nameBegin) ++i;  // a stray character; skip it
            continue;
        }
        if (name == "viewBox") {
            hasViewBox = true;
            viewBox = std::string(value);
            if (dropViewBox) continue;
        }
        if (name == "width" || name == "height" || name == "preserveAspectRatio") continue;
        kept += ' ';
        kept.append(attrs.substr(nameBegin, valueEnd - nameBegin));
    }
    if (!hasViewBox) return {};
    std::string out;
    out.reserve(source.size() + 128);
    out.append(source, 0, begin);
    out += added;
    out += kept;
    out.append(source, end, std::string::npos);
    return out;
}

}  // namespace

std::string StretchedTo(const std::string& source, int w, int h) {
    char size[96];
    std::snprintf(size, sizeof size, " width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", w, h);
    std::string viewBox;
    return RootRewritten(source, size, false, viewBox);
}

std::string CroppedTo(const std::string& source, int w, int h, int x, int y, int cw, int ch) {
    std::string viewBox;
    if (RootRewritten(source, {}, true, viewBox).empty() || w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return {};
    for (char& c : viewBox)
        if (c == ',') c = ' ';
    double vx = 0, vy = 0, vw = 0, vh = 0;
    if (std::sscanf(viewBox.c_str(), "%lf %lf %lf %lf", &vx, &vy, &vw, &vh) != 4 || !(vw > 0) || !(vh > 0)) return {};
    // Output pixel (px, py) of the whole w x h picture lies at viewBox (vx + px vw / w, vy + py vh / h).
    const double kx = vw / w, ky = vh / h;
    char attrs[256];
    std::snprintf(attrs, sizeof attrs,
                  " width=\"%d\" height=\"%d\" viewBox=\"%.17g %.17g %.17g %.17g\" preserveAspectRatio=\"none\"", cw, ch,
                  vx + x * kx, vy + y * ky, cw * kx, ch * ky);
    return RootRewritten(source, attrs, true, viewBox);
}

namespace {
// SDL2_image's table, or null with SDL's error set to why it could not be loaded.
const detail::ImageLibrary* OpenImageLibrary() {
    std::string error;
    const detail::ImageLibrary* image = detail::LoadImageLibrary(error);
    if (!image) SDL_SetError("%s", error.c_str());
    return image;
}
}  // namespace

SDL_Surface* RasterizeCrop(const std::string& source, int w, int h, int x, int y, int cw, int ch) {
    const std::string cropped = CroppedTo(source, w, h, x, y, cw, ch);
    if (cropped.empty()) {
        SDL_SetError("the picture has no viewBox to crop");
        return nullptr;
    }
    const detail::ImageLibrary* image = OpenImageLibrary();
    if (!image) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(cropped.data(), static_cast<int>(cropped.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = image->IMG_LoadSizedSVG_RW(rw, cw, ch);
    SDL_RWclose(rw);
    return s;
}

SDL_Surface* Rasterize(const std::string& source, int w, int h) {
    size_t begin = 0, end = 0;
    if (!FindRootTag(source, begin, end)) {
        // Not handed to the parser at all: there is nothing to draw, and it leaks on such text.
        SDL_SetError("no <svg> element");
        return nullptr;
    }
    const std::string stretched = StretchedTo(source, w, h);
    const std::string& text = stretched.empty() ? source : stretched;
    const detail::ImageLibrary* image = OpenImageLibrary();
    if (!image) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = image->IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

}  // namespace eng::svg
