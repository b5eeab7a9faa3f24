// The runtime: owns every scene object, runs the frame loop and loads scenes.
//
// One frame, in this order (game rules rely on it):
//   1 Input      subsystems turn platform or scripted events into this frame's input
//   2 Start      components that became active since the last frame and have not started
//   3 Physics    subsystems' fixed steps; contacts are delivered after each step
//   4 Presses    subsystems deliver pointer presses on colliders
//   5 Update     every active, enabled, started component, in creation order
//   6 Routines   every routine whose wait is over resumes once
//   7 End        late subsystem work, delayed destructions that are due, the destruction sweep
//                (children, bodies and joints too), a requested scene load; then the store commit
//   8 Draw       subsystems draw (headless only when a screenshot is due)
//
// Objects created during a frame act from the next frame; destruction and scene loads happen at
// the end of the frame, so every handler sees a consistent world.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace eng {

class Store;

// An engine layer that takes part in the frame (input, physics, drawing, audio, UI).
// A subsystem may be destroyed before or after its runtime: whichever goes first unlinks the
// other, and a runtime torn down while its subsystems live reports every removal to them.
class Subsystem {
public:
    Subsystem() = default;
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
    virtual ~Subsystem();
    virtual void OnInputPhase(Runtime&) {}
    virtual void OnPhysicsPhase(Runtime&) {}
    // Presses come in two passes: what is drawn over the world (the UI) takes a press first, in
    // OnFrontPressPhase, and may claim it (InputSystem::ClaimPrimaryPress); presses on the world
    // (colliders) follow in OnPressPhase.
    virtual void OnFrontPressPhase(Runtime&) {}
    virtual void OnPressPhase(Runtime&) {}
    virtual void OnLateFrame(Runtime&) {}   // after routines, before the destruction sweep
    virtual void OnEndOfFrame(Runtime&) {}  // after the sweep and any scene load
    virtual void OnDraw(Runtime&) {}
    virtual void OnComponentAdded(Component&) {}
    virtual void OnComponentRemoved(Component&) {}  // just before it is freed
    // The components of the objects one sweep removes, all at once, just before they are freed
    // (a scene's unload removes thousands): a subsystem with long lists may drop them in one pass.
    // By default each goes to OnComponentRemoved, in order.
    virtual void OnComponentsRemoved(const std::vector<Component*>& removed) {
        for (Component* c : removed) OnComponentRemoved(*c);
    }
    // An object's activeInHierarchy changed (called for every object whose state flipped).
    virtual void OnActiveChanged(GameObject&, bool /*active*/) {}
    virtual void OnSceneLoaded(Runtime&) {}

private:
    friend class Runtime;
    Runtime* runtime_ = nullptr;  // the runtime this is added to
};

struct TimeState {
    double time = 0.0;          // seconds of game time since start, scaled
    double unscaledTime = 0.0;  // seconds of frame time, ignoring the time scale
    double realtime = 0.0;      // the real-time clock (seconds); headless it is frames / fps
    float deltaTime = 0.f;      // this frame's game time (scaled), seconds
    float unscaledDeltaTime = 0.f;
    float timeScale = 1.f;      // 0 stops game time and physics; frames keep coming
    float fixedDeltaTime = 1.f / 60.f;  // physics step, seconds of game time
    uint64_t frameCount = 0;    // frames started; frame 1 is the app's first
};

using SceneBuilder = std::function<void(Runtime&)>;

class Runtime : public detail::ObjectTable {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime that game-facing statics (Time, Input, Store access) talk to: the most
    // recently constructed one that is still alive.
    static Runtime* Current();

