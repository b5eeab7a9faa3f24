// The dump writer over arbitrary stored keys and values: the text is always valid JSON, and the
// store part of it gives back every stored byte.
//
// Input, repeated: a byte whose low bit picks int (0) or string (1), a key length byte (mod 32)
// and the key, then 4 bytes of int or a length byte (mod 64) and the string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "app/dump.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"

namespace {

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Store store;  // memory only
    size_t i = 0;
    auto take = [&](size_t n) {
        n = std::min(n, size - i);
        std::string s(reinterpret_cast<const char*>(data + i), n);
        i += n;
        return s;
    };
    while (i + 2 <= size) {
        const bool isString = data[i] & 1;
        const size_t keyLength = data[i + 1] % 32;
        i += 2;
        const std::string key = take(keyLength);
        if (isString) {
            const size_t n = i < size ? data[i++] % 64 : 0;
            store.SetString(key, take(n));
        } else {
            int v = 0;
            const std::string b = take(4);
            std::memcpy(&v, b.data(), b.size());
            store.SetInt(key, v);
        }
    }

    static eng::Runtime rt;  // an empty scene: the frame's own fields and the store
    nlohmann::json frame = app::DumpFrame(rt, &store);
    frame["log"].push_back(std::string(reinterpret_cast<const char*>(data), size));  // any text at all
    const nlohmann::json parsed = nlohmann::json::parse(app::DumpText(frame), nullptr, false);
    if (parsed.is_discarded()) std::abort();

    const auto snapshot = store.Snapshot();
    size_t found = 0;
    for (const auto& [key, v] : snapshot) {
        const bool plainKey = app::IsUtf8(key);
        const nlohmann::json& holder = plainKey ? parsed["store"] : parsed["storeHexKeys"];
        std::string name = key;
        if (!plainKey) {
            name.clear();
            for (unsigned char c : key) {
                static const char digits[] = "0123456789abcdef";
                name += digits[c >> 4];
                name += digits[c & 15];
            }
        }
        if (!holder.contains(name)) std::abort();
        const nlohmann::json& value = holder[name];
        if (!v.isString) {
            if (!value.is_number_integer() || value.get<int>() != v.intValue) std::abort();
        } else if (value.is_string()) {
            if (value.get<std::string>() != v.stringValue) std::abort();
        } else if (!value.is_object() || Unhex(value["hex"].get<std::string>()) != v.stringValue) {
            std::abort();
        }
        ++found;
    }
    const size_t written = parsed["store"].size() + (parsed.contains("storeHexKeys") ? parsed["storeHexKeys"].size() : 0);
    if (found != snapshot.size() || written != snapshot.size()) std::abort();
    return 0;
}
