#include "engine/render/svg.h"

#include <SDL_image.h>

#include <cctype>
#include <cstdio>
#include <string_view>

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

std::string StretchedTo(const std::string& source, int w, int h) {
    size_t begin = 0, end = 0;
    if (!FindRootTag(source, begin, end)) return {};
    // Rebuild the attribute list without width, height and preserveAspectRatio.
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
        if (i < attrs.size() && attrs[i] == '=') {
            ++i;
            while (i < attrs.size() && IsSpace(attrs[i])) ++i;
            if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
                const char q = attrs[i];
                const size_t close = attrs.find(q, i + 1);
                if (close == std::string_view::npos) return {};  // broken tag: leave it to the parser
                i = close + 1;
            } else {
                while (i < attrs.size() && !IsSpace(attrs[i])) ++i;
            }
            valueEnd = i;
        }
        if (name.empty()) {
            if (i == nameBegin) ++i;  // a stray character; skip it
            continue;
        }
        if (name == "viewBox") hasViewBox = true;
        if (name == "width" || name == "height" || name == "preserveAspectRatio") continue;
        kept += ' ';
        kept.append(attrs.substr(nameBegin, valueEnd - nameBegin));
    }
    if (!hasViewBox) return {};
    char size[96];
    std::snprintf(size, sizeof size, " width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", w, h);
    std::string out;
    out.reserve(source.size() + 64);
    out.append(source, 0, begin);
    out += size;
    out += kept;
    out.append(source, end, std::string::npos);
    return out;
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
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

}  // namespace eng::svg
