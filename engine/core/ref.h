// Safe references to scene objects and components.
//
// A Ref names its object by slot and generation, as generation-checked ids do: once the object is
// destroyed (swept at the end of a frame) the slot's generation moves on and every Ref to it reads
// as null. A component Ref also records the component's place in its object, so a component
// removed on its own reads as null too.
//
// Cloning: while a template is being cloned, copying a Ref that points inside the template's own
// hierarchy yields a Ref to the clone's counterpart. Components copy their fields with their copy
// constructors during cloning, so their references are remapped without any listing.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace eng {

class GameObject;
class Component;
class Runtime;

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object

    friend bool operator==(ObjectId, ObjectId) = default;
    bool null() const { return generation == 0; }
};

namespace detail {
// Where a Ref finds its object: the runtime's slots (the Runtime is one). Read inline, as every
// script resolves its references every frame.
class ObjectTable {
public:
    GameObject* Resolve(ObjectId id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object.get() : nullptr;
    }

protected:
    ObjectTable() = default;
    ~ObjectTable() = default;
    struct Slot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;  // moves on when the object is freed
    };
    std::vector<Slot> slots_;
};

// The component in an object's place `slot`, or null (defined with GameObject, in object.h).
inline Component* ComponentAt(const GameObject& o, uint32_t slot);
ObjectId IdOf(const GameObject& o);
const ObjectTable* TableOf(const GameObject& o);
const GameObject& OwnerOf(const Component& c);
uint32_t SlotOf(const Component& c);
// Set only while Runtime::Clone copies components; maps template ids to clone ids.
bool RemapForClone(ObjectId& id);
extern thread_local bool g_cloning;
}  // namespace detail

template <class T>
class Ref {
    static constexpr bool kIsComponent = std::is_base_of_v<Component, T>;

public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Assign(p); }
    Ref(T& p) { Assign(&p); }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : table_(other.table_), id_(other.id_), slot_(other.slot_) {
        if (detail::g_cloning) detail::RemapForClone(id_);
    }
    Ref(const Ref& other) : table_(other.table_), id_(other.id_), slot_(other.slot_) {
        if (detail::g_cloning) detail::RemapForClone(id_);
    }
    Ref& operator=(const Ref& other) = default;
    Ref& operator=(T* p) {
        Assign(p);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        *this = Ref();
        return *this;
    }

    T* get() const {
        if (!table_) return nullptr;
        GameObject* o = table_->Resolve(id_);
        if constexpr (kIsComponent) {
            return o ? static_cast<T*>(detail::ComponentAt(*o, slot_)) : nullptr;
        } else {
            return o;
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

    ObjectId objectId() const { return id_; }

private:
    template <class U>
    friend class Ref;

    void Assign(T* p) {
        if (!p) {
            table_ = nullptr;
            id_ = {};
            slot_ = 0;
            return;
        }
        if constexpr (kIsComponent) {
            const GameObject& owner = detail::OwnerOf(*p);
            table_ = detail::TableOf(owner);
            id_ = detail::IdOf(owner);
            slot_ = detail::SlotOf(*p);
        } else {
            table_ = detail::TableOf(*p);
            id_ = detail::IdOf(*p);
            slot_ = 0;
        }
    }

    const detail::ObjectTable* table_ = nullptr;
    ObjectId id_{};
    uint32_t slot_ = 0;
};

}  // namespace eng
