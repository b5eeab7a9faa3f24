// The runner's JSON dump of a frame: clock, scene, store, debug log and every object with the
// fields its components report.
//
// Stored keys and values may hold any bytes; JSON text is UTF-8. In `store` a key or a string
// value that is valid UTF-8 is written as it is. A string value that is not is written as
// {"hex": "<its bytes in lower-case hex>"}; a key that is not goes, with its value, into
// `storeHexKeys` under the hex of its bytes (that object is there only when needed). So the dump
// keeps every stored byte. Any other text (log lines, names, texts) that is not valid UTF-8 is
// written with U+FFFD in place of each byte that does not belong to a valid sequence.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {
class Runtime;
class Store;
}  // namespace eng

namespace app {

nlohmann::json DumpFrame(const eng::Runtime& rt, const eng::Store* store);

// The `store` object, and `storeHexKeys` when a key is not valid UTF-8, into `out`.
void DumpStore(const eng::Store& store, nlohmann::json& out);

// The dump as text (indented by 2); never throws on what the JSON holds.
std::string DumpText(const nlohmann::json& dump);
// Writes DumpText(dump) and a newline to `path`, checking every write and the close. False with
// `error` set when the file could not be written whole.
bool WriteDumpFile(const std::string& path, const nlohmann::json& dump, std::string& error);

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view s);

}  // namespace app
