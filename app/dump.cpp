/*
 * Turns one frame of a running game into a JSON document and saves it as text. DumpFrame reads the
 * clock and scene name from the runtime, adds the store and the log, then has DumpObject walk the
 * object tree from each root. A component lists its own fields into a JsonSink, which builds the
 * matching JSON as the calls arrive. WriteDumpFile puts the text from DumpText on disk. Stored
 * bytes that are not UTF-8 become hex before they enter the JSON, because DumpText would replace
 * them.
 */
#include "app/dump.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"

namespace app {
namespace {

using nlohmann::json;

// Two digits for each byte, high half first: 0xC3 gives "c3". The loop variable must be unsigned,
// since a negative char would index outside the digit table.
std::string HexBytes(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * s.size());
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

json Vec(eng::Vec3 v) { return json::array({v.x, v.y, v.z}); }

// Eight digits in the order red, green, blue, alpha. A channel of 0.5 gives 127.5, which lround
// takes to 128, printed as 80.
std::string Hex(eng::Color c) {
    auto ch = [](float v) {
        const float clamped = v < 0.f ? 0.f : v > 1.f ? 1.f : v;
        return static_cast<int>(std::lround(clamped * 255.f));
    };
    // Eight digits and the closing NUL; the clamp keeps a channel within two digits.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", ch(c.r), ch(c.g), ch(c.b), ch(c.a));
    return buf;
}

// Builds the JSON of one component from the fields it lists; lists nest.
class JsonSink : public eng::FieldSink {
public:
    // The caller keeps ownership of root and must leave it in place while the sink is in use.
    explicit JsonSink(json& root) { stack_.push_back(&root); }

    void Bool(std::string_view n, bool v) override { Put(n, v); }
    void Int(std::string_view n, long long v) override { Put(n, v); }
    void Float(std::string_view n, double v) override {
        // JSON has no inf or nan: write them as strings so the dump stays readable.
        if (std::isfinite(v))
            Put(n, v);
        else
            Put(n, std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf");
    }
    void String(std::string_view n, std::string_view v) override { Put(n, std::string(v)); }
    void Vector(std::string_view n, eng::Vec3 v) override { Put(n, Vec(v)); }
    void ColorValue(std::string_view n, eng::Color c) override { Put(n, Hex(c)); }
    void Object(std::string_view n, const eng::GameObject* o) override {
        if (o)
            Put(n, o->path());
        else
            Put(n, nullptr);
    }
    void Null(std::string_view n) override { Put(n, nullptr); }
    void BeginList(std::string_view n) override {
        json& list = Put(n, json::array());
        stack_.push_back(&list);
    }
    void EndList() override { stack_.pop_back(); }

private:
    // Adds v to the innermost open container: a list appends it and ignores the name, an object
    // stores it under n, overwriting an earlier field of that name. The returned reference is to
    // the stored element, whose address BeginList pushes.
    json& Put(std::string_view n, json v) {
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return top.back();
        }
        json& slot = top[std::string(n)];
        slot = std::move(v);
        return slot;
    }
    // Open containers, innermost last. The pointers stay valid because an outer list gets no new
    // element while an inner one is open; growth could move the inner list.
    std::vector<json*> stack_;
};

// Appends o and then its descendants to one flat array, parents before children; nesting shows
// only in the paths.
void DumpObject(const eng::GameObject& o, json& out) {
    json j;
    j["path"] = o.path();
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["active"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    const eng::Transform& t = o.transform();
    j["position"] = Vec(t.position());
    j["localPosition"] = Vec(t.localPosition());
    j["localScale"] = Vec(t.localScale());
    j["rotation"] = t.rotation();
    json comps = json::object();
    for (const auto& c : o.components()) {
        if (!c) continue;
        std::string key(c->TypeName());
        // Object keys must differ, so three components of type T are listed as "T", "T (2)" and "T
        // (3)".
        for (int n = 2; comps.contains(key); ++n) key = std::string(c->TypeName()) + " (" + std::to_string(n) + ")";
        json fields = json::object();
        fields["enabled"] = c->enabled();
        JsonSink sink(fields);
        eng::Fields f(sink);
        c->Inspect(f);
        // The move has to wait until Inspect is done, since the sink writes straight into fields.
        comps[key] = std::move(fields);
        float x, y, w, h;
        // The first component that reports a rectangle supplies the object's; later ones are not
        // asked.
        if (!j.contains("screenRect") && c->ScreenRect(x, y, w, h)) j["screenRect"] = json::array({x, y, w, h});
    }
    j["components"] = std::move(comps);
    out.push_back(std::move(j));
    for (int i = 0; i < t.childCount(); ++i)
        if (const eng::GameObject* child = t.GetChild(i)) DumpObject(*child, out);
}

}  // namespace

bool IsUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    auto cont = [&](size_t at) { return at < n && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // Stray continuation bytes (80..BF), C0, C1 and F5..FF match no branch and are refused.
        // For E2 82 AC, len is 3, 82 lies in 80..BF, the loop accepts AC, and i moves on by 3.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // no overlong forms
            if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        if (i + 1 >= n) return false;
        const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < lo || c1 > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if (!cont(i + k)) return false;
        i += len;
    }
    return true;
}

void DumpStore(const eng::Store& store, json& out) {
    json st = json::object();
    json hexKeys = json::object();
    for (const auto& [key, v] : store.Snapshot()) {
        json value;
        if (!v.isString)
            value = v.intValue;
        else if (IsUtf8(v.stringValue))
            value = v.stringValue;
        else
            value = json{{"hex", HexBytes(v.stringValue)}};
        (IsUtf8(key) ? st[key] : hexKeys[HexBytes(key)]) = std::move(value);
    }
    out["store"] = std::move(st);
    if (!hexKeys.empty()) out["storeHexKeys"] = std::move(hexKeys);
}

std::string DumpText(const json& dump) { return dump.dump(2, ' ', false, json::error_handler_t::replace); }

bool WriteDumpFile(const std::string& path, const json& dump, std::string& error) {
    const std::string text = DumpText(dump) + "\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the dump file " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Kept before fclose, which can set errno itself; the message uses this value when the write
    // failed and the later one when only the close did.
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;  // the last buffered bytes reach the file here
    if (!wrote || !closed) {
        error = "writing the dump file " + path + " failed (" + std::strerror(wrote ? errno : writeErrno) + ")";
        return false;
    }
    return true;
}

nlohmann::json DumpFrame(const eng::Runtime& rt, const eng::Store* store) {
    json d;
    const eng::TimeState& ts = rt.time();
    d["frame"] = ts.frameCount;
    d["time"] = ts.time;
    d["unscaledTime"] = ts.unscaledTime;
    d["timeScale"] = ts.timeScale;
    d["scene"] = rt.activeSceneName();
    if (store)
        DumpStore(*store, d);
    else
        d["store"] = json::object();
    d["log"] = eng::Log::Lines();
    json objects = json::array();
    for (const eng::GameObject* root : rt.Roots()) DumpObject(*root, objects);
    d["objects"] = std::move(objects);
    return d;
}

}  // namespace app