    // --- objects ---------------------------------------------------------------------------
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // A template (prefab): never awakes, updates, collides or draws; only cloned.
    GameObject& CreateTemplate(std::string name);
    // Copies the object, its children and components; references into its own hierarchy are
    // remapped. Awake of the copy runs inside this call; Start before its first Update.
    GameObject& Clone(const GameObject& source, Vec3 position, float rotationDegrees,
                      GameObject* parent = nullptr);
    GameObject& Clone(const GameObject& source);
    void Destroy(GameObject& o, double delaySeconds = 0.0);  // delay in game time
    void KeepAcrossLoads(GameObject& root);
    GameObject* Find(std::string_view name) const;  // first live, active object with that name
    GameObject* FindByPath(std::string_view path) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // Live components of exactly type T (the ones not yet swept), across loaded scenes.
    template <class T>
    int CountComponents() const {
        auto it = typeCounts_.find(std::type_index(typeid(T)));
        return it == typeCounts_.end() ? 0 : it->second;
    }
    template <class T>
    T* FindComponent() const {
        for (Component* c : updateOrder_)
            if (c && !c->gameObject().template_)
                if (T* p = ComponentCast<T>(c)) return p;
        return nullptr;
    }
    // Root objects in creation order (templates excluded).
    std::vector<GameObject*> Roots() const;
    template <class F>
    void ForEachObject(F&& f) const {
        for (const auto& s : slots_)
            if (s.object && !s.object->template_) f(*s.object);
    }
    size_t objectCount() const { return liveObjects_; }
    // Objects and components made so far (a frame that makes none spawned nothing).
    uint64_t creations() const { return nextOrder_ - 1; }

    // --- scenes ----------------------------------------------------------------------------
    void RegisterScene(std::string name, int buildIndex, SceneBuilder builder);
    // Takes effect at the end of the frame; later steps of the calling handler run first.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    // Not asynchronous: the name boot's component calls. Loads as LoadScene does, all at once at the
    // end of the frame.
    void LoadSceneAsync(int buildIndex);
    // Builds a scene now (start-up and tests). Returns false when no such scene exists.
    bool LoadSceneNow(std::string_view name);
    bool LoadSceneNow(int buildIndex);
    const std::string& activeSceneName() const { return activeScene_; }
    bool HasScene(std::string_view name) const;

    // --- frame -----------------------------------------------------------------------------
    // Runs one whole frame that lasted `unscaledSeconds` of frame time and of the real clock.
    void Frame(double unscaledSeconds, bool draw = false);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    void SetTimeScale(float s) { time_.timeScale = s < 0.f ? 0.f : s; }
    // A picture that must not be seen: a scene that is still settling into its start (its first
    // frames set up what it shows) holds this frame's picture back, and the last one shown stays.
    // The frame in which a scene loads is held by itself: nothing of the new scene has started.
    void HoldPicture() { pictureHeld_ = true; }
    // Whether the frame that ran last (or is running) had its picture held back.
    bool pictureHeld() const { return pictureHeld_; }

    // --- app lifecycle ---------------------------------------------------------------------
    void NotifyQuit();            // every component's OnApplicationQuit, then a store commit
    void NotifyPause(bool paused);  // OnApplicationPause; a commit when pausing
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // --- services --------------------------------------------------------------------------
    void AddSubsystem(Subsystem* s);  // not owned; call before loading scenes; one runtime each
    void RemoveSubsystem(Subsystem* s);
    // Components ask for their subsystem every frame: the answer per type is kept until the
    // subsystems change.
    template <class T>
    T* GetSubsystem() const {
        const void* key = &kSubsystemKey<std::remove_cv_t<T>>;
        for (const auto& [k, s] : subsystemCache_)
            if (k == key) return static_cast<T*>(s);
        std::remove_cv_t<T>* found = nullptr;
        for (Subsystem* s : subsystems_)
            if ((found = dynamic_cast<std::remove_cv_t<T>*>(s))) break;
        subsystemCache_.push_back({key, found});
        return found;
    }
    void SetStore(Store* s) { store_ = s; }  // not owned
    Store* store() const { return store_; }

    // --- routines --------------------------------------------------------------------------
    void StartRoutine(GameObject& owner, Routine r);
    void StopRoutines(GameObject& owner);
    size_t routineCount() const { return routines_.size(); }

