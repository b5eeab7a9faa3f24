// Scene objects, their transforms and the component base class.
//
// Objects are owned by the Runtime and reached through Ref<GameObject>; a GameObject& is valid
// until the end of the frame in which the object is destroyed. Components are owned by their
// object; their lifecycle calls come from the Runtime's frame loop (see runtime.h).
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/inspect.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

namespace eng {

class Runtime;
class GameObject;
class Component;
class Routine;

// A 2D affine frame: world = parent * translate(localPosition) * rotate(localRotation) * scale.
// z is carried along (added, times the parent's z scale) for depth and for the dump.
class Transform {
public:
    Vec3 localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }  // degrees about z, counter-clockwise
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(float degrees);
    void SetLocalScale(Vec3 s);

    Vec3 position() const;  // world position
    void SetPosition(Vec3 world);
    float rotation() const;  // world rotation, degrees
    void SetRotation(float worldDegrees);
    void Rotate(float degrees);  // SetRotation(rotation() + degrees), the parents read once
    Vec2 lossyScale() const;  // world scale along the object's own axes (x, y)

    // Points and directions between this object's local frame and the world.
    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;

    GameObject* parent() const { return parentObject_; }
    // worldPositionStays: keep the world pose (position, rotation) as Unity-like engines do.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int index) const;  // null when out of range
    GameObject* Find(std::string_view childName) const;  // direct child by name, null if none
    int siblingIndex() const;

    GameObject& gameObject() const { return *owner_; }

    // Bumped by every change of this transform or of an ancestor; physics uses it to tell a body
    // moved by code from one it moved itself.
    uint64_t version() const;
    // Bumped by every change of this transform's own local pose or parent (not of an ancestor's).
    uint64_t localVersion() const { return version_; }
    // Bumped by every change of any object's parent: what hangs under what is unchanged while it
    // holds (physics finds a collider's body again only then).
    static uint64_t hierarchyVersion();

    // The 2x3 world matrix [a c tx; b d ty].
    struct Matrix {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, z = 0, zScale = 1;
        Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    };
    Matrix worldMatrix() const { return World(); }

    // Drawing may show an object slightly off its simulated pose: physics draws bodies
    // interpolated between fixed steps. The offset is added to the local position (parent's
    // frame) and local rotation when drawing only; drawMatrix() composes it down the hierarchy.
    void SetDrawOffset(Vec2 localDelta, float rotationDelta) {
        drawDelta_ = localDelta;
        drawDeltaRotation_ = rotationDelta;
    }
    Matrix drawMatrix() const;
    // Where the object is drawn this frame (its position with the draw offsets applied).
    Vec3 drawPosition() const {
        const Matrix m = drawMatrix();
        return {m.tx, m.ty, m.z};
    }

private:
    friend class GameObject;
    friend class Runtime;
    void Touched();
    // The world matrix, composed again (the parent's first) when a stamp in the chain moved on.
    const Matrix& World() const;
    const Matrix& Recompose(uint64_t chainVersion) const;

    GameObject* owner_ = nullptr;
    Vec3 localPosition_{};
    float localRotation_ = 0.f;
    Vec3 localScale_{1.f, 1.f, 1.f};
    ObjectId parent_{};
    // The object behind parent_, kept with it (every walk up the hierarchy reads it); nulled when
    // that object is freed, as resolving parent_ would then find nothing.
    GameObject* parentObject_ = nullptr;
    std::vector<ObjectId> children_;
    uint64_t version_ = 1;
    // worldMatrix() as of version() == worldVersion_ (0: none yet). Every change in the chain
    // takes a new, larger stamp from one clock, so an equal version means nothing moved.
    mutable uint64_t worldVersion_ = 0;
    mutable Matrix world_;
    mutable float trigRotation_ = 0.f, trigCos_ = 1.f, trigSin_ = 0.f;  // of localRotation_ in radians
    Vec2 drawDelta_{};
    float drawDeltaRotation_ = 0.f;
};

// A component class, named by the address of its node: the node links to its base class's, so a
// type test walks the class chain (at most two links: every abstract component base sits directly
// on Component) comparing pointers, where dynamic_cast compares type names as strings.
struct ComponentType {
    const ComponentType* base;    // null for a class directly on Component
    const std::type_info* info;   // for the debug check that the chain matches the C++ classes
    bool updates;                 // the class overrides Update (else the frame loop skips it)
};

namespace detail {
template <class T>
struct TypeNode {
    static const ComponentType node;
};
template <class T>
constexpr const ComponentType* BaseNode() {
    using B = typename T::ComponentBase;
    if constexpr (std::is_same_v<B, Component>)
        return nullptr;
    else
        return &TypeNode<B>::node;
}
template <class T>
constexpr bool OverridesUpdate() {
    return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
}
template <class T>
constinit const ComponentType TypeNode<T>::node{BaseNode<T>(), &typeid(T), OverridesUpdate<T>()};
}  // namespace detail

// What a physical contact hands to both objects' handlers.
struct Collision2D {
    Ref<GameObject> other;  // the object touched
    Vec2 point;             // world point of the first contact point
};

class Component {
public:
    using ComponentBase = Component;  // what ComponentOf<Derived, Base> names as Base

    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual std::string_view TypeName() const = 0;
    virtual std::unique_ptr<Component> CloneComponent() const = 0;
    // The most derived class's node (ComponentOf gives it); read once, when attached.
    virtual const ComponentType* Type() const { return nullptr; }
    virtual void Inspect(Fields&) const {}
    // UI elements report where they are drawn: screen pixels, origin top-left.
    virtual bool ScreenRect(float& /*x*/, float& /*y*/, float& /*w*/, float& /*h*/) const { return false; }
    // What draws into the world reports its drawing order (larger is drawn later, on top), so
    // that a press on overlapping colliders can go to the one drawn in front.
    virtual bool DrawOrder(int& /*order*/) const { return false; }

