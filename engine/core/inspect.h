// The one small interface through which a component shows its fields (to the runner's dump, to
// tools). A component lists its fields by name in Inspect():
//
//   void Inspect(eng::Fields& f) const override {
//       f("speedGame", speedGame)("isDeath", isDeath)("canvasResult", canvasResult);
//   }
//
// Enumerations are shown as integers, references as the referenced object's path (or null),
// colours as "RRGGBBAA", sprites by asset name.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/types.h"

namespace eng {

class GameObject;

class FieldSink {
public:
    virtual ~FieldSink() = default;
    virtual void Bool(std::string_view name, bool v) = 0;
    virtual void Int(std::string_view name, long long v) = 0;
    virtual void Float(std::string_view name, double v) = 0;
    virtual void String(std::string_view name, std::string_view v) = 0;
    virtual void Vector(std::string_view name, Vec3 v) = 0;
    virtual void ColorValue(std::string_view name, Color c) = 0;
    virtual void Object(std::string_view name, const GameObject* o) = 0;  // null when gone
    virtual void Null(std::string_view name) = 0;
    // A list: the sink receives its elements as fields with empty names between these two calls.
    virtual void BeginList(std::string_view name) = 0;
    virtual void EndList() = 0;
};

class Fields {
public:
    explicit Fields(FieldSink& sink) : sink_(sink) {}

    Fields& operator()(std::string_view name, bool v) {
        sink_.Bool(name, v);
        return *this;
    }
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Fields& operator()(std::string_view name, T v) {
        sink_.Int(name, static_cast<long long>(v));
        return *this;
    }
    template <class T>
        requires std::is_enum_v<T>
    Fields& operator()(std::string_view name, T v) {
        sink_.Int(name, static_cast<long long>(v));
        return *this;
    }
    Fields& operator()(std::string_view name, float v) {
        sink_.Float(name, v);
        return *this;
    }
    Fields& operator()(std::string_view name, double v) {
        sink_.Float(name, v);
        return *this;
    }
    Fields& operator()(std::string_view name, const std::string& v) {
        sink_.String(name, v);
        return *this;
    }
    Fields& operator()(std::string_view name, const char* v) {
        sink_.String(name, v);
        return *this;
    }
    Fields& operator()(std::string_view name, Vec3 v) {
        sink_.Vector(name, v);
        return *this;
    }
    Fields& operator()(std::string_view name, Vec2 v) {
        sink_.Vector(name, {v.x, v.y, 0.f});
        return *this;
    }
    Fields& operator()(std::string_view name, Color c) {
        sink_.ColorValue(name, c);
        return *this;
    }
    Fields& operator()(std::string_view name, const Sprite& s) {
        if (s.empty())
            sink_.Null(name);
        else
            sink_.String(name, s.asset);
        return *this;
    }
    Fields& operator()(std::string_view name, const AudioClip& c) {
        if (c.empty())
            sink_.Null(name);
        else
            sink_.String(name, c.name);
        return *this;
    }
    template <class T>
    Fields& operator()(std::string_view name, const Ref<T>& r) {
        sink_.Object(name, ObjectOf(r));
        return *this;
    }
    template <class T>
    Fields& operator()(std::string_view name, const std::vector<T>& list) {
        sink_.BeginList(name);
        for (const auto& e : list) (*this)("", e);
        sink_.EndList();
        return *this;
    }

private:
    template <class T>
    static const GameObject* ObjectOf(const Ref<T>& r) {
        T* p = r.get();
        if (!p) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>) {
            return &detail::OwnerOf(*p);
        } else {
            return p;
        }
    }

    FieldSink& sink_;
};

}  // namespace eng