    // Resolve(ObjectId), behind Ref<T>, is ObjectTable's.

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct SceneEntry {
        std::string name;
        int buildIndex;
        SceneBuilder builder;
    };
    struct RoutineEntry {
        std::coroutine_handle<Routine::promise_type> handle;
        ObjectId owner;
        bool dead = false;
    };
    struct DelayedDestroy {
        ObjectId id;
        double at;  // game time
    };

    GameObject& NewObject(std::string name, GameObject* parent, bool asTemplate);
    void ComponentAttached(GameObject& o, Component& c);
    void Awaken(GameObject& o);              // Awake/OnEnable of an active object's components
    void ActiveChanged(GameObject& o);       // recompute activeInHierarchy below o
    void MarkDestroy(GameObject& o);
    void Sweep();
    void FreeObject(GameObject& o);
    void RunLoad(const SceneEntry& e);
    const SceneEntry* FindScene(std::string_view name) const;
    const SceneEntry* FindScene(int buildIndex) const;
    void ResumeRoutines();
    bool RoutineAlive(const RoutineEntry& r) const;

    std::vector<uint32_t> freeSlots_;  // of slots_ (ObjectTable's)
    size_t liveObjects_ = 0;
    std::vector<Component*> updateOrder_;  // creation order; a swept component is erased
    std::vector<Component*> updaters_;     // the same, only those whose class has an Update
    std::unordered_map<std::type_index, int> typeCounts_;  // nodes: their ints stay put
    // The count of a class by its node, so that a clone's components do not hash type names.
    std::unordered_map<const ComponentType*, int*> typeCountOfNode_;
    int& TypeCount(const Component& c);
    int& TypeCountOf(const Component& c) { return c.typeCount_ ? *c.typeCount_ : TypeCount(c); }
    uint64_t nextOrder_ = 1;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> starting_;  // the start phase's list, kept for its capacity
    std::vector<ObjectId> pendingDestroy_;
    std::vector<Component*> swept_;  // Sweep's batch for OnComponentsRemoved, kept for its capacity
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<DelayedDestroy> delayed_;
    std::vector<RoutineEntry> routines_;
    int buildDepth_ = 0;               // >0 while a scene builds or a clone copies
    std::vector<ObjectId> deferredAwake_;
    struct CloneLists {  // Clone's working lists, kept for their capacity
        std::vector<std::pair<uint64_t, ObjectId>> map;  // template id → clone id
        std::vector<std::pair<const GameObject*, GameObject*>> pairs;
        std::vector<ObjectId> awaken;
    };
    CloneLists cloneLists_;
    std::vector<SceneEntry> scenes_;
    const SceneEntry* pendingLoad_ = nullptr;
    std::string activeScene_;
    std::vector<Subsystem*> subsystems_;
    template <class T>
    static constexpr char kSubsystemKey = 0;  // its address names T in subsystemCache_
    // GetSubsystem's answers: type key, and the subsystem (static_cast back to that type).
    mutable std::vector<std::pair<const void*, void*>> subsystemCache_;
    Store* store_ = nullptr;
    TimeState time_;
    bool quitRequested_ = false;
    bool pictureHeld_ = false;  // this frame's picture is not to be drawn
    Runtime* previous_ = nullptr;
};

// Game-facing clock, as the game reads it.
struct Time {
    static float deltaTime() { return Runtime::Current()->time().deltaTime; }
    static float unscaledDeltaTime() { return Runtime::Current()->time().unscaledDeltaTime; }
    static double time() { return Runtime::Current()->time().time; }
    static double realtimeSinceStartup() { return Runtime::Current()->time().realtime; }
    static float timeScale() { return Runtime::Current()->time().timeScale; }
    static void SetTimeScale(float s) { Runtime::Current()->SetTimeScale(s); }
    static uint64_t frameCount() { return Runtime::Current()->time().frameCount; }
};

}  // namespace eng