    // Lifecycle, all called by the frame loop (runtime.h says when).
    virtual void Awake() {}    // creation-time set-up, inside the creating call
    virtual void OnEnable() {}
    virtual void Start() {}    // before the first Update
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(GameObject& /*other*/) {}
    virtual void OnMouseDown() {}  // a primary press landed on one of this object's colliders
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    // A disabled component keeps its object but gets no Start, Update or handler calls.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Runtime& runtime() const;

    // Starts a routine on this component's object (see routine.h).
    void StartRoutine(Routine r) const;

private:
    friend class GameObject;
    friend class Runtime;
    friend const GameObject& detail::OwnerOf(const Component&);
    friend uint32_t detail::SlotOf(const Component&);
    template <class T>
    friend T* ComponentCast(Component* c);

    // The per-frame loop's flag comes first, beside the vtable pointer: heap blocks are 16-byte
    // aligned, so both always share one cache line and the loop touches one line per component.
    // started && enabled && active in the hierarchy && !dying, kept up to date by every change.
    bool updatable_ = false;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;
    bool dying_ = false;        // being swept this frame
    uint32_t slot_ = 0;         // index in the owner's component list
    GameObject* owner_ = nullptr;
    uint64_t order_ = 0;        // creation order across the runtime
    const ComponentType* type_ = nullptr;  // Type(), from attachment on
    int* typeCount_ = nullptr;  // its class's entry in the runtime's live counts, once attached
    void RefreshUpdatable();
};

// dynamic_cast<T*>(c) for components, without string compares once c is attached to an object.
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        if (!c) return nullptr;
        const ComponentType* t = c->type_;
        if (!t) return dynamic_cast<T*>(c);  // not attached yet, or a class without ComponentOf
        T* found = nullptr;
        for (const ComponentType* want = &detail::TypeNode<std::remove_cv_t<T>>::node; t; t = t->base)
            if (t == want) {
                found = static_cast<T*>(c);
                break;
            }
        assert(found == dynamic_cast<T*>(c) && "an abstract component base must derive from Component directly");
        return found;
    }
}
template <class T>
const T* ComponentCast(const Component* c) {
    return ComponentCast<T>(const_cast<Component*>(c));
}

// Base for concrete components: gives TypeName from Derived::kTypeName and cloning by copy.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    using ComponentBase = Base;

    std::string_view TypeName() const override { return Derived::kTypeName; }
    const ComponentType* Type() const override { return &detail::TypeNode<Derived>::node; }
    std::unique_ptr<Component> CloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    std::string name;
    std::string tag = "Untagged";

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return hierarchyActive_ && !template_; }
    void SetActive(bool active);

    // Adds a component. Outside a scene build or clone its Awake runs inside this call when the
    // object is active in the hierarchy (later, on first activation, otherwise).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (T* p = ComponentCast<T>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;  // self first, then depth first
    template <class T>
    T* GetComponentInParent() const;  // self first, then up the hierarchy
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Removes one component at the end of the frame.
    void DestroyComponent(Component& c);

    Runtime& runtime() const { return *runtime_; }
    ObjectId id() const { return id_; }
    bool isTemplate() const { return template_; }
    bool markedForDestroy() const { return destroyPending_; }
    // "a/b/c": names from the root down.
    std::string path() const;

    // Starts a routine owned by this object: it ends when the object is destroyed or deactivated.
    void StartRoutine(Routine r);
    void StopAllRoutines();

private:
    friend class Runtime;
    friend class Transform;
    friend class Component;
    friend ObjectId detail::IdOf(const GameObject&);
    friend const detail::ObjectTable* detail::TableOf(const GameObject&);
    GameObject(Runtime& rt, ObjectId id, std::string objectName);
    void Attach(std::unique_ptr<Component> c);

    Runtime* runtime_;
    ObjectId id_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyPending_ = false;
    bool template_ = false;
    bool keepAcrossLoads_ = false;
    bool hierarchyActive_ = true;  // cached activeInHierarchy, kept by the runtime
    uint64_t seq_ = 0;             // creation order, for listing roots
};

// Both read on every pose query: inline, so that the common case (nothing moved) makes no call.
inline uint64_t Transform::version() const {
    uint64_t v = version_;
    for (const GameObject* p = parentObject_; p; p = p->transform_.parentObject_)
        if (p->transform_.version_ > v) v = p->transform_.version_;
    return v;
}

inline const Transform::Matrix& Transform::World() const {
    const uint64_t v = version();
    return v == worldVersion_ ? world_ : Recompose(v);
}

inline Component* detail::ComponentAt(const GameObject& o, uint32_t slot) {
    return slot < o.components().size() ? o.components()[slot].get() : nullptr;
}

inline Transform& Component::transform() const { return owner_->transform(); }
inline Runtime& Component::runtime() const { return owner_->runtime(); }

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* p = GetComponent<T>()) return p;
    for (int i = 0; i < transform_.childCount(); ++i)
        if (GameObject* child = transform_.GetChild(i))
            if (T* p = child->GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent())
        if (T* p = o->GetComponent<T>()) return p;
    return nullptr;
}

}  // namespace eng
