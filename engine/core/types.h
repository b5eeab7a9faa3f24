// Value types shared by every engine layer and the game: points, colours, asset handles.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace eng {

struct Vec2 {
    float x = 0.f;
    float y = 0.f;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
    float Length() const { return std::sqrt(x * x + y * y); }
};

// World x grows to the right, y upward, z is depth along the camera's view.
struct Vec3 {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec2 xy() const { return {x, y}; }
};

inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

// Channels 0..1, straight (not premultiplied) alpha.
struct Color {
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;

    friend bool operator==(const Color&, const Color&) = default;
    static Color White() { return {1.f, 1.f, 1.f, 1.f}; }
    static Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
};

// A picture from assets/, named without folder or extension ("diamond" is assets/diamond.svg).
// `size` is the size it is drawn at when its object has scale 1: world units for sprite
// renderers, reference pixels for UI images. An empty asset draws nothing.
struct Sprite {
    std::string asset;
    Vec2 size{1.f, 1.f};

    friend bool operator==(const Sprite&, const Sprite&) = default;
    bool empty() const { return asset.empty(); }
};

// A sound by its registered name (clips are synthesized when first needed, see engine/audio).
struct AudioClip {
    std::string name;

    friend bool operator==(const AudioClip&, const AudioClip&) = default;
    bool empty() const { return name.empty(); }
};

}  // namespace eng
