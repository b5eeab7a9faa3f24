// The game's four store operations, on the store of the running app.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game::prefs {

int GetInt(std::string_view key);
// For the game's own settings, whose absence means their default rather than 0.
int GetInt(std::string_view key, int fallback);
void SetInt(std::string_view key, int value);
// Stores the int under `key` plus `delta`, held at int's limits (a hand-edited save can hold any
// int, and the sum must not overflow), and returns what was stored.
int AddInt(std::string_view key, int delta);
std::string GetString(std::string_view key);
// GetString without the copy; valid until the next write to the store.
std::string_view PeekString(std::string_view key);
void SetString(std::string_view key, std::string_view value);

// The running app's store's version (eng::Store::version()): a value read from the store stays
// current while this is unchanged.
uint64_t Version();

// A stored int read every frame (a head-up record, the sound setting): GetInt(key, fallback),
// kept and looked up again only once Version() has moved on (any write, load or clear, or
// another store in use). `key` must outlive it (the keys:: constants do).
class KeptInt {
public:
    explicit KeptInt(std::string_view key, int fallback = 0) : key_(key), fallback_(fallback) {}
    int Get() {
        if (const uint64_t now = Version(); now != version_) {
            value_ = GetInt(key_, fallback_);
            version_ = now;
        }
        return value_;
    }

private:
    std::string_view key_;
    int fallback_;
    uint64_t version_ = 0;  // no store has version 0: the first Get reads
    int value_ = 0;
};

}  // namespace game::prefs
